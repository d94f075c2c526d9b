/*
 * Gives each test a fresh temporary application folder. The constructor resets every module's
 * global state and then points App_Dir at the new folder. The destructor resets the modules again,
 * so settings, tables and texts from one test do not reach the next. The file helpers write and
 * read inside that folder. Writes create missing sub-folders and fail the test when the file
 * cannot be opened.
 */
#include "support/temp_app_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/views/download_requests.h"
#include "core/archive/qd_import.h"
#include "core/archive/qd_sources.h"
#include "core/archive/archive_writer.h"
#include "core/archive/scrambler.h"
#include "core/common/code_page.h"
#include "core/common/formats.h"
#include "core/common/machine_questions.h"
#include "core/common/operator_notices.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/cycle_viewers.h"
#include "core/links/hand_over.h"
#include "core/links/link_busy.h"
#include "core/links/link_state.h"
#include "core/links/machine_memory.h"
#include "core/links/panel_handshake.h"
#include "core/links/poll_scheduler.h"
#include "core/links/polling_window.h"
#include "core/links/qd_poll.h"
#include "core/settings/ini_table.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "platform/link_silence.h"

void Reset_All_Modules() {
    Reset_Settings();
    Reset_Machine_Tables();
    Reset_Ini_Table();
    Reset_Texts();
    Reset_Link_Busy();
    Reset_Formats();
    Reset_Scrambler();
    Reset_Link_State();
    Reset_QD_Sources();
    Reset_Poll_Scheduler();
    Reset_Polling_Window();
    Reset_Cycle_Viewers();
    Reset_Hand_Overs();
    Reset_Panel_Handshakes();
    Reset_QD_Imports();
    Reset_QD_Polls();
    Reset_Archive_Writer();
    Reset_Trace_Log();
    Reset_Operator_Notices();
    Reset_Machine_Questions();
    Reset_Machine_Memory();
    // This state is cleared by handing a null query rather than by a reset call.
    Set_Last_Result_Query(nullptr);
    Reset_Link_Silences();
}

Temp_App_Dir::Temp_App_Dir() {
    Reset_All_Modules();
    // The trailing slash lets callers append a file name directly, e.g. App_Dir + "QUENVAR.INI".
    App_Dir = dir_.Path() + u'/';
}

Temp_App_Dir::~Temp_App_Dir() { Reset_All_Modules(); }

QString Temp_App_Dir::Path(const QString& name) const { return dir_.Path(name); }

void Temp_App_Dir::Write(const QString& name, const QByteArray& bytes) const {
    const QString path = Path(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_TRUE in a void function fails the test and returns at once, so nothing is written.
    // The streamed path shows which file could not be opened.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

void Temp_App_Dir::Write_Lines(const QString& name, const QStringList& lines) const {
    QByteArray bytes;
    // Each line is converted to the ANSI code page and given its own CR LF, so {"a", "b"} becomes
    // "a\r\nb\r\n". An empty list writes an empty file.
    for (const QString& line : lines) bytes += To_Ansi(line) + "\r\n";
    Write(name, bytes);
}

QByteArray Temp_App_Dir::Read(const QString& name) const {
    QFile file(Path(name));
    // A missing or unreadable file reads as an empty array rather than failing the test, so
    // callers can compare against expected contents directly.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}
