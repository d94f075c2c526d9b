#include "tools/common/tool_settings.h"

#include <QDir>
#include <QFileInfo>

#include "core/common/texts.h"
#include "core/settings/ini_table.h"
#include "core/settings/settings.h"

namespace {
constexpr uint8_t kEnglish = 1;
}  // namespace

bool Load_Tool_Settings(const QString& app_dir, QString& error) {
    App_Dir = QDir(app_dir).absolutePath() + u'/';
    const QString path = App_Dir + QLatin1String(kSettings_File);
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("No %1 in %2: not an installation folder")
                    .arg(QLatin1String(kSettings_File), QDir::toNativeSeparators(QDir(app_dir).absolutePath()));
        return false;
    }
    const uint8_t start = Language;
    Language = kEnglish;
    const bool loaded = Load_Settings() == 0;
    if (!Ini_Table.Find(QStringLiteral("Language"))) Language = start;
    if (!loaded) error = QStringLiteral("The settings in %1 do not load").arg(QDir::toNativeSeparators(path));
    return loaded;
}

std::optional<uint8_t> Tool_Language(const QString& value, QString& error) {
    bool number = false;
    const int language = value.trimmed().toInt(&number);
    if (!number || language < 0 || language >= kLanguage_Count) {
        error = QStringLiteral("--language takes 0 to 4 (0 Italian, 1 English, 2 French, 3 Hungarian, 4 Dutch), not \"%1\"")
                    .arg(value);
        return std::nullopt;
    }
    return static_cast<uint8_t>(language);
}
