#pragma once
// Runs one of the tools as a person runs it, from a given folder, and keeps what it wrote.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

struct Tool_Run {
    int Exit = -1;
    QString Out;
    QString Err;
};

inline Tool_Run Run_Tool(const QString& program, const QStringList& arguments, const QString& working_dir = {}) {
    QProcess tool;
    if (!working_dir.isEmpty()) tool.setWorkingDirectory(working_dir);
    tool.start(program, arguments);
    const bool ended = tool.waitForFinished(180000);
    EXPECT_TRUE(ended) << program.toStdString();
    if (!ended) tool.kill();
    Tool_Run run;
    run.Exit = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.Out = QString::fromUtf8(tool.readAllStandardOutput());
    run.Err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// The settings of a small installation: its language and its archive folder.
inline QByteArray Tool_Settings(const char* language, const QString& archive) {
    return QByteArray("[Language]\r\n") + language + "\r\n\r\n[Commesse Directory]\r\n" + archive.toUtf8() + "\r\n";
}
