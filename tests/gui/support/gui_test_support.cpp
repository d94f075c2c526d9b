#include "support/gui_test_support.h"

#include "core/archive/archive_writer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString Gui_Test_Dir::Write_Archive(const QString& name, const QStringList& plain) const {
    dir_.Write(name, Encode_Blocks({Archive_Block{plain}}));
    return dir_.Path(name);
}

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
    explicit Null_Progress(int& open) : open_(open) { ++open_; }
    ~Null_Progress() override { --open_; }
    void Step() override {}
    void Set_Percent(int) override {}

private:
    int& open_;
};

}  // namespace

std::unique_ptr<Progress_Window> Recording_Prompts::Open_Progress(const QString& title, const QString& message, int,
                                                                  int icon, int) {
    Progress_Windows.append(QStringLiteral("%1: %2 / %3").arg(icon).arg(title, message));
    return std::make_unique<Null_Progress>(Progress_Open);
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

QStringList Read_Barcodes(const QString& path, int page) {
    const QString base = path + QStringLiteral(".scan");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                              QStringLiteral("-l"), QString::number(page), path, base});
    if (!render.waitForFinished(60000) || render.exitCode() != 0) return {QStringLiteral("<pdftoppm failed>")};
    QProcess reader;
    reader.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), base + QStringLiteral(".png")});
    if (!reader.waitForFinished(60000)) return {QStringLiteral("<zbarimg did not finish>")};
    // zbarimg ends with 4 when it found no symbol.
    if (reader.exitStatus() != QProcess::NormalExit || (reader.exitCode() != 0 && reader.exitCode() != 4))
        return {QStringLiteral("<zbarimg failed: %1>").arg(QString::fromLocal8Bit(reader.readAllStandardError()))};
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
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

void Keep_Printout(const QString& path, const QString& name) {
    const QString folder = qEnvironmentVariable("VORANDEL_KEEP_PRINTOUTS");
    if (folder.isEmpty()) return;
    const QString copy = QDir(folder).filePath(name.isEmpty() ? QFileInfo(path).fileName() : name);
    QFile::remove(copy);
    QFile::copy(path, copy);
}

void Set_Up_Pdf_Printer(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(96);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
}

Pdf_Printer_Provider::Pdf_Printer_Provider(QStringList names, QString folder)
    : Make_Printer([] { return std::make_unique<QPrinter>(QPrinter::HighResolution); }),
      names_(std::move(names)),
      folder_(std::move(folder)) {
    Set_Printer_Provider(this);
}

Pdf_Printer_Provider::~Pdf_Printer_Provider() {
    if (&Active_Printer_Provider() == this) Reset_Printer_Provider();
}

std::unique_ptr<QPrinter> Pdf_Printer_Provider::Open(const QString& name) const {
    if (!names_.contains(name)) return nullptr;
    std::unique_ptr<QPrinter> printer = Make_Printer();
    QString path = Output(name);
    if (Each_Printout_Apart) path.insert(path.size() - 4, QStringLiteral("-%1").arg(Opened + 1));
    Set_Up_Pdf_Printer(*printer, path);
    ++Opened;
    Printed << path;
    return printer;
}

QString Pdf_Printer_Provider::Output(const QString& name) const { return folder_ + u'/' + name + QStringLiteral(".pdf"); }
