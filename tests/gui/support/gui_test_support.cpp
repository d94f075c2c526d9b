#include "support/gui_test_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include "core/settings/settings.h"
#include "gui/gui_modules.h"

Gui_Test_Dir::Gui_Test_Dir() { Reset_Gui_Modules(); }

Gui_Test_Dir::~Gui_Test_Dir() {
    // Windows a test left open go with it; owned windows go with their owners.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        if (window && !window->parentWidget()) delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Reset_Gui_Modules();
}

bool Write_Icon(const QString& file_name, const QColor& colour) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(App_Dir + file_name, "ICO");
}

Recording_Prompts::Recording_Prompts() { Set_Prompts(this); }

Recording_Prompts::~Recording_Prompts() { Set_Prompts(nullptr); }

void Recording_Prompts::Show_Message(const QString& text, int icon) {
    Messages.append(QStringLiteral("%1: %2").arg(icon).arg(text));
}

bool Recording_Prompts::Ask_Yes_No(const QString& text, int, bool) {
    Messages.append(QStringLiteral("question: ") + text);
    return answer;
}

namespace {

class Null_Progress final : public Progress_Window {
public:
    void Step() override {}
    void Set_Percent(int) override {}
};

}  // namespace

std::unique_ptr<Progress_Window> Recording_Prompts::Open_Progress(const QString&, const QString&, int, int, int) {
    return std::make_unique<Null_Progress>();
}

void When_Modal_Opens(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(5000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, deadline] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        } else if (deadline.hasExpired()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

QList<Pdf_Word> Read_Pdf_Words(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    QList<Pdf_Word> words;
    static const QRegularExpression kTag(
        QStringLiteral("<page [^>]*>|<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    constexpr double kMm_Per_Point = 25.4 / 72.0;
    int page = 0;
    for (auto match = kTag.globalMatch(html); match.hasNext();) {
        const auto tag = match.next();
        if (tag.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        Pdf_Word word;
        word.Page = page;
        word.Left = tag.captured(1).toDouble() * kMm_Per_Point;
        word.Top = tag.captured(2).toDouble() * kMm_Per_Point;
        word.Right = tag.captured(3).toDouble() * kMm_Per_Point;
        word.Bottom = tag.captured(4).toDouble() * kMm_Per_Point;
        word.Text = tag.captured(5).replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append(word);
    }
    return words;
}

QImage Render_Pdf_Page(const QString& path, int page) {
    const QString base = path + QStringLiteral(".page");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kRender_Dpi), QStringLiteral("-gray"),
                                               QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"),
                                               QStringLiteral("no"),
                                               QStringLiteral("-singlefile"), QStringLiteral("-f"),
                                               QString::number(page), QStringLiteral("-l"), QString::number(page),
                                               path, base});
    process.waitForFinished(30000);
    return QImage(base + QStringLiteral(".pgm"));
}

int Pdf_Page_Count(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(30000);
    static const QRegularExpression kPages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto match = kPages.match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QList<Pdf_Word> Words_Near(const QList<Pdf_Word>& words, int page, double top) {
    QList<Pdf_Word> line;
    for (const Pdf_Word& word : words)
        if (word.Page == page && std::abs(word.Top - top) < 0.5) line.append(word);
    return line;
}

Pdf_Word Find_Word(const QList<Pdf_Word>& words, const QString& text, int page) {
    for (const Pdf_Word& word : words)
        if (word.Text == text && (page == 0 || word.Page == page)) return word;
    return Pdf_Word{};
}
