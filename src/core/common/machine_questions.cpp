#include "core/common/machine_questions.h"

#include <list>
#include <utility>

#include "core/common/texts.h"
#include "core/common/trace_log.h"

namespace {

struct Standing_Question {
    int Id = 0;
    Machine_Question Question;
    std::optional<int> Choice;  // set once answered
};

// Oldest first; an entry leaves when its answer is taken or it is dropped.
std::list<Standing_Question> questions;
int last_id = 0;

std::list<Standing_Question>::iterator Find(const QString& machine, const QString& topic) {
    for (auto it = questions.begin(); it != questions.end(); ++it)
        if (it->Question.Machine == machine && it->Question.Topic == topic) return it;
    return questions.end();
}

QString One_Line(const QString& text) { return QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")); }

QString Choice_Label(const Machine_Question& question, int choice) {
    return choice >= 0 && choice < question.Choices.size() ? question.Choices[choice] : QStringLiteral("not answered");
}

}  // namespace

QStringList Yes_No_Choices() { return {Get_Text(702), Get_Text(702.5)}; }

void Prompts::Open_Machine_Question(int id, const Machine_Question& question) {
    const qsizetype count = question.Choices.size();
    int choice = static_cast<int>(count) - 1;
    if (count == 2) {
        choice = Ask_Yes_No(question.Text, question.Icon, question.Default_Choice == 1) ? 0 : 1;
    } else {
        for (int i = 0; i + 1 < count; ++i)
            if (Ask_Yes_No(question.Text + QStringLiteral("\r\n\r\n") + question.Choices[i] + u'?', question.Icon, false)) {
                choice = i;
                break;
            }
    }
    Answer_Machine_Question(id, choice);
}

bool Ask_Machine_Question(const Machine_Question& question) {
    if (Prompts_Quiet() || question.Choices.isEmpty()) return false;
    if (Find(question.Machine, question.Topic) != questions.end()) return false;
    const int id = ++last_id;
    questions.push_back({id, question, std::nullopt});
    TraceLog_Always(QStringLiteral("Asked, its machine waits for the answer while the others go on being polled: ") +
                    One_Line(question.Text));
    // The window may answer before it returns (a person who is never kept waiting).
    Active_Prompts().Open_Machine_Question(id, question);
    return true;
}

bool Machine_Question_Open(const QString& machine) {
    for (const Standing_Question& standing : questions)
        if (standing.Question.Machine == machine && !standing.Choice) return true;
    return false;
}

bool Machine_Question_Open(const QString& machine, const QString& topic) {
    const auto it = Find(machine, topic);
    return it != questions.end() && !it->Choice;
}

std::optional<Machine_Answer> Take_Machine_Answer(const QString& machine, const QString& topic) {
    const auto it = Find(machine, topic);
    if (it == questions.end() || !it->Choice) return std::nullopt;
    Machine_Answer answer{*it->Choice, it->Question.Text};
    questions.erase(it);
    return answer;
}

void Drop_Machine_Question(const QString& machine, const QString& topic) {
    const auto it = Find(machine, topic);
    if (it == questions.end()) return;
    const int id = it->Id;
    const bool open = !it->Choice;
    questions.erase(it);
    if (open) Installed_Prompts().Close_Machine_Question(id);
}

void Answer_Machine_Question(int id, int choice) {
    for (Standing_Question& standing : questions) {
        if (standing.Id != id) continue;
        if (standing.Choice || choice < 0 || choice >= standing.Question.Choices.size()) return;
        standing.Choice = choice;
        TraceLog_Always(QStringLiteral("Answered '%1', taken at its machine's next poll: ")
                            .arg(Choice_Label(standing.Question, choice)) +
                        One_Line(standing.Question.Text));
        return;
    }
}

void End_Machine_Questions() {
    for (Standing_Question& standing : questions) {
        if (standing.Choice) continue;
        standing.Choice = kNot_Answered;
        TraceLog_Always(QStringLiteral("Not answered, the run ends; nothing is done on it: ") +
                        One_Line(standing.Question.Text));
        Installed_Prompts().Close_Machine_Question(standing.Id);
    }
}

QStringList Open_Machine_Question_Texts() {
    QStringList texts;
    for (const Standing_Question& standing : questions)
        if (!standing.Choice) texts << standing.Question.Text;
    return texts;
}

void Reset_Machine_Questions() {
    questions.clear();
    last_id = 0;
}
