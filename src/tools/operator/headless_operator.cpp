/*
 * Implements Prompts for a run without a display: each notice, question and progress window
 * becomes a log line through write_line_, and every call returns at once. Ask_Yes_No and
 * Open_Machine_Question both count the question and let Decide pick the answer from the rules, the
 * closing flag and the repeat counts of the tick. A machine question's answer is queued in
 * later_answers_ and given by Answer_Due_Questions, which New_Tick calls after clearing the tick's
 * counts and the machine name.
 */
#include "tools/operator/headless_operator.h"

#include <algorithm>
#include <utility>

#include "core/common/machine_questions.h"
#include "core/common/texts.h"

namespace {

// Stands in for a progress window: it counts steps, keeps the last percent, and writes one line to
// its owner's log when destroyed, so the owner has to outlive it.
class Logged_Progress final : public Progress_Window {
public:
    Logged_Progress(Headless_Operator& owner, QString title) : owner_(owner), title_(std::move(title)) {}
    ~Logged_Progress() override {
        // percent_ stays -1 until Set_Percent is called, so a window driven only by Step reports
        // its step count instead, as in "after 12 steps".
        owner_.Log(percent_ < 0 ? QStringLiteral("progress closed: %1 after %2 steps").arg(title_, QString::number(steps_))
                                : QStringLiteral("progress closed: %1 at %2%").arg(title_, QString::number(percent_)));
    }
    void Step() override { ++steps_; }
    void Set_Percent(int percent) override { percent_ = Clamped_Percent(percent); }

private:
    Headless_Operator& owner_;
    QString title_;
    int steps_ = 0;
    int percent_ = -1;
};

}  // namespace

QString One_Line(const QString& text) {
    QString line = text;
    // The "\r\n" pairs go first, so a Windows line end becomes one " / " and not two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    line.replace(u'\n', QLatin1String(" / "));
    line.replace(u'\r', QLatin1String(" / "));
    return line;
}

Headless_Operator::Headless_Operator(Answer_Rules rules, std::function<void(const QString&)> write_line)
    : rules_(std::move(rules)), write_line_(std::move(write_line)) {
    clock_.start();
}

void Headless_Operator::New_Tick() {
    repeats_.clear();
    machine_.clear();
    Answer_Due_Questions();
}

void Headless_Operator::Log(const QString& what) {
    const QString who = machine_.isEmpty() ? QStringLiteral("-") : machine_;
    // The time has three decimals, right-aligned in nine places: 12.3456 gives "[   12.346] S1 |
    // ...".
    write_line_(QStringLiteral("[%1] %2 | %3").arg(Elapsed(), 9, 'f', 3).arg(who, what));
}

void Headless_Operator::Show_Message(const QString& text, int icon) {
    ++notices_;
    ++texts_seen_[QStringLiteral("notice: ") + One_Line(text)];
    const auto rule = rules_.Match_Notice(machine_, text);
    Log(QStringLiteral("notice (icon %1): %2 -> Ok%3")
            .arg(icon)
            .arg(One_Line(text), rule ? QStringLiteral(" (rule line %1)").arg(*rule) : QString()));
}

void Headless_Operator::Show_Notices(const QStringList& texts, int icon) {
    // Shown between polls: no machine's poll asks, the texts name their machines.
    const QString polled = std::exchange(machine_, QString());
    Log(QStringLiteral("window of %1 notice(s), the polling goes on").arg(texts.size()));
    for (const QString& text : texts) Show_Message(text, icon);
    machine_ = polled;
}

bool Headless_Operator::Ask_Yes_No(const QString& text, int icon, bool default_no) {
    const int number = ++questions_;
    ++texts_seen_[QStringLiteral("question: ") + One_Line(text)];
    // The exit question is never held back, so the run can still end through it; Stop_Asked is
    // checked for being set before it is called.
    if (text != Get_Text(568) && Stop_Asked && Stop_Asked() && End_Run) {
        Log(QStringLiteral("question %1 (icon %2): %3 -> not answered: the run ends on a signal")
                .arg(number)
                .arg(icon)
                .arg(One_Line(text)));
        End_Run();
    }
    QString why;
    const bool yes = Decide(number, text, why);
    Log(QStringLiteral("question %1 (icon %2%3): %4 -> %5 (%6)")
            .arg(number)
            .arg(icon)
            .arg(default_no ? QStringLiteral(", No default") : QString(), One_Line(text),
                 yes ? QStringLiteral("Yes") : QStringLiteral("No"), why));
    return yes;
}

bool Headless_Operator::Decide(int number, const QString& text, QString& why, int* choice) {
    // The count goes up before the rules are tried, so questions a rule answers still count. The
    // key joins machine and text, so the same text under two machines counts separately. With
    // Max_Repeats 3, the fourth ask in one tick gets No.
    const int repeat = ++repeats_[machine_ + u'\n' + text];
    bool yes = true;
    if (const auto decision = rules_.Answer_Question(number, machine_, text)) {
        yes = decision->Yes;
        if (choice) *choice = decision->Choice;
        why = decision->Line > 0 ? QStringLiteral("rule line %1").arg(decision->Line)
                                 : QStringLiteral("question %1 is answered No").arg(number);
    } else if (text == Get_Text(568)) {
        why = QStringLiteral("exit");
    } else if (closing_) {
        yes = false;
        why = QStringLiteral("the run is closing");
    } else if (repeat > Max_Repeats) {
        yes = false;
        why = QStringLiteral("asked %1 times in this tick").arg(repeat);
    } else {
        why = QStringLiteral("default");
    }
    if (yes) ++yes_;
    return yes;
}

void Headless_Operator::Open_Machine_Question(int id, const Machine_Question& question) {
    const int number = ++questions_;
    ++texts_seen_[QStringLiteral("question: ") + One_Line(question.Text)];
    QString why;
    int numbered = 0;
    const bool yes = Decide(number, question.Text, why, &numbered);
    const int last = static_cast<int>(question.Choices.size()) - 1;
    // A rule's number picks a choice by place, clamped to the last one; otherwise Yes takes the
    // first choice and No the last. With Retry, Skip, Abort: "-> 5" gives index 2, Yes gives 0 and
    // No gives 2.
    const int choice = numbered > 0 ? std::min(numbered - 1, last) : yes ? 0 : last;
    // When Answer_After is 0, Due equals the time now, so the next Answer_Due_Questions call gives
    // the answer.
    later_answers_.push_back({id, choice, Elapsed() + Answer_After});
    Log(QStringLiteral("question %1 (icon %2, the polls go on): %3 [%4] -> %5 (%6), answered %7")
            .arg(number)
            .arg(question.Icon)
            .arg(One_Line(question.Text), question.Choices.join(QStringLiteral(" | ")),
                 question.Choices.value(choice), why,
                 Answer_After > 0 ? QStringLiteral("after %1 s").arg(Answer_After) : QStringLiteral("at the next tick")));
}

void Headless_Operator::Close_Machine_Question(int id) {
    for (auto it = later_answers_.begin(); it != later_answers_.end(); ++it) {
        if (it->Id != id) continue;
        // Returning right after the erase keeps the loop off the erased iterator; an id that is
        // not queued is ignored.
        later_answers_.erase(it);
        Log(QStringLiteral("question closed unanswered"));
        return;
    }
}

void Headless_Operator::Answer_Due_Questions() {
    // No answer on the way out: a question left open is closed unanswered when the run ends.
    if (closing_ || (Stop_Asked && Stop_Asked())) return;
    const double now = Elapsed();
    for (auto it = later_answers_.begin(); it != later_answers_.end();) {
        if (it->Due > now) {
            ++it;
            continue;
        }
        // The answer is copied and erased before it is given, so each queued answer is given once
        // and the loop goes on from the iterator that erase returned.
        const Later_Answer answer = *it;
        it = later_answers_.erase(it);
        Log(QStringLiteral("question answered: choice %1").arg(answer.Choice + 1));
        Answer_Machine_Question(answer.Id, answer.Choice);
    }
}

std::unique_ptr<Progress_Window> Headless_Operator::Open_Progress(const QString& title, const QString& message,
                                                                  int steps, int icon, int) {
    ++progress_windows_;
    Log(QStringLiteral("progress (icon %1, %2 steps): %3 / %4").arg(icon).arg(steps).arg(One_Line(title), One_Line(message)));
    // The closing line names the window by its message, not its title; the width argument is
    // ignored.
    return std::make_unique<Logged_Progress>(*this, One_Line(message));
}
