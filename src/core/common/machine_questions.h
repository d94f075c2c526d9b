#pragma once
// Questions about one machine that do not hold the polls. A poll that must ask a person about its
// machine opens the question and goes on; the window stands open while every machine goes on
// being polled, and the machine's next poll after the answer picks it up and acts on it. The
// question is asked once: while it stands open (or its answer waits to be picked up) asking it
// again opens nothing. Its poll decides again from what it reads before acting on the answer,
// which may come long after the question was asked.

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/common/prompts.h"

// What a poll asks about one machine. `Machine` and `Topic` name the question: one of each stands
// at a time. `Text` names the machine, as every question does. The answer is one of `Choices`
// (their labels, in the order shown), by index.
struct Machine_Question {
    QString Machine;
    QString Topic;
    QString Text;
    QStringList Choices;
    int Icon = Icon_Question;
    int Default_Choice = 0;
    // What the text states, as values a reader can check against what the machine did (keys below);
    // not shown.
    QMap<QString, QString> Fields;
};

// Keys of Machine_Question::Fields. Numbers are decimal, lists joined by ",".
inline constexpr char kField_Cycles[] = "cycles";              // every cycle number the text names
inline constexpr char kField_Gives_Up[] = "gives_up";          // the numbers a "give up" answer gives up
inline constexpr char kField_Report_Start[] = "report_start";  // the report's start, "DDMMYY hhmmss"
inline constexpr char kField_First_Seen_Ms[] = "first_seen_ms";  // steady clock of the first look that saw it
inline constexpr char kField_May_Be_Left[] = "may_be_left";    // "1": the report may be left from before
inline constexpr char kField_Not_Readable[] = "not_readable";  // "1": the report (or share) could not be read
inline constexpr char kField_Counted_Before[] = "counted_before";  // "1": counted before the counter went back

// The choice of a question left unanswered when the program ended: nothing is done on it.
inline constexpr int kNot_Answered = -1;

// The answer picked up, and the text of the question it answers.
struct Machine_Answer {
    int Choice = kNot_Answered;
    QString Text;
};

// The labels of a question answered Yes (0) or No (1), in the program's language.
QStringList Yes_No_Choices();

// Opens `question` unless one of its machine and topic stands open or has an answer waiting;
// true when it opened now. While prompts are quiet nothing is asked (false). Written to
// QUENVAR.LOG whatever the Debug setting says.
bool Ask_Machine_Question(const Machine_Question& question);

// Whether a question about `machine` stands open, not yet answered.
bool Machine_Question_Open(const QString& machine);
// Whether the question of `machine` and `topic` stands open, not yet answered.
bool Machine_Question_Open(const QString& machine, const QString& topic);

// The answer to the question of `machine` and `topic`, taken: nothing while it stands open or when
// none was asked. The caller acts on it only when what it reads now still fits the question.
std::optional<Machine_Answer> Take_Machine_Answer(const QString& machine, const QString& topic);

// Nothing waits on the question any more: its window closes unanswered and an answer is dropped.
void Drop_Machine_Question(const QString& machine, const QString& topic);

// The person answered question `id` (as handed to Prompts::Open_Machine_Question) with choice
// `choice`. An id no longer open, or a choice out of range, changes nothing.
void Answer_Machine_Question(int id, int choice);

// The program ends: every question still open is closed unanswered (kNot_Answered) and recorded
// in QUENVAR.LOG; nothing waits for an answer.
void End_Machine_Questions();

// The texts of the questions standing open, oldest first.
QStringList Open_Machine_Question_Texts();

// No question asked, as at program start.
void Reset_Machine_Questions();
