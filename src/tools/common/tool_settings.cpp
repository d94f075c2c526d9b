/*
 * Loads an installation's settings for a command-line tool without any dialog. Load_Tool_Settings
 * points App_Dir at the folder and swaps in a Prompts object that keeps the load's messages as
 * text. It then runs the program's own load, restores the previous prompts, and folds the kept
 * texts into one error line. Language is forced to English for the load and put back when the file
 * has no Language entry.
 */
#include "tools/common/tool_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/settings/ini_table.h"
#include "core/settings/settings.h"
#include "tools/common/tool_options.h"

namespace {

constexpr uint8_t kEnglish = 1;

// Progress windows opened during the load do nothing.
class No_Progress final : public Progress_Window {
public:
    void Step() override {}
    void Set_Percent(int) override {}
};

// The notices of a settings load, kept to be printed a line each instead of shown.
class Kept_Notices final : public Prompts {
public:
    QStringList Texts;
    void Show_Message(const QString& text, int) override { Texts << text; }
    // Every question the load asks is answered no.
    bool Ask_Yes_No(const QString&, int, bool) override { return false; }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return std::make_unique<No_Progress>();
    }
};

}  // namespace

bool Load_Tool_Settings(const QString& app_dir, QString& error) {
    // The trailing slash is needed because the settings file name is appended to App_Dir directly.
    App_Dir = QDir(app_dir).absolutePath() + u'/';
    const QString path = App_Dir + QLatin1String(kSettings_File);
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("No %1 in %2: not an installation folder")
                    .arg(QLatin1String(kSettings_File), QDir::toNativeSeparators(QDir(app_dir).absolutePath()));
        return false;
    }
    const uint8_t start = Language;
    // Set before the load so its messages come out in English until the file sets a language of
    // its own.
    Language = kEnglish;
    Prompts& shown_to = Active_Prompts();
    Kept_Notices kept;
    Set_Prompts(&kept);
    const bool loaded = Load_Settings() == 0;
    // The earlier prompts are restored right after the load, whether it succeeded or failed.
    Set_Prompts(&shown_to);

    // The notice of named lines on a line of its own; the load's other messages say why it failed.
    const Named_Lines& named = Named_Settings_Lines();
    // The notice is dropped in the form it is shown in, with "\r\n" between lines. It is then
    // printed once with "; " between lines, so it fits on one line of standard error.
    kept.Texts.removeAll(Named_Lines_Notice(path, named, QStringLiteral("\r\n")));
    if (!named.Empty())
        std::fprintf(stderr, "%s: %s\n", QCoreApplication::applicationName().toUtf8().constData(),
                     Named_Lines_Notice(path, named, QStringLiteral("; ")).toUtf8().constData());
    if (!loaded) {
        error = QStringLiteral("The settings in %1 do not load").arg(QDir::toNativeSeparators(path));
        // Without a message of its own the load stopped at a line: the notice leads with it.
        if (kept.Texts.isEmpty() && !named.Shown().isEmpty() && named.Shown().first().Refuses)
            kept.Texts << Named_Line_Text(named.Shown().first());
        if (!kept.Texts.isEmpty()) error += QStringLiteral(": ") + kept.Texts.join(QStringLiteral("; "));
    }
    // When the file holds no Language entry, the language the tool began with comes back, even
    // though English was used during the load.
    if (!Ini_Table.Find(QStringLiteral("Language"))) Language = start;
    return loaded;
}

std::optional<uint8_t> Tool_Language(const QString& value, QString& error) {
    bool number = false;
    const int language = value.trimmed().toInt(&number);
    // kLanguage_Count bounds the accepted range, while the refusal text names 0 to 4 as written.
    if (!number || language < 0 || language >= kLanguage_Count) {
        error = Bad_Value_Line(QStringLiteral("--language"),
                               QStringLiteral("0 to 4 (0 Italian, 1 English, 2 French, 3 Hungarian, 4 Dutch)"), value);
        return std::nullopt;
    }
    return static_cast<uint8_t>(language);
}
