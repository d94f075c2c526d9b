#include <QApplication>

#include <csignal>

#include "gui/app/instance_link.h"
#include "gui/app/main_window.h"
#include "gui/app/shutdown.h"
#include "gui/app/start_up.h"
#include "gui/app/wiring.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString program_dir = QCoreApplication::applicationDirPath();
    Wire_Program();
    Main main;
    // A PC shutdown and a service manager's stop send SIGTERM; a closed session SIGHUP.
    const Stop_Signal_Watch stop_signals({SIGTERM, SIGHUP}, Shut_Down_On_Signal);
    Instance_Link link(program_dir);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    Start_Up(main, arguments, program_dir, link);
    return Run_Event_Loop();
}
