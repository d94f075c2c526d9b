/*
 * Tests the machine question store. Ask_Machine_Question opens a question per machine and topic
 * through the installed Prompts, but not while one is still open or answered and untaken. A choice
 * comes from the prompts or from Answer_Machine_Question. Take_Machine_Answer hands it out once,
 * Drop_Machine_Question discards the question, and End_Machine_Questions marks open ones
 * kNot_Answered. Each step is logged to QUENVAR.LOG. Prompts that only offer a modal Yes/No box
 * answer at once.
 */
#include <gtest/gtest.h>

#include "core/common/machine_questions.h"
#include "core/common/text_file.h"
#include "core/settings/settings.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace machine_questions_test {

namespace {

// Uses the exclamation icon and Yes/No choices unless other choices are given.
Machine_Question Question(const QString& machine, const QString& topic, const QString& text,
                          const QStringList& choices = Yes_No_Choices()) {
    return {machine, topic, text, choices, Icon_Exclamation, 0};
}

// Joins the log's lines with newlines so the tests can search the whole text.
QString Log(const Temp_App_Dir& dir) {
    QStringList lines;
    QString error;
    Read_Text_Lines(dir.Path("QUENVAR.LOG"), lines, error);
    return lines.join(u'\n');
}

// A person in front of the modal question box of old: answers each Yes/No question in turn.
class Modal_Person final : public Prompts {
public:
    // Installs itself as the global prompts for its lifetime and removes itself on destruction, so
    // it must outlive the questions it answers.
    explicit Modal_Person(QList<bool> answers) : answers_(std::move(answers)) { Set_Prompts(this); }
    ~Modal_Person() override { Set_Prompts(nullptr); }
    void Show_Message(const QString&, int) override {}
    bool Ask_Yes_No(const QString& text, int, bool) override {
        asked << text;
        // Answers are used in order; once they run out, every further question gets No.
        return answers_.isEmpty() ? false : answers_.takeFirst();
    }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return nullptr;
    }
    QStringList asked;

private:
    QList<bool> answers_;
};

}  // namespace

TEST(MachineQuestions, asked_once_answered_later_and_the_answer_taken_once) {
    Temp_App_Dir dir;
    Debug = false;
    Scripted_Prompts script;
    script.Expect_Machine_Question("A: wait for the report of cycle 10?", Icon_Exclamation, Yes_No_Choices());
    // The first ask opens the question; asking again while it is open opens nothing and returns
    // false.
    EXPECT_TRUE(Ask_Machine_Question(Question("A", "report 10", "A: wait for the report of cycle 10?")));
    EXPECT_FALSE(Ask_Machine_Question(Question("A", "report 10", "A: wait for the report of cycle 10?")));
    EXPECT_TRUE(Machine_Question_Open("A"));
    EXPECT_FALSE(Machine_Question_Open("B"));
    EXPECT_FALSE(Take_Machine_Answer("A", "report 10"));  // open: nothing to take yet

    script.Answer_Open_Question("A: wait for the report of cycle 10?", 1);
    EXPECT_FALSE(Machine_Question_Open("A"));
    // Answered and not yet taken: still not asked again.
    EXPECT_FALSE(Ask_Machine_Question(Question("A", "report 10", "A: wait for the report of cycle 10?")));
    // The answer is taken only once, and it carries the choice together with the question text.
    const auto answer = Take_Machine_Answer("A", "report 10");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Choice, 1);
    EXPECT_EQ(answer->Text, "A: wait for the report of cycle 10?");
    EXPECT_FALSE(Take_Machine_Answer("A", "report 10"));
    // Written to QUENVAR.LOG whatever Debug says: the question and its answer.
    const QString log = Log(dir);
    EXPECT_TRUE(log.contains("Asked, its machine waits for the answer while the others go on being polled: A: wait "
                             "for the report of cycle 10?"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Answered '" + Yes_No_Choices()[1] + "', taken at its machine's next poll: A: wait"))
        << log.toStdString();
    EXPECT_TRUE(script.Done());
}

TEST(MachineQuestions, a_question_dropped_closes_its_window_and_its_answer_is_never_taken) {
    Temp_App_Dir dir;
    Scripted_Prompts script;
    script.Expect_Machine_Question("A?").Expect_Machine_Question("B?");
    ASSERT_TRUE(Ask_Machine_Question(Question("A", "t", "A?")));
    ASSERT_TRUE(Ask_Machine_Question(Question("B", "t", "B?")));
    // Dropping A closes its window in the script, which leaves only B open.
    Drop_Machine_Question("A", "t");
    EXPECT_EQ(script.Open_Questions(), QStringList{"B?"});
    EXPECT_FALSE(Take_Machine_Answer("A", "t"));
    // An answer given and then dropped is gone too.
    script.Answer_Open_Question("B?", 0);
    Drop_Machine_Question("B", "t");
    EXPECT_FALSE(Take_Machine_Answer("B", "t"));
    // An answer that names no choice changes nothing.
    script.Expect_Machine_Question("C?");
    ASSERT_TRUE(Ask_Machine_Question(Question("C", "t", "C?")));
    // Neither call answers: choice 2 is past the last of the two Yes/No choices, and -1 is before
    // the first.
    Answer_Machine_Question(3, 2);
    Answer_Machine_Question(3, -1);
    EXPECT_TRUE(Machine_Question_Open("C"));
    EXPECT_TRUE(script.Done());
}

TEST(MachineQuestions, the_end_of_the_program_leaves_every_open_question_unanswered) {
    Temp_App_Dir dir;
    Scripted_Prompts script;
    script.Expect_Machine_Question("A?").Expect_Machine_Question("B?");
    ASSERT_TRUE(Ask_Machine_Question(Question("A", "t", "A?")));
    ASSERT_TRUE(Ask_Machine_Question(Question("B", "t", "B?")));
    script.Answer_Open_Question("B?", 0);
    // A, still open, becomes kNot_Answered and is logged; B keeps the choice it was given and is
    // not logged.
    End_Machine_Questions();
    EXPECT_TRUE(script.Open_Questions().isEmpty());
    EXPECT_EQ(Take_Machine_Answer("A", "t")->Choice, kNot_Answered);
    EXPECT_EQ(Take_Machine_Answer("B", "t")->Choice, 0);  // answered before the end: kept as given
    EXPECT_TRUE(Log(dir).contains("Not answered, the run ends; nothing is done on it: A?"));
    EXPECT_FALSE(Log(dir).contains("nothing is done on it: B?"));
}

TEST(MachineQuestions, nothing_is_asked_while_prompts_are_quiet) {
    Temp_App_Dir dir;
    Scripted_Prompts script;  // any question would fail the test
    {
        // While quiet, asking returns false and stores nothing, so after the scope A has no
        // question and no answer.
        const Quiet_Prompts quiet;
        EXPECT_FALSE(Ask_Machine_Question(Question("A", "t", "A?")));
    }
    EXPECT_FALSE(Machine_Question_Open("A"));
    EXPECT_FALSE(Take_Machine_Answer("A", "t"));
}

// With more than two choices, each choice is put in turn as a Yes/No question. Yes takes that
// choice; No moves on to the next. The last choice is taken without being asked: three choices
// with two Noes give choice 2 after two questions. With Yes/No choices a single question gives 0
// for Yes and 1 for No.
TEST(MachineQuestions, a_window_that_only_asks_in_the_modal_box_answers_at_once_by_the_index_of_the_choice) {
    struct Case {
        QStringList choices;
        QList<bool> answers;
        int choice;
        int asked;
    };
    const QStringList three{"Store it", "Wait on", "Give it up"};
    const Case cases[] = {
        {Yes_No_Choices(), {true}, 0, 1},          {Yes_No_Choices(), {false}, 1, 1},
        {three, {true}, 0, 1},                     {three, {false, true}, 1, 2},
        {three, {false, false}, 2, 2},
    };
    for (const Case& c : cases) {
        Temp_App_Dir dir;
        Modal_Person person(c.answers);
        ASSERT_TRUE(Ask_Machine_Question(Question("A", "t", "A?", c.choices)));
        const auto answer = Take_Machine_Answer("A", "t");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->Choice, c.choice) << c.choices.join(',').toStdString();
        EXPECT_EQ(person.asked.size(), c.asked);
        // The first question put ends with the first choice followed by a question mark.
        if (c.choices.size() > 2) EXPECT_TRUE(person.asked[0].endsWith("Store it?")) << person.asked[0].toStdString();
    }
}

}  // namespace machine_questions_test
