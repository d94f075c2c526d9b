/*
 * Turns rule lines into Answer_Rule records and answers the scripted operator's questions and
 * notices from them. Parse checks a whole batch before adding it, and Load feeds it the lines of a
 * file. Answer_Question and Match_Notice walk rules_ in file order and take the first match. Each
 * question rule keeps its own Used count, so matching questions step through its answers; notice
 * rules are never counted.
 */
#include "tools/operator/answer_rules.h"

#include <QFile>

namespace {

constexpr char kArrow[] = " -> ";

bool Matches(const Answer_Rule& rule, const QString& machine, const QString& text) {
    // An empty rule machine matches every poll and the time between polls; a named one matches
    // only that exact name.
    if (!rule.Machine.isEmpty() && rule.Machine != machine) return false;
    return text.startsWith(rule.Prefix);
}

// Parse lets Ok stand only alone, so the first answer is enough to tell a notice rule.
bool Is_Notice_Rule(const Answer_Rule& rule) { return rule.Answers.value(0) == Rule_Answer::Ok; }

}  // namespace

std::optional<Rule_Answer> Rule_Answer_From(const QString& word) {
    if (word.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0) return Rule_Answer::Yes;
    if (word.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0) return Rule_Answer::No;
    if (word.compare(QLatin1String("Ok"), Qt::CaseInsensitive) == 0) return Rule_Answer::Ok;
    // Only a single digit counts: "10" or "0" gives nothing, and the line fails.
    if (word.size() == 1 && word[0] >= u'1' && word[0] <= u'9') return Rule_Answer::Choice;
    return std::nullopt;
}

bool Answer_Rules::Parse(const QStringList& lines, QString& error) {
    QList<Answer_Rule> parsed;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const auto fail = [&](const QString& why) {
            error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return false;
        };
        Answer_Rule rule;
        rule.Line = static_cast<int>(i + 1);
        QString rest = line;
        if (rest.startsWith(u'[')) {
            const qsizetype close = rest.indexOf(u']');
            if (close < 0) return fail(QStringLiteral("the machine name has no closing \"]\""));
            rule.Machine = rest.mid(1, close - 1).trimmed();
            rest = rest.mid(close + 1).trimmed();
        }
        // The last arrow splits the line, so a prefix may itself hold " -> ": "a -> b -> No" has
        // the prefix "a -> b".
        const qsizetype arrow = rest.lastIndexOf(QLatin1String(kArrow));
        if (arrow < 0) return fail(QStringLiteral("no \" -> \" before the answers"));
        rule.Prefix = rest.left(arrow);
        if (rule.Prefix.isEmpty()) return fail(QStringLiteral("no text prefix"));
        for (const QString& word : rest.mid(arrow + 4).split(u' ', Qt::SkipEmptyParts)) {
            const auto answer = Rule_Answer_From(word);
            if (!answer) return fail(QStringLiteral("\"%1\" is not Yes, No, Ok or a choice from 1 to 9").arg(word));
            rule.Answers << *answer;
            // Choices runs parallel to Answers: "Yes 3" gives Answers {Yes, Choice} and Choices
            // {0, 3}.
            rule.Choices << (*answer == Rule_Answer::Choice ? word.toInt() : 0);
        }
        if (rule.Answers.isEmpty()) return fail(QStringLiteral("no answer"));
        const bool notice = rule.Answers.contains(Rule_Answer::Ok);
        if (notice && rule.Answers.size() != 1) return fail(QStringLiteral("\"Ok\" stands alone"));
        parsed << rule;
    }
    // The batch is added only once every line has passed, so a failing batch leaves the earlier
    // rules as they were.
    rules_ << parsed;
    return true;
}

bool Answer_Rules::Load(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QString parse_error;
    if (!Parse(QString::fromUtf8(file.readAll()).split(u'\n'), parse_error)) {
        error = path + QStringLiteral(", ") + parse_error;
        return false;
    }
    return true;
}

std::optional<Rule_Decision> Answer_Rules::Answer_Question(int number, const QString& machine, const QString& text) {
    // This check comes before any rule and leaves every Used count alone; its Line of 0 tells
    // Decide where the answer came from.
    if (no_to_.contains(number)) return Rule_Decision{false, 0};
    for (Answer_Rule& rule : rules_) {
        if (Is_Notice_Rule(rule) || !Matches(rule, machine, text)) continue;
        // Past the last answer the last one repeats: with Yes No No, the fourth and later matches
        // take No (index 2).
        const qsizetype at = std::min<qsizetype>(rule.Used, rule.Answers.size() - 1);
        ++rule.Used;
        const int choice = rule.Choices.value(at);
        // A choice of 1 counts as Yes, so "-> 1" answers a Yes/No question Yes, and "-> 2" answers
        // it No while still carrying 2.
        return Rule_Decision{rule.Answers[at] == Rule_Answer::Yes || choice == 1, rule.Line, choice};
    }
    return std::nullopt;
}

std::optional<int> Answer_Rules::Match_Notice(const QString& machine, const QString& text) const {
    for (const Answer_Rule& rule : rules_)
        if (Is_Notice_Rule(rule) && Matches(rule, machine, text)) return rule.Line;
    return std::nullopt;
}
