#pragma once
// A real smbd for one test program, on a free port of the loopback interface, with everything it
// keeps (configuration, password database, locks, state, logs) under a temporary folder. It serves
// one share, "Data", to the current user with a password set through smbpasswd's standard input.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

// How long one session with the test server may take: long enough for a busy machine, since the
// tests look at what the share answers, not at how fast (the time-out itself has its own test).
inline constexpr int kSession_Time_Out_Ms = 30000;

class Loopback_Smbd {
public:
    ~Loopback_Smbd() { Stop(); }

    // Starts the server and returns once it serves the share (a session with the password
    // succeeded); false with `error` set when it cannot run here.
    bool Start(const QString& password, QString& error);
    // Stops the server and every process it started.
    void Stop();

    uint16_t Port() const { return port_; }
    QString User() const { return user_; }
    // The folder behind the share.
    QString Share_Folder() const { return dir_.filePath("share"); }

private:
    QTemporaryDir dir_;
    QProcess smbd_;
    qint64 group_ = 0;
    uint16_t port_ = 0;
    QString user_;
};

// A port of 127.0.0.1 that nothing listens on at the moment of the call.
uint16_t Free_Loopback_Port();
