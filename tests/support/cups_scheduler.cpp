/*
 * Runs a private cupsd for tests. Start lays out a configuration tree under a temporary folder and
 * records the mode and owner of every name under the system's CUPS folders. It then starts cupsd
 * in its own mount namespace, where a test-made cups-pdf.conf is bind-mounted over /etc/cups, and
 * points CUPS_SERVER at the new socket until Stop restores it. Queues and jobs go through lpadmin,
 * lp and lpstat, each started by Run. Print_First_Job records what the system's cups-pdf folder
 * holds under the first job's name, so System_Folder_Untouched can compare it later, and
 * Stop_Leaving_System_As_Found compares the folders with the record from Start.
 */
#include "support/cups_scheduler.h"

#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstring>

namespace {

// True only when the file opens and every byte of the UTF-8 text is written; an existing file is
// truncated first.
bool Write_File(const QString& path, const QString& text) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// cups-pdf reads its configuration only from this folder: cups-pdf.conf for the device cups-pdf:/.
const char kPdf_Config_Folder[] = "/etc/cups";

// Empty when the system has no readable cups-pdf.conf. Every Pdf_Setting then falls back to its
// default, and Own_Pdf_Config holds only its four moved lines.
QByteArray System_Pdf_Config() {
    QFile conf(QLatin1String(kPdf_Config_Folder) + QStringLiteral("/cups-pdf.conf"));
    return conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
}

// Whether the mount holding `path` passes new mounts on to other namespaces (a "shared:" tag in
// its line of the mount table).
bool Mount_Is_Shared(const QByteArray& path) {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    // An unreadable mount table counts as shared, so the child then requires the private remount
    // of "/" to succeed.
    if (!table.open(QIODevice::ReadOnly)) return true;
    QByteArray holder;
    bool shared = false;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Lines with fewer than seven fields, including the empty line after the last newline, are
        // skipped. Field 4 is the mount point, and the optional tags run from field 6 up to the
        // "-" separator.
        if (fields.size() < 7) continue;
        const QByteArray& point = fields[4];
        // A mount point matches only as whole path components: for "/etc/cups", "/etc" matches
        // through "/etc/" but "/et" does not. "/" is used as it is, because appending '/' would
        // give "//".
        const bool holds = path == point || path.startsWith(point == "/" ? point : point + '/');
        // The longest matching mount point wins. A later line of equal length replaces an earlier
        // one, since only shorter points are skipped.
        if (!holds || point.size() < holder.size()) continue;
        holder = point;
        // The flag is recomputed for each new best holder, so only the tags of the final holder
        // count.
        shared = false;
        for (qsizetype i = 6; i < fields.size() && fields[i] != "-"; ++i) shared = shared || fields[i].startsWith("shared:");
    }
    return shared;
}

// The value of `key` in a cups-pdf configuration (its last line "key value"), or `otherwise`.
QString Pdf_Setting(const QByteArray& config, const QString& key, const QString& otherwise) {
    // Every matching line overwrites the value, so the last one wins. The key may be followed by a
    // space or a tab. The value is the rest of the trimmed line, e.g. "Truncate   64" gives "64".
    // A commented "#Truncate" line never matches.
    QString value = otherwise;
    for (const QByteArray& raw : config.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.section(u' ', 0, 0) == key || line.section(u'\t', 0, 0) == key) value = line.mid(key.size()).trimmed();
    }
    return value;
}

// The system's configuration with the folders cups-pdf writes in moved under `root`. Every other
// line stays where it stands: cups-pdf's file names depend on what it read last, so the test's PDF
// files are named as the system's would be.
QByteArray Own_Pdf_Config(const QString& root) {
    const QStringList moved = {QStringLiteral("Out"), QStringLiteral("Spool"), QStringLiteral("Log"),
                               QStringLiteral("AnonDirName")};
    // The four moved settings come first, e.g. root "/tmp/x" gives "Out /tmp/x/pdf".
    QByteArray config = QStringLiteral("Out %1/pdf\nSpool %1/pdf-spool\nLog %1/log\nAnonDirName %1/pdf-anonymous\n")
                            .arg(root)
                            .toUtf8();
    for (const QByteArray& line : System_Pdf_Config().split('\n')) {
        const QString key = QString::fromUtf8(line.simplified()).section(u' ', 0, 0);
        // A system line with one of the moved keys is kept but commented out with '#', so only the
        // test's values are in force. simplified() turns tabs into spaces first, so tab-separated
        // keys are caught too.
        config += (moved.contains(key) ? "#" + line : line) + '\n';
    }
    return config;
}

// Every name under the folders a scheduler and cups-pdf use on the system, with its mode and owner.
QStringList System_Cups_Names() {
    // Each entry reads "<octal mode> <uid>:<gid> <path>", e.g. "40755 0:0 /etc/cups". lstat
    // describes symlinks themselves rather than their targets. A name that vanishes between
    // listing and lstat is left out.
    QStringList names;
    const auto Add = [&names](const QString& path) {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
            names << QStringLiteral("%1 %2:%3 ").arg(status.st_mode, 0, 8).arg(status.st_uid).arg(status.st_gid) + path;
    };
    // A root missing on the system contributes nothing: lstat fails and the iterator finds no
    // entries.
    for (const char* root : {"/etc/cups", "/var/spool/cups", "/var/cache/cups", "/var/spool/cups-pdf", "/run/cups"}) {
        Add(QLatin1String(root));
        QDirIterator walk(QLatin1String(root), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) Add(walk.next());
    }
    // Sorted so that two snapshots compare with == whatever order the directories list in.
    names.sort();
    return names;
}

// Start uses a successful stream connection to this socket as the sign that cupsd is ready. A path
// that would not fit sun_path together with its terminating zero is refused up front; the zeroed
// address supplies that terminator.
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

// Only the effective user is checked. The child set up in Start also calls unshare and mount,
// which need these privileges.
bool Cups_Scheduler::Can_Run() { return geteuid() == 0; }

Cups_Scheduler::~Cups_Scheduler() { Stop(); }

// Sends SIGTERM and waits up to 20 s, then kills cupsd and waits 5 s more.
void Cups_Scheduler::Stop() {
    if (scheduler_.state() != QProcess::NotRunning) {
        scheduler_.terminate();
        if (!scheduler_.waitForFinished(20000)) {
            scheduler_.kill();
            scheduler_.waitForFinished(5000);
        }
    }
    // CUPS_SERVER is restored only when socket_ is set, that is, after Start changed it. Clearing
    // socket_ makes a second Stop, such as the destructor after Stop_Leaving_System_As_Found,
    // leave the environment alone.
    if (socket_.isEmpty()) return;
    if (had_server_)
        qputenv("CUPS_SERVER", previous_server_);
    else
        qunsetenv("CUPS_SERVER");
    socket_.clear();
}

bool Cups_Scheduler::Stop_Leaving_System_As_Found(QString& error) {
    Stop();
    const QStringList after = System_Cups_Names();
    // The error lists each vanished line as "before:" and each new line as "after:". A name whose
    // mode or owner changed therefore shows up once in each list.
    if (after == system_before_) return true;
    QStringList changed;
    for (const QString& name : system_before_)
        if (!after.contains(name)) changed << QStringLiteral("before: ") + name;
    for (const QString& name : after)
        if (!system_before_.contains(name)) changed << QStringLiteral("after: ") + name;
    error = QStringLiteral("the system's CUPS folders changed:\n") + changed.join(u'\n');
    return false;
}

QString Cups_Scheduler::Run(const QString& program, const QStringList& arguments, int* exit_code) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to 120 s. The exit code becomes -1 when the program did not finish in time, did not
    // start, or crashed; otherwise it is the program's own exit code. The output is stdout and
    // stderr merged, read once the wait ends.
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
    // Taken before anything is started, so changes made later by cupsd or cups-pdf show up when
    // the scheduler stops.
    system_before_ = System_Cups_Names();
    // The filters run as the scheduler's user "lp": they must reach the folders below.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    // Makes every folder that cups-files.conf names below. tmp is then opened to all users,
    // because processes that are not root write there.
    for (const char* folder : {"conf", "conf/ppd", "spool", "cache", "state", "tmp", "log"}) QDir(root).mkpath(QLatin1String(folder));
    QFile::setPermissions(root + QStringLiteral("/tmp"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                           QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                           QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                           QFileDevice::ExeOther);
    // cupsd listens only on this Unix socket inside the temporary folder, with no network port, so
    // it runs beside any system cupsd.
    const QString socket = root + QStringLiteral("/cups.sock");
    // cups-files.conf puts everything cupsd writes under root (spool, cache, state, temporary
    // files, logs), while programs and data come from the system's /usr/lib/cups and
    // /usr/share/cups.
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

    // The queues' cups-pdf configuration, seen by this scheduler alone: its own mount namespace
    // shows a folder of the test's in place of the only folder cups-pdf reads, so nothing is
    // written in the system's folder, and the view goes with the scheduler however the test ends.
    static int schedulers = 0;
    // The name joins the process id with a count kept per process, e.g. pid 4242 on its second
    // Start ends in "-4242-2". Schedulers of one run, and of runs side by side, therefore get
    // different first-job titles.
    instance_ = QStringLiteral("vorandel-test-%1-%2").arg(getpid()).arg(++schedulers);
    const QString config_folder = root + QStringLiteral("/etc-cups");
    if (!QDir().mkpath(config_folder) ||
        !Write_File(config_folder + QStringLiteral("/cups-pdf.conf"), QString::fromUtf8(Own_Pdf_Config(root)))) {
        error = QStringLiteral("cups-pdf's configuration could not be written in ") + config_folder;
        return false;
    }
    const QByteArray own_config = QFile::encodeName(config_folder);
    // Decided in the parent before the fork, from the parent's mount table.
    const bool must_be_private = Mount_Is_Shared(QByteArray(kPdf_Config_Folder));
    // Runs in the child after the fork and before cupsd is executed. It first unshares the mount
    // namespace, then makes "/" private recursively so the bind mount does not propagate back, and
    // then binds the test's folder over /etc/cups.
    scheduler_.setChildProcessModifier([own_config, must_be_private] {
        // A scheduler left running by a killed test would hold its folder.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Inside a chroot "/" is no mount point and cannot be made private; the bind mount stays in
        // this namespace all the same when the mount holding the folder passes no mounts on.
        if (::unshare(CLONE_NEWNS) != 0 ||
            (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 && must_be_private) ||
            ::mount(own_config.constData(), kPdf_Config_Folder, nullptr, MS_BIND, nullptr) != 0) {
            // Plain write and _exit are used because this runs in a freshly forked child. Exit
            // status 127 marks the failure, and the merged channel carries the message to Start.
            static const char message[] = "cupsd: no namespace of its own with the test's cups-pdf configuration\n";
            [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
            ::_exit(127);
        }
    });

    // Saved before overwriting, so Stop can tell an unset variable from an empty one.
    had_server_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    previous_server_ = qgetenv("CUPS_SERVER");
    socket_ = socket;
    // Set in this process's environment, so the lpadmin, lp and lpstat started by Run reach this
    // scheduler.
    qputenv("CUPS_SERVER", QFile::encodeName(socket_));
    scheduler_.setProcessChannelMode(QProcess::MergedChannels);
    // "-f" keeps cupsd in the foreground, so QProcess owns it and Stop can end it; "-c" and "-s"
    // name the two configuration files.
    scheduler_.start(QStringLiteral("cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"),
                                               root + QStringLiteral("/conf/cupsd.conf"), QStringLiteral("-s"),
                                               root + QStringLiteral("/conf/cups-files.conf")});
    if (!scheduler_.waitForStarted(30000)) {
        error = QStringLiteral("cupsd did not start (scripts/setup installs cups)");
        return false;
    }
    // Polls every 50 ms for up to 60 s. A cupsd that exits early, including a child that exited
    // with 127, ends the wait at once, and its output plus the error log become the error.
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

// "-E" enables the queue and lets it accept jobs. Only exit code 0 counts as success; otherwise
// lpadmin's output becomes the error.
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

// Runs "lpstat -o" every 200 ms, and idle means exit code 0 with output that is only whitespace.
// The list is checked at least once even with a timeout of 0, and a failing lpstat keeps the loop
// going until the deadline.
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

bool Cups_Scheduler::Print_First_Job(const QString& queue, QString& error) {
    // A title of letters, digits and "_" only, as long as cups-pdf's longest name or longer, so that
    // cups-pdf names the file by its first characters alone, whatever else it read before.
    const QByteArray system = System_Pdf_Config();
    // The title is padded with "_only" and cut to the Truncate setting, 64 by default, so
    // cupsd-pdf's truncation leaves it unchanged.
    const int longest = Pdf_Setting(system, QStringLiteral("Truncate"), QStringLiteral("64")).toInt();
    QString title = QStringLiteral("Vorandel_test_first_job_of_scheduler_%1_written_into_its_own_folder_only")
                        .arg(QString(instance_).replace(u'-', u'_'));
    while (title.size() < longest) title += QStringLiteral("_only");
    title.truncate(longest);
    const QString label = Pdf_Setting(system, QStringLiteral("Label"), QStringLiteral("2"));
    // Label "1" gives "job_1-<title>", "0" the title alone, and any other value "<title>-job_1",
    // followed by the OutExtension (default "pdf"). A fresh scheduler's first job is job 1.
    const QString name = (label == QLatin1String("1")   ? QStringLiteral("job_1-") + title
                          : label == QLatin1String("0") ? title
                                                        : title + QStringLiteral("-job_1")) +
                         QStringLiteral(".") + Pdf_Setting(system, QStringLiteral("OutExtension"), QStringLiteral("pdf"));

    // What stands under that name in the system's cups-pdf folder now, if anything, is what must
    // stand there after the test's printing. Nothing is written there: the folder is the user's.
    system_name_ = QDir(Cups_Pdf_Folder()).filePath(name);
    QFile there(system_name_);
    // An unreadable file counts as absent. The flag and the bytes are what System_Folder_Untouched
    // compares against.
    system_had_ = there.open(QIODevice::ReadOnly);
    system_bytes_ = system_had_ ? there.readAll() : QByteArray();
    there.close();

    const QString page = base_.filePath(QStringLiteral("first-job.txt"));
    int code = 0;
    // If the page cannot be written, lp is not run and the code stays 0, but the output lacks
    // "<queue>-1 ", so the check below fails with that text.
    const QString output =
        Write_File(page, QStringLiteral("The first job of a test's CUPS scheduler.\n"))
            ? Run(QStringLiteral("lp"), {QStringLiteral("-d"), queue, QStringLiteral("-t"), title, page}, &code)
            : QStringLiteral("no page to print");
    // lp reports the job as "<queue>-<n>". The trailing space in the match separates job 1, the
    // number the name was built from, from e.g. job 10.
    if (code != 0 || !output.contains(QStringLiteral("%1-1 ").arg(queue))) {
        error = QStringLiteral("the first job was not queued as job 1: ") + output;
        return false;
    }
    if (!Wait_Idle(180000)) {
        error = QStringLiteral("the first job did not leave the queue\n") + Error_Log();
        return false;
    }
    const QString printed = QDir(Pdf_Folder()).filePath(name);
    if (!QFile::exists(printed)) {
        error = QStringLiteral("the first job did not come out as %1; %2 holds: %3\n%4")
                    .arg(printed, Pdf_Folder(), QDir(Pdf_Folder()).entryList(QDir::Files).join(u' '), Error_Log());
        return false;
    }
    // Removed so later tests find only their own files in Pdf_Folder.
    QFile::remove(printed);
    return true;
}

bool Cups_Scheduler::System_Folder_Untouched(QString& error) {
    if (system_name_.isEmpty()) {
        error = QStringLiteral("no first job was printed");
        return false;
    }
    QFile there(system_name_);
    const bool has = there.open(QIODevice::ReadOnly);
    // True only when the name's presence matches what Print_First_Job saw and, if it was present,
    // its bytes are identical.
    if (has == system_had_ && (!has || there.readAll() == system_bytes_)) return true;
    error = (system_had_ ? QStringLiteral("%1 was replaced or removed") : QStringLiteral("%1 was written"))
                .arg(system_name_);
    return false;
}

// The same folder as the "Out" line Own_Pdf_Config writes.
QString Cups_Scheduler::Pdf_Folder() const { return base_.filePath(QStringLiteral("pdf")); }

// Stops QTemporaryDir from deleting the folder at destruction; the folder stays even after the
// scheduler stops.
void Cups_Scheduler::Keep_Folder() { base_.setAutoRemove(false); }

QString Cups_Scheduler::Error_Log() const {
    // The ErrorLog path set in cups-files.conf. The result is empty when cupsd never wrote the
    // file.
    QFile log(base_.path() + QStringLiteral("/log/error_log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString Cups_Pdf_Folder() {
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    // Reads /etc/cups as this process sees it, outside the scheduler's namespace. The last "Out"
    // line wins, and its value starts after the four characters "Out " or "Out\t".
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : conf.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1String("Out ")) || line.startsWith(QLatin1String("Out\t")))
                out = line.mid(4).trimmed();
        }
    }
    // With no password entry for the effective user, the placeholders stay in the path.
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
