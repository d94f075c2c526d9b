/*
 * Reaches a sterilizer's report files: builds share folder and file paths, connects a UNC share
 * through the active Network_Share, reads files whole within kMax_QD_Report_Bytes, and writes
 * local copies. A file-scope Session_Connection, shared by QD_Share_Session and
 * Connect_to_Network_Resource, holds the last path connected and its result while the outermost
 * session object lives. Repeated connects to that path during the session reuse the result without
 * connecting again or showing the failure again. A session object must exist before the connects
 * it is to cover.
 */
#include "core/archive/qd_share.h"

#include <QFile>

#include <optional>

#include "core/archive/archive_paths.h"
#include "core/archive/qd_cycle_store.h"
#include "core/archive/qd_sources.h"
#include "core/common/prompts.h"
#include "core/common/regular_file.h"
#include "core/common/text_file.h"
#include "core/settings/settings.h"

bool Read_Report_File(const QString& path, QByteArray& bytes, QString& error) {
    Regular_File file;
    if (!file.Open(path)) {
        error = file.Error();
        return false;
    }
    QByteArray read;
    // One byte over the bound tells a file that grew past it since its size was taken.
    if (file.Size() <= kMax_QD_Report_Bytes && !file.Read_Next(read, kMax_QD_Report_Bytes + 1)) {
        error = file.Error();
        return false;
    }
    if (file.Size() > kMax_QD_Report_Bytes || read.size() > kMax_QD_Report_Bytes) {
        error = QStringLiteral("File too large");
        return false;
    }
    // `bytes` changes only on success.
    bytes = std::move(read);
    return true;
}

namespace {

// The connection of the session standing, once made.
struct Session_Connection {
    bool Active = false;
    // Empty until the first connect of a session, so that connect always goes to the share.
    std::optional<QString> Path;
    int Result = 0;
};
Session_Connection session;

}  // namespace

// Only an object created while no session stands becomes outermost, and it starts a fresh record.
QD_Share_Session::QD_Share_Session() : outermost_(!session.Active) {
    if (outermost_) session = Session_Connection{true, std::nullopt, 0};
}

QD_Share_Session::~QD_Share_Session() {
    // Inner sessions leave the record alone; the outermost clears it, so the next session connects
    // afresh.
    if (outermost_) session = Session_Connection{};
}

int16_t Connect_to_Network_Resource(QString Remote_Path, QString User_Name, QString Password, QString* failure) {
    // Returns before the session record is touched, so these calls are never remembered.
    if (User_Name.isEmpty() || !Is_UNC_Path(Remote_Path)) return 0;
    // Chopped before comparing, so "\\h\s\" and "\\h\s" count as the same share within a session.
    if (Remote_Path.endsWith(u'\\')) Remote_Path.chop(1);
    const bool again = session.Active && session.Path == Remote_Path;
    // A remembered failure is reused too, so a refused share is not retried until the session
    // ends.
    const int result = again ? session.Result : Active_Network_Share().Connect(Remote_Path, User_Name, Password);
    if (session.Active) {
        session.Path = Remote_Path;
        session.Result = result;
    }
    if (result == 0) return 0;
    const QString text = QStringLiteral("Connect_to_Network_Resource FAILED (Error=%1)").arg(result);
    if (failure) *failure = text;
    // The message appears only for a fresh attempt, never for a reused result.
    if (!again && !Link_Faults_Quiet()) Show_Message(text, Icon_Critical);
    return 1;
}

bool Is_UNC_Path(const QString& path) { return path.startsWith(QLatin1String("\\\\")); }

QString QD_Share_Folder(const QString& ip_address) {
    // With folder "\Reports" and address "host", the result is "\\host\Reports".
    if (QD_Shared_Folder.contains(u':') || QD_Shared_Folder.startsWith(u'/')) return QD_Shared_Folder;
    return QStringLiteral("\\\\") + ip_address + QD_Shared_Folder;
}

std::optional<QString> QD_Share_File(const QString& share_folder, const QString& name) {
    if (share_folder.startsWith(u'/')) return Path_In_Folder(share_folder, name);
    // A name that Is_Plain_Base_Name refuses gives nothing instead of a path.
    if (!Is_Plain_Base_Name(name)) return std::nullopt;
    return share_folder + u'\\' + name;
}

bool Read_Share_File(const QString& source, QByteArray& bytes, QString& error) {
    const bool read = Is_UNC_Path(source) ? Active_Network_Share().Read_File(source, bytes, error)
                                          : Read_Report_File(source, bytes, error);
    if (!read) return false;
    // The bound is applied after either read, covering the share's Read_File as well.
    if (bytes.size() > kMax_QD_Report_Bytes) {
        error = QStringLiteral("File too large");
        return false;
    }
    return true;
}

// A machine's cycle counter wraps: a later cycle of the same number must not take the earlier
// cycle's copy with it.
bool Keep_Local_Copy(const QString& local_path, const QByteArray& bytes, QString& error) {
    // An earlier copy with identical bytes counts as this same file.
    return Replace_Keeping_Other(local_path, bytes, [&bytes](const QByteArray& earlier) { return earlier == bytes; },
                                 error);
}
