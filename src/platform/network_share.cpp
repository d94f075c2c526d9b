/*
 * Reads files from SMB shares through libsmbclient. Connect parses the UNC path, checks that the
 * host accepts a TCP connection on the share port, opens the path's folder with the given
 * credentials as a test and, on success, remembers them under a host-and-share key. Read_File
 * repeats the reachability check, opens the file with the remembered credentials (or none) and
 * reads it in 64 KiB requests up to kMax_QD_Report_Bytes, looking for a stop between requests.
 * Each operation builds its own libsmbclient context and frees it at the end, so no session
 * outlives a call; credentials reach the library only through the authentication callback, which
 * reads the Auth_Data stored in the context. Connect answers with an errno value, 0 on success;
 * Read_File with a message.
 */
#include "platform/network_share.h"

#include <QDeadlineTimer>
#include <QUrl>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libsmbclient.h>

#include "core/common/stop_asked.h"

namespace {

// What the authentication callback hands to libsmbclient.
struct Auth_Data {
    QByteArray Domain;  // empty: the client's configured workgroup
    QByteArray User;
    QByteArray Password;
};

// Truncates to fit and always terminates: size 4 and "abcdef" give "abc". A size of 0 or less
// writes nothing.
void Copy_Field(char* buffer, int size, const QByteArray& value) {
    if (size <= 0) return;
    const int length = std::min<int>(static_cast<int>(value.size()), size - 1);
    std::memcpy(buffer, value.constData(), static_cast<size_t>(length));
    buffer[length] = '\0';
}

void Authenticate(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroup_size, char* user,
                  int user_size, char* password, int password_size) {
    // The user data points at the Auth_Data owned by the Smb_Context that made this context.
    const auto* data = static_cast<const Auth_Data*>(smbc_getOptionUserData(context));
    if (!data) return;
    // An empty domain leaves the workgroup buffer as libsmbclient filled it.
    if (!data->Domain.isEmpty()) Copy_Field(workgroup, workgroup_size, data->Domain);
    Copy_Field(user, user_size, data->User);
    Copy_Field(password, password_size, data->Password);
}

// A libsmbclient context for one operation, freed with everything it opened.
class Smb_Context {
public:
    // auth_ is copied into the object before its address becomes user data; the class cannot be
    // copied, so that address stays valid for the context's whole life.
    Smb_Context(const Auth_Data& auth, uint16_t port, int timeout_ms) : auth_(auth) {
        context_ = smbc_new_context();
        if (!context_) return;
        smbc_setDebug(context_, 0);
        smbc_setPort(context_, port);
        smbc_setTimeout(context_, timeout_ms);
        smbc_setOptionUseKerberos(context_, false);
        smbc_setOptionUseCCache(context_, false);
        // Wrong credentials must fail, not fall back to a guest session.
        smbc_setOptionNoAutoAnonymousLogin(context_, !auth_.User.isEmpty());
        smbc_setOptionUserData(context_, &auth_);
        smbc_setFunctionAuthDataWithContext(context_, Authenticate);
        // On failure errno is kept across the free, so Last_Error reports why initialisation
        // failed; get() then returns null.
        if (!smbc_init_context(context_)) {
            const int error = errno;
            smbc_free_context(context_, 1);
            context_ = nullptr;
            errno = error;
        }
    }
    ~Smb_Context() {
        if (context_) smbc_free_context(context_, 1);
    }
    Smb_Context(const Smb_Context&) = delete;
    Smb_Context& operator=(const Smb_Context&) = delete;

    SMBCCTX* get() const { return context_; }

private:
    Auth_Data auth_;
    SMBCCTX* context_ = nullptr;
};

// "DOMAIN\user" as Windows takes it: the domain goes to the workgroup field.
Auth_Data Auth_For(const QString& user, const QString& password) {
    // Example: "PLANT\op" gives domain "PLANT" and user "op"; "op" has no backslash, index -1, so
    // mid(0) keeps the whole name. Only the first backslash splits.
    Auth_Data auth;
    const qsizetype slash = user.indexOf(u'\\');
    if (slash >= 0) auth.Domain = user.left(slash).toUtf8();
    auth.User = user.mid(slash + 1).toUtf8();
    auth.Password = password.toUtf8();
    return auth;
}

// A failure that left errno at 0 still reports a non-zero error, EIO, never 0, which means
// success.
int Last_Error() { return errno != 0 ? errno : EIO; }

// How often a wait for a machine looks whether the program is asked to stop.
constexpr qint64 kStop_Look_Ms = 50;

// Waits for a TCP connection to the share port, so that a machine that does not answer fails
// within the time-out instead of the much longer one of the SMB client. A stop ends the wait.
int Reach_Host(const QString& host, uint16_t port, int timeout_ms) {
    // The time-out counts from before the name lookup and covers every address tried.
    const QDeadlineTimer deadline(timeout_ms);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int lookup = getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &addresses);
    // Lookup failures are not errno values, so all but EAI_SYSTEM become EHOSTUNREACH.
    if (lookup != 0) return lookup == EAI_SYSTEM ? Last_Error() : EHOSTUNREACH;
    int result = EHOSTUNREACH;
    // Each resolved address is tried in turn until one connects or the deadline passes.
    for (addrinfo* address = addresses; address; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            result = Last_Error();
            continue;
        }
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
            result = 0;
        } else if (errno != EINPROGRESS) {
            result = Last_Error();
        } else {
            pollfd wait{fd, POLLOUT, 0};
            int ready = 0;
            do {
                // Waits in slices of at most 50 ms so that a stop is noticed; once the deadline
                // has passed the slice is 0.
                ready = ::poll(&wait, 1, static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, kStop_Look_Ms)));
                if (ready < 0 && errno == EINTR) ready = 0;  // a signal is no answer of the machine
            } while (ready == 0 && !deadline.hasExpired() && !Stop_Asked());
            // A stop is checked first, so a stop asked during the wait is reported as ECANCELED
            // even when the deadline has also passed.
            if (ready == 0 && Stop_Asked()) {
                result = ECANCELED;
            } else if (ready == 0) {
                result = ETIMEDOUT;
            } else if (ready < 0) {
                result = Last_Error();
            } else {
                int socket_error = 0;
                socklen_t length = sizeof socket_error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socket_error, &length);
                result = socket_error;
            }
        }
        ::close(fd);
        // Otherwise the next address is tried, keeping the last failure as the result.
        if (result == 0 || result == ECANCELED || deadline.hasExpired()) break;
    }
    freeaddrinfo(addresses);
    return result;
}

bool Plain_Host(const QString& host) {
    if (host.isEmpty()) return false;
    for (QChar c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'_') return false;
    return true;
}

QString Error_Text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

std::optional<Smb_Location> Parse_UNC_Path(const QString& unc_path) {
    if (!unc_path.startsWith(QLatin1String("\\\\"))) return std::nullopt;
    // Example: "\\host\share\a\b.txt" gives host "host", share "share" and path "a/b.txt";
    // "\\host\share" gives an empty path.
    const QStringList parts = unc_path.mid(2).split(u'\\');
    if (parts.size() < 2 || !Plain_Host(parts[0]) || parts[1].isEmpty()) return std::nullopt;
    return Smb_Location{parts[0], parts[1], parts.mid(2).join(u'/')};
}

QByteArray Smb_Url(const Smb_Location& location) {
    // Each part is encoded on its own, so only the "/" added between parts separates them.
    QByteArray url = "smb://" + QUrl::toPercentEncoding(location.Host) + '/' + QUrl::toPercentEncoding(location.Share);
    if (!location.Path.isEmpty())
        for (const QString& part : location.Path.split(u'/')) url += '/' + QUrl::toPercentEncoding(part);
    return url;
}

QString Smb_Network_Share::Key(const Smb_Location& location) {
    // Lowercased, so "\\HOST\Share" and "\\host\share" share one set of credentials.
    return (location.Host + u'\\' + location.Share).toLower();
}

int Smb_Network_Share::Connect(const QString& unc_path, const QString& user, const QString& password) {
    const auto location = Parse_UNC_Path(unc_path);
    if (!location) return EINVAL;
    // Earlier credentials go first, so a failed Connect leaves the share with none.
    connections_.erase(Key(*location));
    if (const int reached = Reach_Host(location->Host, port_, timeout_ms_); reached != 0) return reached;

    const Smb_Context context(Auth_For(user, password), port_, timeout_ms_);
    if (!context.get()) return Last_Error();
    // Cleared so that a failure without errno reads as EIO rather than a stale error.
    errno = 0;
    // Opening the folder the path names proves that the credentials are accepted; it is closed at
    // once.
    SMBCFILE* folder = smbc_getFunctionOpendir(context.get())(context.get(), Smb_Url(*location).constData());
    if (!folder) return Last_Error();
    smbc_getFunctionClosedir(context.get())(context.get(), folder);
    connections_[Key(*location)] = Credentials{user, password};
    return 0;
}

bool Smb_Network_Share::Read_File(const QString& unc_path, QByteArray& bytes, QString& error) {
    const auto location = Parse_UNC_Path(unc_path);
    // The path must name a file inside the share, not the share itself.
    if (!location || location->Path.isEmpty()) {
        error = Error_Text(EINVAL);
        return false;
    }
    if (Stop_Asked()) {
        error = Error_Text(ECANCELED);
        return false;
    }
    if (const int reached = Reach_Host(location->Host, port_, timeout_ms_); reached != 0) {
        error = Error_Text(reached);
        return false;
    }
    Auth_Data auth;
    if (const auto found = connections_.find(Key(*location)); found != connections_.end())
        auth = Auth_For(found->second.User, found->second.Password);
    const Smb_Context context(auth, port_, timeout_ms_);
    if (!context.get()) {
        error = Error_Text(Last_Error());
        return false;
    }
    SMBCCTX* ctx = context.get();
    errno = 0;
    SMBCFILE* file = smbc_getFunctionOpen(ctx)(ctx, Smb_Url(*location).constData(), O_RDONLY, 0);
    if (!file) {
        error = Error_Text(Last_Error());
        return false;
    }
    QByteArray read;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        // A stop ends the read between two requests: what was read proves nothing.
        if (Stop_Asked()) {
            error = Error_Text(ECANCELED);
            ok = false;
            break;
        }
        errno = 0;
        const ssize_t count = smbc_getFunctionRead(ctx)(ctx, file, buffer, sizeof buffer);
        if (count < 0) {
            error = Error_Text(Last_Error());
            ok = false;
            break;
        }
        if (count == 0) break;
        // Checked before appending, so a file of exactly the limit is read whole and the bytes
        // never exceed it.
        if (read.size() + count > kMax_QD_Report_Bytes) {
            error = QStringLiteral("File too large");
            ok = false;
            break;
        }
        read.append(buffer, count);
    }
    smbc_getFunctionClose(ctx)(ctx, file);
    // `bytes` is replaced only on success; after any failure it keeps what the caller passed.
    if (ok) bytes = std::move(read);
    return ok;
}
