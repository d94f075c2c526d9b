#pragma once
// The network-attached sterilizers' disk shares over SMB (libsmbclient). A UNC path
// "\\host\share\folder\file" is reached as smb://host/share/folder/file on the share port. The
// credentials of a connection are kept in memory for the reads that follow it and go to the
// server only through libsmbclient's authentication callback: never into a URL, a log or a
// message.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

#include "core/archive/qd_sources.h"

// The parts of a UNC path; `Path` is the folders and file inside the share, joined by "/".
struct Smb_Location {
    QString Host;
    QString Share;
    QString Path;
};

// Nothing when the path does not begin with "\\", has no share, or its host is not a plain host
// name or IPv4 address (letters, digits, ".", "-", "_").
std::optional<Smb_Location> Parse_UNC_Path(const QString& unc_path);

// "smb://host/share/path" with every part percent-encoded; never carries credentials.
QByteArray Smb_Url(const Smb_Location& location);

class Smb_Network_Share final : public Network_Share {
public:
    int Connect(const QString& unc_path, const QString& user, const QString& password) override;
    bool Read_File(const QString& unc_path, QByteArray& bytes, QString& error) override;

    // The TCP port of the shares: 445, unless a test serves them elsewhere.
    void Set_Port(uint16_t port) { port_ = port; }
    // How long a machine may take to accept the connection or answer a request.
    void Set_Timeout(int milliseconds) { timeout_ms_ = milliseconds; }
    // Forgets the credentials of every connection.
    void Forget_Connections() { connections_.clear(); }

private:
    struct Credentials {
        QString User;  // "DOMAIN\user" or "user"
        QString Password;
    };
    static QString Key(const Smb_Location& location);

    uint16_t port_ = 445;
    int timeout_ms_ = 5000;
    std::map<QString, Credentials> connections_;  // by host and share
};
