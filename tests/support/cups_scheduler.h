#pragma once
// A CUPS scheduler of a test's own: its own configuration, spool, log and socket beside any
// scheduler of the system, with queues that print into PDF files through cups-pdf. While it runs,
// every CUPS client of this process and of the processes it starts talks to it (CUPS_SERVER).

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
    // Adds an enabled queue that writes every job as a PDF file into Cups_Pdf_Folder().
    bool Add_Pdf_Queue(const QString& name, QString& error);
    // Waits until no job is left to run; false when some still are after `timeout_ms`.
    bool Wait_Idle(int timeout_ms);
    QString Error_Log() const;

private:
    QString Run(const QString& program, const QStringList& arguments, int* exit_code) const;

    QTemporaryDir base_;
    QProcess scheduler_;
    QString socket_;
    QByteArray previous_server_;
    bool had_server_ = false;
};

// Where cups-pdf writes the files of the user who prints: its "Out" setting, ${HOME}/PDF unless set.
QString Cups_Pdf_Folder();
// The PDF files of `folder` last written at or after `since`, oldest first.
QStringList Pdfs_Written_Since(const QString& folder, const QDateTime& since);
