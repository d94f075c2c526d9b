// A printout through a real CUPS queue: a scheduler of the test's own, a cups-pdf queue that writes
// into the scheduler's own folder and leaves the user's printouts alone, the printout's own code
// path, and the PDF file that cups-pdf writes, read back with pdftotext.

#include <QDateTime>
#include <QFile>
#include <QtTest>
#include <memory>

#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "gui/printing/page_layout.h"
#include "gui/printing/print_surface.h"
#include "gui/printing/printout.h"
#include "gui/printing/text_printer.h"
#include "support/cups_scheduler.h"
#include "support/gui_test_support.h"
#include "support/qt_test_program.h"

namespace cups_queue_test {

namespace {

// The queue that the scheduler creates, and that the printout reaches through Text_Printer.
const QString kQueue = QStringLiteral("Vorandel_Test_PDF");

}  // namespace

class CupsQueueTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void a_printout_comes_out_of_the_queue_as_a_pdf_with_its_text();
    void the_scheduler_ends_leaving_the_system_cups_folders_as_they_were();

private:
    // One scheduler serves the whole class. It is started in initTestCase and stopped by the last
    // test slot, since Qt runs slots in their declaration order.
    std::unique_ptr<Cups_Scheduler> scheduler_;
    QString printed_;
};

void CupsQueueTest::initTestCase() {
    // Skipping in initTestCase skips every test of the class.
    if (!Cups_Scheduler::Can_Run()) QSKIP("the cups-pdf back-end needs the scheduler to run as root");
    scheduler_ = std::make_unique<Cups_Scheduler>();
    QString error;
    QVERIFY2(scheduler_->Start(error), qPrintable(error));
    QVERIFY2(scheduler_->Add_Pdf_Queue(kQueue, error), qPrintable(error));
    QVERIFY2(scheduler_->Print_First_Job(kQueue, error), qPrintable(error));
}

// Resetting destroys the scheduler even when the stop test did not run.
void CupsQueueTest::cleanupTestCase() { scheduler_.reset(); }

void CupsQueueTest::a_printout_comes_out_of_the_queue_as_a_pdf_with_its_text() {
    Gui_Test_Dir dir;
    Recording_Prompts prompts;
    QString error;
    QVERIFY2(Installed_Printers().contains(kQueue), qPrintable(Installed_Printers().join(u',')));

    const QString folder = scheduler_->Pdf_Folder();
    // Two seconds earlier, so that files stamped just before this moment still count as written
    // since the start.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-2);
    // The token combines the process id and the start second, so a PDF from another run is not
    // taken for this one.
    const QString token = QStringLiteral("CUPSCHECK%1X%2").arg(QCoreApplication::applicationPid()).arg(started.toSecsSinceEpoch());
    Text_Printer = kQueue;
    QCOMPARE(Run_Printout({}, [&](Print_Surface& page) {
                 Print_Page_Header(page);
                 page.CurrentX = 20;
                 page.Print(token);
                 Print_Page_Footer(page, 10, 10);
             }),
             0);
    // Exactly one prompt is recorded: the information message with text 275.
    QCOMPARE(prompts.Messages, QStringList{QStringLiteral("%1: %2").arg(Icon_Information).arg(Get_Text(275))});

    // cups-pdf writes the file when the job has run through the filters.
    QVERIFY2(scheduler_->Wait_Idle(180000), qPrintable(scheduler_->Error_Log()));
    for (const QString& file : Pdfs_Written_Since(folder, started))
        if (Pdf_Text(file).contains(token)) printed_ = file;
    QVERIFY2(!printed_.isEmpty(), qPrintable(QStringLiteral("no PDF with the printout in ") + folder));
    QVERIFY2(scheduler_->System_Folder_Untouched(error), qPrintable(error));

    const QList<Pdf_Word> words = Read_Pdf_Words(printed_);
    QCOMPARE(Pdf_Page_Count(printed_), 1);
    const Pdf_Word title = Find_Word(words, Get_Text(4).split(u' ').first());
    const Pdf_Word body = Find_Word(words, token);
    const Pdf_Word footer = Find_Word(words, QStringLiteral("Pag."));
    QVERIFY(title.Page == 1 && body.Page == 1 && footer.Page == 1);
    // Tops grow down the page: the title comes above the body, and the body above the footer.
    QVERIFY(title.Top < body.Top && body.Top < footer.Top);
    QVERIFY2(std::abs(title.Top - 15) < 2, qPrintable(QString::number(title.Top)));
}

void CupsQueueTest::the_scheduler_ends_leaving_the_system_cups_folders_as_they_were() {
    QString error;
    // Stopping is a test of its own, so that failing to restore the system folders shows up as a
    // failed test.
    QVERIFY2(scheduler_->Stop_Leaving_System_As_Found(error), qPrintable(error));
}

VORANDEL_QT_TEST(CupsQueueTest, "cups_queue")

}  // namespace cups_queue_test

#include "cups_queue_test.moc"
