// A printout through a real CUPS queue: a scheduler of the test's own (its own configuration,
// spool and socket, beside any scheduler of the system), a cups-pdf queue, the printout's own code
// path, and the PDF file that cups-pdf writes, read back with pdftotext.

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/printing/page_layout.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/printout.h"
#include "gui/printing/text_printer.h"
#include "support/gui_test_support.h"

namespace {

const QString kQueue = QStringLiteral("Vorandel_Test_PDF");
const QString kModel = QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd");

bool Write_File(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// Where cups-pdf puts the files of the user who prints: its "Out" setting, ${HOME}/PDF unless set.
QString Cups_Pdf_Folder() {
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : conf.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1String("Out ")) || line.startsWith(QLatin1String("Out\t")))
                out = line.mid(4).trimmed();
        }
    }
    const passwd* user = getpwuid(geteuid());
    if (user) {
        out.replace(QLatin1String("${HOME}"), QString::fromLocal8Bit(user->pw_dir));
        out.replace(QLatin1String("${USER}"), QString::fromLocal8Bit(user->pw_name));
    }
    return out;
}

QString Pdf_Text(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class CupsQueueTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void a_printout_comes_out_of_the_queue_as_a_pdf_with_its_text();

private:
    QString Run(const QString& program, const QStringList& arguments, int* exit_code);

    QTemporaryDir base_;
    QProcess scheduler_;
    QString socket_;
    QString printed_;
};

QString CupsQueueTest::Run(const QString& program, const QStringList& arguments, int* exit_code) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    *exit_code = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

void CupsQueueTest::initTestCase() {
    // cups-pdf runs only as root (its back-end is root's alone), so does this test.
    if (geteuid() != 0) QSKIP("the cups-pdf back-end needs the scheduler to run as root");
    QVERIFY(base_.isValid());
    const QString root = base_.path();
    // The filters run as the scheduler's user "lp": they must reach the folders below.
    QVERIFY(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::ExeOther));
    for (const char* folder : {"conf", "conf/ppd", "spool", "cache", "state", "tmp", "log"})
        QVERIFY(QDir(root).mkpath(QLatin1String(folder)));
    QVERIFY(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("1777"), root + QStringLiteral("/tmp")}) == 0);

    socket_ = root + QStringLiteral("/cups.sock");
    QVERIFY(Write_File(root + QStringLiteral("/conf/cupsd.conf"),
                       QStringLiteral("Listen %1\nLogLevel info\nBrowsing No\nWebInterface No\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                      "</Policy>\n")
                           .arg(socket_)));
    QVERIFY(Write_File(root + QStringLiteral("/conf/cups-files.conf"),
                       QStringLiteral("ServerRoot %1/conf\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                      "RequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
                                      "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                      "PageLog %1/log/page_log\nSystemGroup root\nUser lp\nGroup lp\n")
                           .arg(root)));

    // Every CUPS client of this process (Qt's printer list and printing, lpadmin) talks to it.
    qputenv("CUPS_SERVER", socket_.toLocal8Bit());
    scheduler_.setProcessChannelMode(QProcess::MergedChannels);
    scheduler_.start(QStringLiteral("cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"),
                                               root + QStringLiteral("/conf/cupsd.conf"), QStringLiteral("-s"),
                                               root + QStringLiteral("/conf/cups-files.conf")});
    QVERIFY2(scheduler_.waitForStarted(30000), "cupsd did not start (scripts/setup installs cups)");

    const QDeadlineTimer ready(60000);
    bool answering = false;
    while (!answering && !ready.hasExpired() && scheduler_.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(socket_);
        answering = probe.waitForConnected(500);
        if (!answering) QTest::qWait(50);
    }
    QVERIFY2(answering, qPrintable(QStringLiteral("cupsd did not answer: ") + QString::fromUtf8(scheduler_.readAll())));

    // pdftocairo keeps the text through the queue's PostScript step (the default loses it).
    int code = 0;
    const QString output = Run(QStringLiteral("lpadmin"),
                               {QStringLiteral("-p"), kQueue, QStringLiteral("-E"), QStringLiteral("-v"),
                                QStringLiteral("cups-pdf:/"), QStringLiteral("-m"), kModel, QStringLiteral("-o"),
                                QStringLiteral("pdftops-renderer-default=pdftocairo")},
                               &code);
    QVERIFY2(code == 0, qPrintable(QStringLiteral("lpadmin: ") + output));
}

void CupsQueueTest::cleanupTestCase() {
    if (!printed_.isEmpty()) QFile::remove(printed_);
    if (scheduler_.state() != QProcess::NotRunning) {
        scheduler_.terminate();
        if (!scheduler_.waitForFinished(20000)) {
            scheduler_.kill();
            scheduler_.waitForFinished(5000);
        }
    }
}

void CupsQueueTest::a_printout_comes_out_of_the_queue_as_a_pdf_with_its_text() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    QVERIFY2(Installed_Printers().contains(kQueue), qPrintable(Installed_Printers().join(u',')));

    const QString folder = Cups_Pdf_Folder();
    const QDateTime started = QDateTime::currentDateTime().addSecs(-2);
    const QString token = QStringLiteral("CUPSCHECK%1X%2").arg(QCoreApplication::applicationPid()).arg(started.toSecsSinceEpoch());
    Text_Printer = kQueue;
    QCOMPARE(Run_Printout({}, [&](Print_Surface& page) {
                 Print_Page_Header(page);
                 page.CurrentX = 20;
                 page.Print(token);
                 Print_Page_Footer(page, 10, 10);
             }),
             0);
    QCOMPARE(prompts.Messages, QStringList{QStringLiteral("%1: %2").arg(Icon_Information).arg(Get_Text(275))});

    // cups-pdf writes the file when the job has run through the filters; wait for it.
    const QDeadlineTimer deadline(180000);
    while (printed_.isEmpty() && !deadline.hasExpired()) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        for (const QFileInfo& file : files) {
            if (file.lastModified() < started) break;
            if (Pdf_Text(file.filePath()).contains(token)) {
                printed_ = file.filePath();
                break;
            }
        }
        if (printed_.isEmpty()) QTest::qWait(200);
    }
    QVERIFY2(!printed_.isEmpty(), qPrintable(QStringLiteral("no PDF with the printout in ") + folder));

    const QList<Pdf_Word> words = Read_Pdf_Words(printed_);
    QCOMPARE(Pdf_Page_Count(printed_), 1);
    const Pdf_Word title = Find_Word(words, Get_Text(4).split(u' ').first());
    const Pdf_Word body = Find_Word(words, token);
    const Pdf_Word footer = Find_Word(words, QStringLiteral("Pag."));
    QVERIFY(title.Page == 1 && body.Page == 1 && footer.Page == 1);
    QVERIFY(title.Top < body.Top && body.Top < footer.Top);
    QVERIFY2(std::abs(title.Top - 15) < 2, qPrintable(QString::number(title.Top)));
}

QTEST_MAIN(CupsQueueTest)
#include "cups_queue_test.moc"
