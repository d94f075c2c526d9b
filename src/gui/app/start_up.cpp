#include "gui/app/start_up.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

#include "core/archive/write_leftovers.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/settings/command_line.h"
#include "core/settings/ini_table.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "gui/app/instance_link.h"
#include "gui/app/main_window.h"
#include "gui/app/shell_commands.h"
#include "gui/app/shell_hooks.h"

namespace {

constexpr int kStyle_Critical = 16;
constexpr char kVersion[] = "5.0.1";

void Call(const std::function<void()>& hook) {
    if (hook) hook();
}

void Clear_Presence_Flags() {
    Com_Port.clear();
    Com_Baud.clear();
    Has_Sterilizers = Has_PCD_Sterilizers = Has_Hakko_Sterilizers = false;
    Has_QD_Sterilizers = Has_Unlinked_Sterilizers = Has_Washers = false;
}

}  // namespace

bool Start_Up(Main& main, const QStringList& arguments, const QString& program_dir, Instance_Link& link) {
    main.Timer2.stop();
    QApplication::processEvents();

    // The installation folder keeps its case: names are case-sensitive here.
    App_Dir = QDir::cleanPath(program_dir) + u'/';
    const QIcon icon(App_Dir + QStringLiteral("Icon_Quenvar.ico"));
    if (!icon.isNull()) {
        main.setWindowIcon(icon);
        QApplication::setWindowIcon(icon);
    }

    const QString command_line = arguments.join(u' ');
    if (const auto language = Language_From_Command_Line(command_line)) Language = *language;

    const QPixmap background(App_Dir + QStringLiteral("MAINPIC.GIF"));
    if (!background.isNull()) main.Set_Background(background);

    Clear_Presence_Flags();
    main.Update();

    const Instance_Role role = link.Become_First();
    if (role == Instance_Role::Failed) {
        // Neither first nor second: starting would let two instances poll the same machines.
        std::fprintf(stderr, "vorandel: %s\n", link.Failure().toLocal8Bit().constData());
        Show_Message(link.Failure(), kStyle_Critical);
        main.End_Deferred(1);
        return false;
    }
    // Nothing can be written there: the copy shows what the archive holds and polls nothing.
    App_Dir_Read_Only = role == Instance_Role::Read_Only;
    if (role == Instance_Role::Second) {
        const Hand_Over_Result result = link.Hand_Over_Or_Refuse(Hand_Over_Arguments(arguments, QDir::currentPath()));
        const QString notice = Second_Instance_Notice(App_Dir, link.Running_Pid(), result);
        // Without a word the person who started it cannot tell it from a crash.
        std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
        if (result == Hand_Over_Result::Handed_Over) {
            main.setWindowTitle(QStringLiteral("Second..."));
            main.End_Deferred(0);
            return false;
        }
        // Refused: two copies would poll and acknowledge the same machines. Shown where a person
        // sees it; a copy without a desktop session has only its error output.
        if (link.Has_Desktop_Session()) Show_Message(notice, kStyle_Critical);
        main.End_Deferred(1);
        return false;
    }
    QObject::connect(&link, &Instance_Link::Received, &main, [&main](const QStringList& handed_over) {
        main.showMaximized();
        main.raise();
        main.activateWindow();
        Open_Cycle_Files(Cycle_Files_From_Arguments(handed_over), true);
    });

    if (Load_Settings() != 0) {
        Show_Message(QStringLiteral("Error Loading INI File"), kStyle_Critical);
        main.End_Deferred(1);
        return false;
    }
    Log_Installation_State();
    // Only the copy that holds the folder removes them: no other copy of it writes meanwhile.
    if (!App_Dir_Read_Only) Remove_Write_Leftovers();

    Call(Hooks().Show_Splash);
    QApplication::processEvents();
    main.Update();
    main.showMaximized();

    Init_Fixed_Texts();
    if (Load_Preferences() != 0) {
        Show_Message(QStringLiteral("Error Loading PREFERENCES File"), kStyle_Critical);
        main.End_Deferred(1);
        return false;
    }

    const bool links = Has_PCD_Sterilizers || Has_Hakko_Sterilizers || Has_QD_Sterilizers || Has_Washers;
    if (App_Dir_Read_Only) {
        // A cycle downloaded here could be neither stored nor remembered: no link is opened.
        const QString notice = Read_Only_Notice(App_Dir);
        std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
        Show_Message(notice, Icon_Exclamation);
    } else if (links) {
        Show_Fast_Message(Get_Text(4), Get_Text(400), 3, Icon_Information, 0);
        if (Has_PCD_Sterilizers) {
            Call(Hooks().Open_PCD_Link);
            Step_Progress();
        }
        if (Has_Hakko_Sterilizers || Has_Washers) {
            Call(Hooks().Open_Hakko_Link);
            Step_Progress();
        }
        if (Has_QD_Sterilizers) {
            Call(Hooks().Open_Modbus_Link);
            Step_Progress();
        }
        Call(Hooks().Start_Machine_Polling);
        Close_Fast_Message();
    }
    // One notice for the settings lines the load and the link opening named.
    Show_Named_Settings_Lines();

    Open_Cycle_Files(Cycle_Files_From_Arguments(arguments), false);

    const bool sterilizers = Has_Sterilizers || Has_Unlinked_Sterilizers;
    main.Statistiche_Sterilizzatori_Menu->setEnabled(sterilizers);
    main.Show_Steril_Cycle_Menu->setEnabled(sterilizers);
    main.Statistiche_Lavastrumenti_Menu->setEnabled(Has_Washers);
    main.Show_Washing_Cycle_Menu->setEnabled(Has_Washers);
    main.Toolbar_Buttons[3]->setEnabled(main.Statistiche_Sterilizzatori_Menu->isEnabled());
    main.Toolbar_Buttons[4]->setEnabled(main.Statistiche_Lavastrumenti_Menu->isEnabled());

    main.Status_Panel(1)->setText(QStringLiteral("Ver. ") + QLatin1String(kVersion));
    main.showMaximized();
    return true;
}
