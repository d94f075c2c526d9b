#pragma once
// A CUPS scheduler of a test's own: its own configuration, spool, log and socket beside any
// scheduler of the system, with queues that print into PDF files through cups-pdf into a folder of
// its own (Pdf_Folder), never into the system's cups-pdf folder, where a user keeps printouts that a
// new scheduler's job numbers would overwrite. It writes nothing outside its temporary folder, and
// it ends with the test, however the test ends. While it runs, every CUPS client of this process
// and of the processes it starts talks to it (CUPS_SERVER).

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class Cups_Scheduler {
public:
    Cups_Scheduler() = default;
    ~Cups_Scheduler();
    Cups_Scheduler(const Cups_Scheduler&) = delete;
    Cups_Scheduler& operator=(const Cups_Scheduler&) = delete;

    // cups-pdf's back-end runs only under a scheduler started by root.
    static bool Can_Run();

    // Starts the scheduler and waits until it answers; false with `error`.
    bool Start(QString& error);
    // Adds an enabled queue that writes every job as a PDF file into Pdf_Folder().
    bool Add_Pdf_Queue(const QString& name, QString& error);
    // The scheduler's first job, printed on `queue`, whose name cups-pdf would give it in the
    // system's cups-pdf folder too. False when the page did not come out in Pdf_Folder() under that
    // name.
    bool Print_First_Job(const QString& queue, QString& error);
    // After the test's printing: false when the first job's name in the system's cups-pdf folder
    // was written, replaced or removed (it is looked at, never written).
    bool System_Folder_Untouched(QString& error);
    // Waits until no job is left to run; false when some still are after `timeout_ms`.
    bool Wait_Idle(int timeout_ms);
    QString Error_Log() const;
    // Where this scheduler's queues write their PDF files.
    QString Pdf_Folder() const;
    // Keeps the scheduler's folder, with the PDF files, for a person to look at after a failure.
    void Keep_Folder();
    // Stops the scheduler; false with `error` when a name under the system's CUPS and cups-pdf
    // folders came, went, or changed its mode or owner since Start.
    bool Stop_Leaving_System_As_Found(QString& error);

private:
    void Stop();
    QString Run(const QString& program, const QStringList& arguments, int* exit_code) const;

    QTemporaryDir base_;
    QString instance_;     // its name, in its first job's title
    QString system_name_;  // the first job's name in the system's cups-pdf folder
    bool system_had_ = false;  // ... and what stood there before it was printed
    QByteArray system_bytes_;
    QStringList system_before_;  // the system's CUPS folders at Start
    QProcess scheduler_;
    QString socket_;
    QByteArray previous_server_;
    bool had_server_ = false;
};

// Where the system's cups-pdf writes the files of the user who prints: its "Out" setting, ${HOME}/PDF
// unless set.
QString Cups_Pdf_Folder();
// The PDF files of `folder` last written at or after `since`, oldest first.
QStringList Pdfs_Written_Since(const QString& folder, const QDateTime& since);
