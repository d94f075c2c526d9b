#pragma once
// A scripted operator: each notice and question must be the next one expected, questions get the
// scripted answer, and anything unexpected fails the test. Installed for its lifetime. A question
// about one machine may be left open while the test goes on, then answered.

#include <QString>
#include <QStringList>
#include <deque>

#include "core/common/machine_questions.h"
#include "core/common/prompts.h"

class Scripted_Prompts final : public Prompts {
public:
    Scripted_Prompts();
    ~Scripted_Prompts() override;

    // The next notice must be exactly `text` with the icon code `icon`.
    Scripted_Prompts& Expect_Message(const QString& text, int icon);
    // The next notice must begin with `prefix` (for texts that carry a system error description).
    Scripted_Prompts& Expect_Message_Starting(const QString& prefix, int icon);
    // The next interaction must be this question; it is answered `yes`. A question about one
    // machine is answered as it opens: Yes is its first choice, No its last.
    Scripted_Prompts& Expect_Question(const QString& text, bool yes, int icon = -1);
    // The next interaction must be this question about one machine (machine_questions.h), with these
    // choices when any are given; it stays open until Answer_Open_Question.
    Scripted_Prompts& Expect_Machine_Question(const QString& text, int icon = -1, const QStringList& choices = {});
    // The person answers the open question about one machine whose text is `text` with `choice`;
    // fails the test when no such question stands open.
    void Answer_Open_Question(const QString& text, int choice);
    // The texts of the questions about one machine opened through this script and still open.
    QStringList Open_Questions() const;

    // Everything shown, in order ("message[icon]: text", "notice[icon]: text" for each notice of a
    // notice window, "question: text", "progress: title/message").
    const QStringList& Log() const { return log_; }
    int Progress_Steps() const { return progress_steps_; }
    // Every percent that a progress window's bar was set to, in order.
    const QList<int>& Progress_Percents() const { return progress_percents_; }
    // How often a progress window was painted after opening (each step that moved its bar, each repaint).
    int Progress_Paints() const { return progress_paints_; }
    bool Done() const { return script_.empty(); }
    // How many windows of notices were opened (Show_Notices), and what each listed.
    int Notice_Windows() const { return static_cast<int>(notice_windows_.size()); }
    const QList<QStringList>& Notice_Window_Texts() const { return notice_windows_; }

    void Show_Message(const QString& text, int icon) override;
    bool Ask_Yes_No(const QString& text, int icon, bool default_no) override;
    // The window of notices opens and the test goes on, as with the program's window, which does
    // not hold the polls: each notice must be the next message expected (Expect_Message); the
    // window's one icon is checked when it lists one notice.
    void Show_Notices(const QStringList& texts, int icon) override;
    std::unique_ptr<Progress_Window> Open_Progress(const QString& title, const QString& message, int steps,
                                                   int icon, int min_width) override;
    void Open_Machine_Question(int id, const Machine_Question& question) override;
    void Close_Machine_Question(int id) override;

private:
    struct Step {
        bool question;
        QString text;
        int icon;
        bool answer;
        bool prefix = false;
        bool stays_open = false;
        QStringList choices;
    };
    struct Open_Question {
        int id;
        QString text;
    };
    QList<Open_Question> open_questions_;
    std::deque<Step> script_;
    QStringList log_;
    int progress_steps_ = 0;
    QList<int> progress_percents_;
    int progress_paints_ = 0;
    QList<QStringList> notice_windows_;

    void Take_Message(const QString& text, int icon, bool check_icon);
};
