/*
 * Stands in for the person at the plant: every message, box and notice is recorded with the road's
 * time, and each machine question is kept with when it opened, closed and was answered. Progress
 * windows do nothing. Answer_Due answers the questions whose planned time has come through the
 * base Prompts class, so the road must call it with the time each second.
 */
#include "core/links/qd_roads/road_operator.h"

namespace {

// Accepts every step and percent and shows nothing, so a poll that opens progress runs without a
// window.
class Quiet_Progress final : public Progress_Window {
public:
    void Step() override {}
    void Set_Percent(int) override {}
};

constexpr int kTries_Before_No = 2;

}  // namespace

void Road_Operator::Show_Message(const QString& text, int) { messages << QStringLiteral("%1 %2").arg(Now()).arg(text); }

bool Road_Operator::Ask_Yes_No(const QString& text, int, bool) {
    boxes << QStringLiteral("%1 %2").arg(Now()).arg(text);
    // Counts repeats of the same text: the first and second asks answer yes, the third in a row
    // and every later one answer no (same_box_ 0, 1, then 2). Any other text resets the count.
    same_box_ = text == last_box_ ? same_box_ + 1 : 0;
    last_box_ = text;
    return same_box_ < kTries_Before_No;
}

void Road_Operator::Show_Notices(const QStringList& texts, int) {
    for (const QString& text : texts) notices << QStringLiteral("%1 %2").arg(Now()).arg(text);
}

std::unique_ptr<Progress_Window> Road_Operator::Open_Progress(const QString&, const QString&, int, int, int) {
    return std::make_unique<Quiet_Progress>();
}

void Road_Operator::Open_Machine_Question(int id, const Machine_Question& question) {
    Road_Question asked;
    asked.Id = id;
    asked.Question = question;
    asked.Opened_At = Now();
    // Plan_Answer sets Answer_At and Choice before the question is stored, so the stored copy
    // carries its plan.
    if (Plan_Answer) Plan_Answer(asked);
    questions.append(asked);
}

void Road_Operator::Close_Machine_Question(int id) {
    for (Road_Question& q : questions)
        if (q.Id == id && !q.Closed_At) q.Closed_At = Now();
}

void Road_Operator::Answer_Due(int64_t now) {
    for (qsizetype i = 0; i < questions.size(); ++i) {
        Road_Question& q = questions[i];
        if (q.Closed_At || q.Answered_At || !q.Answer_At || *q.Answer_At > now) continue;
        q.Answered_At = now;
        q.Closed_At = now;  // its window closes with the answer
        // Id and choice are copied first because the answer may close the question and change
        // `questions`, which can leave `q` pointing at a moved element; the index loop re-reads
        // the size on every pass.
        const int id = q.Id;
        const int choice = q.Choice;
        Answer_Machine_Question(id, choice);  // closes it, which may touch `questions`
    }
}

void Road_Operator::Close_All(int64_t now) {
    for (Road_Question& q : questions)
        if (!q.Closed_At) q.Closed_At = now;
}
