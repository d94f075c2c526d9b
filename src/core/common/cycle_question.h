#pragma once
// A question about a cycle names its machine and its work order (a network-attached sterilizer's
// cycle, which has none: its number). Several machines finishing together ask alike, and a No may
// give a cycle up: the operator must know which one.

#include <QString>
#include <cstdint>

// While one exists, the questions asked through Ask_About_Cycle are about this machine's cycle.
// The hand-over of a finished cycle makes one around its downloads and their stores.
class Asking_About_Cycle {
public:
    // `cycle_line` is Work_Order_Line or Cycle_Number_Line of the cycle.
    Asking_About_Cycle(QString machine_name, QString cycle_line);
    ~Asking_About_Cycle();
    Asking_About_Cycle(const Asking_About_Cycle&) = delete;
    Asking_About_Cycle& operator=(const Asking_About_Cycle&) = delete;

private:
    friend QString Cycle_Question(const QString& question);
    QString machine_name_;
    QString cycle_line_;
    const Asking_About_Cycle* outer_;
};

// Text 132 & ": " & code.
QString Work_Order_Line(const QString& code);
// Text 339 & ": " & the cycle's number.
QString Cycle_Number_Line(int32_t cycle);

// `question`, then Text 402 & ": " & the machine's name and the cycle's line, each on a line of its
// own, for the cycle asked about now; `question` alone when no cycle is.
QString Cycle_Question(const QString& question);

// Asks Cycle_Question(question) with Yes and No, Yes offered first; true for Yes.
bool Ask_About_Cycle(const QString& question, int icon);
