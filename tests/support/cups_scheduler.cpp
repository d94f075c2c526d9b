#include "support/cups_scheduler.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstring>

namespace {

bool Write_File(const QString& path, const QString& text) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool Socket_Answers(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

}  // namespace

bool Cups_Scheduler::Can_Run() { return geteuid() == 0; }

Cups_Scheduler::~Cups_Scheduler() {
    if (scheduler_.state() != QProcess::NotRunning) {
        scheduler_.terminate();
        if (!scheduler_.waitForFinished(20000)) {
            scheduler_.kill();
            scheduler_.waitForFinished(5000);
        }
    }
    if (socket_.isEmpty()) return;
    if (had_server_)
        qputenv("CUPS_SERVER", previous_server_);
    else
        qunsetenv("CUPS_SERVER");
}

QString Cups_Scheduler::Run(const QString& program, const QStringList& arguments, int* exit_code) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    *exit_code = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

bool Cups_Scheduler::Start(QString& error) {
    if (!base_.isValid()) {
        error = QStringLiteral("no temporary folder for the scheduler");
        return false;
    }
    const QString root = base_.path();
    // The filters run as the scheduler's user "lp": they must reach the folders below.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    for (const char* folder : {"conf", "conf/ppd", "spool", "cache", "state", "tmp", "log"}) QDir(root).mkpath(QLatin1String(folder));
    QFile::setPermissions(root + QStringLiteral("/tmp"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                           QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                           QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                           QFileDevice::ExeOther);
    const QString socket = root + QStringLiteral("/cups.sock");
    const bool written =
        Write_File(root + QStringLiteral("/conf/cupsd.conf"),
                   QStringLiteral("Listen %1\nLogLevel info\nBrowsing No\nWebInterface No\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                  "</Policy>\n")
                       .arg(socket)) &&
        Write_File(root + QStringLiteral("/conf/cups-files.conf"),
                   QStringLiteral("ServerRoot %1/conf\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                  "RequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
                                  "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                  "PageLog %1/log/page_log\nSystemGroup root\nUser lp\nGroup lp\n")
                       .arg(root));
    if (!written) {
        error = QStringLiteral("the scheduler's configuration could not be written in ") + root;
        return false;
    }

    had_server_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    previous_server_ = qgetenv("CUPS_SERVER");
    socket_ = socket;
    qputenv("CUPS_SERVER", QFile::encodeName(socket_));
    scheduler_.setProcessChannelMode(QProcess::MergedChannels);
    scheduler_.start(QStringLiteral("cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"),
                                               root + QStringLiteral("/conf/cupsd.conf"), QStringLiteral("-s"),
                                               root + QStringLiteral("/conf/cups-files.conf")});
    if (!scheduler_.waitForStarted(30000)) {
        error = QStringLiteral("cupsd did not start (scripts/setup installs cups)");
        return false;
    }
    const QDeadlineTimer ready(60000);
    while (!Socket_Answers(socket_)) {
        if (ready.hasExpired() || scheduler_.state() != QProcess::Running) {
            scheduler_.waitForFinished(100);
            error = QStringLiteral("cupsd did not answer: ") + QString::fromUtf8(scheduler_.readAll()) + Error_Log();
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

bool Cups_Scheduler::Add_Pdf_Queue(const QString& name, QString& error) {
    int code = 0;
    // pdftocairo keeps the text through the queue's PostScript step (the default loses it).
    const QString output = Run(QStringLiteral("lpadmin"),
                               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                QStringLiteral("cups-pdf:/"), QStringLiteral("-m"),
                                QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"), QStringLiteral("-o"),
                                QStringLiteral("pdftops-renderer-default=pdftocairo")},
                               &code);
    if (code == 0) return true;
    error = QStringLiteral("lpadmin: ") + output;
    return false;
}

bool Cups_Scheduler::Wait_Idle(int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        int code = 0;
        const QString jobs = Run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &code);
        if (code == 0 && jobs.trimmed().isEmpty()) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(200);
    }
}

QString Cups_Scheduler::Error_Log() const {
    QFile log(base_.path() + QStringLiteral("/log/error_log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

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
    if (const passwd* user = getpwuid(geteuid())) {
        out.replace(QLatin1String("${HOME}"), QString::fromLocal8Bit(user->pw_dir));
        out.replace(QLatin1String("${USER}"), QString::fromLocal8Bit(user->pw_name));
    }
    return out;
}

QStringList Pdfs_Written_Since(const QString& folder, const QDateTime& since) {
    QStringList files;
    const QFileInfoList found =
        QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& file : found)
        if (file.lastModified() >= since) files << file.filePath();
    return files;
}
