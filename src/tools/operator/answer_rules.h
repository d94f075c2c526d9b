#pragma once
// The answers of the scripted operator, as rules read from a file, one a line:
//
//   [Machine name] text prefix -> Yes No No
//   text prefix -> 2
//   text prefix -> Ok
//
// A rule matches a question or notice whose text begins with the prefix (exact case), asked while
// the poll of the named machine runs (no name: any machine, or none). A question takes the rule's
// answers in turn, one per matching question, the last one repeating; a notice rule holds "Ok". A
// number (1 to 9) picks that choice of a question with several; to a Yes/No question 1 is Yes and
// any other number No.
// Rules are tried in file order; blank lines and lines beginning with "#" are skipped.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

enum class Rule_Answer { Yes, No, Ok, Choice };

struct Answer_Rule {
    int Line = 0;      // where it stands in its file (from 1)
    QString Machine;   // "" for any
    QString Prefix;
    QList<Rule_Answer> Answers;
    QList<int> Choices;  // by answer: the number of a Choice answer (from 1), else 0
    int Used = 0;      // matching questions answered so far
};

// What a rule gave: the answer and the rule's line.
struct Rule_Decision {
    bool Yes = false;
    int Line = 0;
    int Choice = 0;  // a numbered answer's choice (from 1); 0 for Yes or No
};

class Answer_Rules {
public:
    // Adds the rules of `lines`; false with `error` ("line N: ...") on the first malformed one,
    // which adds nothing of the batch.
    bool Parse(const QStringList& lines, QString& error);
    // The same from a text file (UTF-8).
    bool Load(const QString& path, QString& error);

    // The `number`th question of the run (from 1) is answered No whatever the rules say.
    void Answer_No_To(int number) { no_to_.insert(number); }

    // The answer of the first question rule matching, which counts as used; nothing when none does.
    std::optional<Rule_Decision> Answer_Question(int number, const QString& machine, const QString& text);
    // The line of the first notice rule matching; nothing when none does.
    std::optional<int> Match_Notice(const QString& machine, const QString& text) const;

    const QList<Answer_Rule>& Rules() const { return rules_; }

private:
    QList<Answer_Rule> rules_;
    QSet<int> no_to_;
};

// "Yes", "No", "Ok" (any case), or a choice number 1 to 9 (Choice).
std::optional<Rule_Answer> Rule_Answer_From(const QString& word);
