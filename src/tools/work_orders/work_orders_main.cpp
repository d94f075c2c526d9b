// vorandel-work-orders: creates, in the archive folder of an installation, the work-order files that
// the department's other software would have created for the sterilizer work orders of the simulated
// plant (or for the codes given), each with its section 028. Test and demo tooling.

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "core/settings/settings.h"
#include "sim/sim_machine.h"
#include "tools/common/tool_options.h"
#include "tools/common/tool_settings.h"
#include "tools/work_orders/work_order_files.h"

namespace {

constexpr char kTool[] = "vorandel-work-orders";
// Upper limit of --orders, whose values run from 1.
constexpr qint64 kMax_Orders = 1000000;

const char kUsage[] =
    "usage: vorandel-work-orders FOLDER [--orders N] [--first-work-order N] [--code CODE]...\n"
    "  FOLDER        the installation folder (its QUENVAR.INI names the archive folder)\n"
    "  --orders N    files for the first N work orders of every simulated PCD and panel sterilizer\n"
    "                (default 300)\n"
    "  --first-work-order N  the number of those machines' first work order (default 1, as\n"
    "                vorandel-sim's option of that name)\n"
    "  --code CODE   a file for this work-order code instead (may be repeated)\n"
    "Existing files are kept; codes beginning with \"ZZ\" need no file.\n";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // Drops the program name, so every remaining argument is an option, a value or the folder.
    args.removeFirst();
    QString folder;
    QStringList codes;
    int orders = 300;
    int first_order = 1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (Help_Asked(args[i])) return Show_Usage(QString::fromLatin1(kUsage));
        // An option with no following argument is not taken as an option and ends in Bad_Argument.
        const bool valued = i + 1 < args.size();
        if (valued && (args[i] == QLatin1String("--orders") || args[i] == QLatin1String("--first-work-order"))) {
            const bool first = args[i] == QLatin1String("--first-work-order");
            const qint64 maximum = first ? kMax_First_Work_Order : kMax_Orders;
            // Both numbers must be at least 1. The first-work-order limit comes from
            // kMax_First_Work_Order.
            const auto number = Tool_Whole_Number(args[i + 1], 1, maximum);
            if (!number) return Bad_Value(kTool, args[i], Whole_Number_Form(1, maximum), args[i + 1]);
            (first ? first_order : orders) = static_cast<int>(*number);
            ++i;
        } else if (valued && args[i] == QLatin1String("--code")) {
            codes << args[++i];
        } else if (!args[i].startsWith(QLatin1String("--")) && folder.isEmpty()) {
            folder = args[i];
        } else {
            return Bad_Argument(kTool, args[i]);
        }
    }
    if (folder.isEmpty())
        return Tool_Refusal(kTool, QStringLiteral("usage: vorandel-work-orders FOLDER [options] (--help lists them)"));
    QString error;
    // Must come before any file is written: writing uses Commesse_Directory, and the simulation
    // uses the machines of these settings.
    if (!Load_Tool_Settings(folder, error)) {
        std::fprintf(stderr, "vorandel-work-orders: %s\n", qPrintable(error));
        return 1;
    }

    std::vector<Machine_Codes> plan;
    // Codes given with --code form one entry named "given"; --orders and --first-work-order are
    // then not used.
    if (!codes.isEmpty())
        plan.push_back({QStringLiteral("given"), codes});
    else
        plan = Simulated_Sterilizer_Codes(orders, first_order);

    int written = 0, kept = 0, not_needed = 0, failed = 0;
    for (const Machine_Codes& machine : plan) {
        int machine_written = 0;
        for (const QString& code : machine.Codes) {
            QString note;
            switch (Write_Work_Order_File(code, note)) {
                case Work_Order_Outcome::Written: ++written, ++machine_written; break;
                // Kept files and "ZZ" codes are counted but are not failures.
                case Work_Order_Outcome::Kept: ++kept; break;
                case Work_Order_Outcome::Not_Needed: ++not_needed; break;
                case Work_Order_Outcome::Failed:
                    ++failed;
                    std::fprintf(stderr, "vorandel-work-orders: %s\n", qPrintable(note));
                    break;
            }
        }
        // A machine with no codes prints empty first and last codes, because QStringList::value
        // returns an empty string out of range.
        std::printf("%s: %lld work orders (%s ... %s), %d files written\n", qPrintable(machine.Machine),
                    static_cast<long long>(machine.Codes.size()), qPrintable(machine.Codes.value(0)),
                    qPrintable(machine.Codes.value(machine.Codes.size() - 1)), machine_written);
    }
    std::printf("work-order files in %s: %d written, %d kept, %d codes without a work order, %d failed\n",
                qPrintable(Commesse_Directory), written, kept, not_needed, failed);
    // The exit status is 1 if any file failed and 0 otherwise.
    return failed > 0 ? 1 : 0;
}
