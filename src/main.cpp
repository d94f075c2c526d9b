#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "core/settings/command_line.h"

#include "gui/app/instance_link.h"
#include "gui/app/main_window.h"
#include "gui/app/runtime_folder.h"
#include "gui/app/shutdown.h"
#include "gui/app/start_up.h"
#include "gui/app/wiring.h"

namespace {

const char kUsage[] =
    "usage: vorandel [LANGUAGE] [CYCLE.VRK] [CYCLE.LAV]\n"
    "  Supervises the machines that the settings in the program's own folder name (QUENVAR.INI,\n"
    "  PREFERENCES.INI, INSTALLATION.INI) and archives every finished cycle.\n"
    "  LANGUAGE     Italiano, Inglese, Francese, Ungherese or Olandese (any case), used when\n"
    "               QUENVAR.INI has no [Language] section\n"
    "  CYCLE.VRK    a sterilizer cycle file to open in its viewer\n"
    "  CYCLE.LAV    a washer cycle file to open in its viewer\n"
    "  --help, -h   prints this and ends\n"
    "A copy started while another runs on the same folder hands its cycle files over and ends;\n"
    "when that copy shows its window in another desktop session or in none, it refuses to start.\n"
    "On a folder on a read-only file system it polls no machine and writes nothing.\n"
    "SIGTERM, SIGHUP and SIGINT close the program as its Exit command does, without the question.\n"
    "Any other word starting with \"-\" is refused.\n";

// Started from a desktop entry nobody reads the standard error: the refusal is shown in a box as
// well, where there is a screen to show it on.
bool Refusal_Needs_A_Box() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool screen = (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) &&
                        !platform.startsWith("offscreen") && !platform.startsWith("minimal");
    return screen && !isatty(STDERR_FILENO);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Read before the application is made, which would take Qt's own options away.
    QStringList given;
    for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    for (const QString& argument : given)
        if (Help_Asked(argument)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    Use_Own_Runtime_Folder();
    if (const auto unknown = Unknown_Program_Option(given)) {
        const QString line = QStringLiteral("vorandel: ") + Bad_Argument_Line(*unknown);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        if (Refusal_Needs_A_Box()) {
            QApplication app(argc, argv);
            QMessageBox::critical(nullptr, QStringLiteral("Vorandel"), line);
        }
        return 2;
    }
    QApplication app(argc, argv);
    const QString program_dir = QCoreApplication::applicationDirPath();
    Wire_Program();
    Main main;
    // A PC shutdown and a service manager's stop send SIGTERM; a closed session SIGHUP (often right
    // behind SIGTERM); Ctrl-C in the terminal that started the program SIGINT.
    const Stop_Signal_Watch stop_signals({SIGTERM, SIGHUP, SIGINT}, Shut_Down_On_Signal);
    Instance_Link link(program_dir);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    Start_Up(main, arguments, program_dir, link);
    return Run_Event_Loop();
}
