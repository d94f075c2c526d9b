#pragma once
// Reaching a network-attached sterilizer's report files: its share folder, the connection with the
// share credentials of the settings, reading a file from it and keeping its local copy.

#include <QString>
#include <cstdint>
#include <optional>

// Connects the disk share `Remote_Path` with a user name and password, through the active network
// share. Nothing to do (result 0) for an empty user name or a path that does not begin with "\\";
// one "\" at the end is dropped. A refused connection shows "Connect_to_Network_Resource FAILED
// (Error=" & the system's error number & ")" with the critical icon (unless link faults are quiet)
// and gives 1; `failure`, when given, receives that text. The password is passed on and nowhere else.
int16_t Connect_to_Network_Resource(QString Remote_Path, QString User_Name, QString Password,
                                    QString* failure = nullptr);

// One poll of a machine reaches its share once: while a session stands, connecting again to the
// share it connected gives that connection's result without connecting again. Sessions nest; the
// outermost one counts.
class QD_Share_Session {
public:
    QD_Share_Session();
    ~QD_Share_Session();
    QD_Share_Session(const QD_Share_Session&) = delete;
    QD_Share_Session& operator=(const QD_Share_Session&) = delete;

private:
    bool outermost_;
};

// True for a path on another computer's share ("\\host\share...").
bool Is_UNC_Path(const QString& path);

// The folder that holds the report files of the machine at `ip_address`: QD_Shared_Folder as it
// stands when it names a folder of this computer (it holds a drive ":" or begins with "/"),
// otherwise "\\" & the address & QD_Shared_Folder.
QString QD_Share_Folder(const QString& ip_address);

// The path of file `name` in a share folder: joined by "/" to a folder beginning with "/", by "\"
// to any other. Nothing when `name` is not a plain file name.
std::optional<QString> QD_Share_File(const QString& share_folder, const QString& name);

// Reads a file of a share (a UNC path, read through the active network share) or of a local folder
// whole. false with `error` set.
bool Read_Share_File(const QString& source, QByteArray& bytes, QString& error);

// Writes the local copy of a share file whole at `local_path`; an older copy there that holds other
// bytes is first renamed "<name>~<n>.<extension>" (the first n free), one with the same bytes is left
// as it is, and a failed write leaves it as it was. Never through a link, a FIFO or a device at the
// name (Replace_File_Whole). false with `error` set.
bool Keep_Local_Copy(const QString& local_path, const QByteArray& bytes, QString& error);
