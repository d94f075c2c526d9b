#pragma once
// The operator of a run without a display: every notice, question and progress window is written to
// the log at once, and no box ever waits, so the polling goes on. A question is answered, in this
// order: No when it is one of the numbers given to answer No; by the first matching rule; Yes to
// the exit question; No once the run is closing (no retry loop may hold the close); No when the
// same question came more than `Max_Repeats` times for the same machine within one polling tick
// (a machine that stays down must not hold the tick for ever); otherwise Yes, which is what a
// present operator answers to "Try again?". A run asked to stop answers no question but the exit
// question: it ends instead, so that no answer on the way out gives a cycle up. A question about one
// machine is decided the same way when it opens (Yes is its first choice, No its last, a rule's
// number picks one by its place) and
// answered at a later tick, `Answer_After` seconds on, while the polling goes on; a run that is
// closing or asked to stop answers none.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <list>
#include <map>

#include "core/common/prompts.h"
#include "tools/operator/answer_rules.h"

class Headless_Operator final : public Prompts {
public:
    // Each log line goes to `write_line` (standard output and the log file).
    Headless_Operator(Answer_Rules rules, std::function<void(const QString&)> write_line);

    int Max_Repeats = 3;
    // Seconds a question about one machine stands open before it is answered (0: the next tick).
    double Answer_After = 0;
    // Checked before every question but the exit question; while it holds, `End_Run` is called
    // instead of an answer and must not return.
    std::function<bool()> Stop_Asked;
    std::function<void()> End_Run;

    // The machine whose poll runs now (its name), for the log and the rules; "" between polls.
    void Set_Machine(const QString& name) { machine_ = name; }
    // A new polling tick: the repeat counts start again.
    void New_Tick();
    // Answers the questions about one machine whose time has come (also at each new tick).
    void Answer_Due_Questions();
    // From now on retry questions are answered No.
    void Set_Closing() { closing_ = true; }

    void Show_Message(const QString& text, int icon) override;
    // Each notice of the window is logged as a notice, shown between polls (under no machine); the
    // polling goes on as with the program's window, which does not wait for Ok.
    void Show_Notices(const QStringList& texts, int icon) override;
    bool Ask_Yes_No(const QString& text, int icon, bool default_no) override;
    void Open_Machine_Question(int id, const Machine_Question& question) override;
    void Close_Machine_Question(int id) override;
    std::unique_ptr<Progress_Window> Open_Progress(const QString& title, const QString& message, int steps,
                                                   int icon, int min_width) override;

    int Notices() const { return notices_; }
    int Questions() const { return questions_; }
    int Yes_Answers() const { return yes_; }
    int Progress_Windows() const { return progress_windows_; }
    // Each notice and question text with how often it came, for the summary.
    const std::map<QString, int>& Texts_Seen() const { return texts_seen_; }
    // Seconds since the operator was made.
    double Elapsed() const { return clock_.elapsed() / 1000.0; }
    // One line of the log, stamped with the time and the machine.
    void Log(const QString& what);

private:
    // The answer of question `number` (Yes or No) and why, as the class comment says; `choice`
    // receives a rule's numbered choice (from 1), 0 when the rule gave Yes or No or none matched.
    bool Decide(int number, const QString& text, QString& why, int* choice = nullptr);

    struct Later_Answer {
        int Id;
        int Choice;
        double Due;  // Elapsed() when it is given
    };
    std::list<Later_Answer> later_answers_;
    Answer_Rules rules_;
    std::function<void(const QString&)> write_line_;
    QElapsedTimer clock_;
    QString machine_;
    bool closing_ = false;
    int notices_ = 0;
    int questions_ = 0;
    int yes_ = 0;
    int progress_windows_ = 0;
    std::map<QString, int> repeats_;  // machine & question within the tick
    std::map<QString, int> texts_seen_;
};

// A text on one log line: line ends shown as " / ".
QString One_Line(const QString& text);
