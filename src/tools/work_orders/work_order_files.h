#pragma once
// The work-order files that the department's other software creates for each sterilizer work order
// before its cycle is run: CODE.VRK in the archive folder, holding the instrument sets of the work
// order as section 028, scrambled like every archive line. A code beginning with "ZZ" marks a cycle
// run without a work order and has no such file.

#include <QString>
#include <QStringList>
#include <vector>

// The instrument-set codes of a work order: three codes of 13 letters and digits made from the
// work-order code, so that every work order has its own.
QStringList Instrument_Sets(const QString& code);

// The plain lines of a new work-order file: the section line of section 028, the line "01" with the
// set codes, and the empty line that closes the block.
QStringList Work_Order_Lines(const QString& code);

enum class Work_Order_Outcome { Written, Kept, Not_Needed, Failed };

// Writes the work-order file of `code` into Commesse_Directory. An existing file (found ignoring
// case) is kept as it is: it may already hold cycles. "ZZ" codes need none. `note` says what
// happened (the failure, on Failed).
Work_Order_Outcome Write_Work_Order_File(const QString& code, QString& note);

struct Machine_Codes {
    QString Machine;    // "S1 Autoclave 1"
    QStringList Codes;  // of work orders 1, 2, ...
};

// The work-order codes the simulated PCD and panel sterilizers of the loaded settings give `orders`
// work orders from number `first_order` on, asked of simulated machines built from the same settings.
std::vector<Machine_Codes> Simulated_Sterilizer_Codes(int orders, int first_order = 1);
