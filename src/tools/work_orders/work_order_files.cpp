/*
 * Makes the sterilizer work-order files and the list of codes they are made for. Instrument_Sets
 * and Work_Order_Lines build a file's plain content from its code. Write_Work_Order_File checks
 * the code and the archive folder before writing, so an existing file is never replaced.
 * Simulated_Sterilizer_Codes steps a simulated plant built from the loaded settings and collects,
 * per PCD or panel sterilizer, the codes of its successive work orders.
 */
#include "tools/work_orders/work_order_files.h"

#include <QFile>


#include "core/archive/archive_paths.h"
#include "core/archive/archive_writer.h"
#include "core/common/text_file.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "sim/panel_sterilizer_model.h"
#include "sim/plant.h"

namespace {

constexpr int kSet_Code_Length = 13;
constexpr int kSets_Per_Order = 3;
// The simulated machines are run on a short cycle so that many work orders come in few steps.
constexpr double kQuick_Cycle_Seconds = 1;
// Bounds the stepping loop at this many steps per requested order.
constexpr int kMax_Steps_Per_Order = 50;

}  // namespace

QStringList Instrument_Sets(const QString& code) {
    QString stem;
    for (const QChar c : code.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) stem += c;
    // Keeps the last 11 letters or digits, left-padded with '0'. Each set then adds a two-digit
    // number, giving 13 characters: "ab-12" becomes "AB12", then "0000000AB12", then
    // "0000000AB1201" to "0000000AB1203".
    stem = stem.right(kSet_Code_Length - 2).rightJustified(kSet_Code_Length - 2, u'0');
    QStringList sets;
    for (int n = 1; n <= kSets_Per_Order; ++n) sets << stem + QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
    return sets;
}

QStringList Work_Order_Lines(const QString& code) {
    return {QStringLiteral("[028-Instrument sets]"), QStringLiteral("01 ") + Instrument_Sets(code).join(u' '),
            QString()};
}

Work_Order_Outcome Write_Work_Order_File(const QString& code, QString& note) {
    // Checked first, so "ZZ" codes never reach the path or file checks.
    if (Is_No_Work_Order_Code(Archive_Kind::Sterilizer_Work_Order, code)) {
        note = QStringLiteral("%1: run without a work order, no file").arg(code);
        return Work_Order_Outcome::Not_Needed;
    }
    const QString name = code + Archive_Extension(Archive_Kind::Sterilizer_Work_Order);
    const auto path = Archive_File_Path(Archive_Kind::Sterilizer_Work_Order, code);
    if (!path) {
        note = QStringLiteral("%1: not a plain file name").arg(code);
        return Work_Order_Outcome::Failed;
    }
    // The search ignores case, so a file whose name differs only in case is kept, not written a
    // second time.
    if (const auto existing = Find_File_Ignoring_Case(Commesse_Directory, name)) {
        note = QStringLiteral("%1: kept as it is").arg(*existing);
        return Work_Order_Outcome::Kept;
    }
    QString error;
    if (!Write_File_Atomically(*path, Encode_Blocks({Archive_Block{Work_Order_Lines(code)}}), error)) {
        note = QStringLiteral("%1: %2").arg(*path, error);
        return Work_Order_Outcome::Failed;
    }
    // On success the note is the written file's path.
    note = *path;
    return Work_Order_Outcome::Written;
}

std::vector<Machine_Codes> Simulated_Sterilizer_Codes(int orders, int first_order) {
    // Machines that wait for no host run one work order after the other.
    Stepped_Clock clock;
    Sim_Plant plant(clock);
    Machine_Timing timing;
    timing.First_Start = 0;
    timing.Cycle_Seconds = kQuick_Cycle_Seconds;
    timing.Idle_Seconds = 0;
    timing.Ward_Work_Orders = true;
    timing.First_Work_Order = first_order;
    QStringList notes;
    // Built from the settings already loaded by the caller.
    plant.Build_Unattended(timing, 0, notes);

    std::vector<Machine_Codes> result;
    std::vector<Sim_Machine*> machines;
    for (const auto& machine : plant.Machines()) {
        if (!dynamic_cast<Pcd_Sterilizer_Model*>(machine.get()) &&
            !dynamic_cast<Panel_Sterilizer_Model*>(machine.get()))
            continue;
        machines.push_back(machine.get());
        // Codes stay in the same order as `machines`, so index m pairs both lists.
        result.push_back({machine->Id() + u' ' + machine->Name(), {}});
    }
    for (int step = 0; step < orders * kMax_Steps_Per_Order; ++step) {
        bool done = true;
        for (size_t m = 0; m < machines.size(); ++m) {
            const Work_Order& order = machines[m]->Order();
            QStringList& codes = result[m].Codes;
            // A code is recorded once its order number reaches first_order plus the codes recorded
            // so far. Each order is thus taken once, even though it stays current over several
            // steps. With first_order 1, order 1 is taken, and the next code is taken only at
            // order number 2 or higher.
            if (order.Number >= first_order + codes.size() && codes.size() < orders) codes << order.Code;
            // The loop ends early once every machine has `orders` codes. With no matching machines
            // it ends at step 0.
            done = done && codes.size() >= orders;
        }
        if (done) break;
        // The state is read before the first advance, so the order current right after building
        // counts too.
        clock.Advance(1);
        plant.Update();
    }
    return result;
}
