/*
 * Tests Cycle_Question, which appends a machine line and a cycle line from the innermost live
 * Asking_About_Cycle, and Ask_About_Cycle, which puts that extended question through the installed
 * prompts. Asking_About_Cycle objects nest by scope: each one is current while it lives, and
 * destroying it brings back the outer one.
 */
#include <gtest/gtest.h>

#include "core/common/cycle_question.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "support/scripted_prompts.h"
#include "support/temp_app_dir.h"

namespace cycle_question_test {

// Several machines finishing together ask alike: each question says whose cycle it is about, the
// innermost hand-over's while several are open, and nothing outside one.
TEST(Cycle_Question, names_the_machine_and_the_work_order_or_number_of_the_cycle_asked_about) {
    Temp_App_Dir dir;
    Language = 1;
    const QString question = QStringLiteral("Save data: disk full\r\nTry again?");
    EXPECT_EQ(Cycle_Question(question), question);
    {
        const Asking_About_Cycle panel(QStringLiteral("Autoclave 3"), Work_Order_Line(QStringLiteral("K123")));
        // The added lines are joined with CR LF, like the question's own lines.
        EXPECT_EQ(Cycle_Question(question), question + "\r\nMachine: Autoclave 3\r\nWork Order Code: K123");
        {
            const Asking_About_Cycle network(QStringLiteral("Autoclave 5"), Cycle_Number_Line(17));
            EXPECT_EQ(Cycle_Question(question), question + "\r\nMachine: Autoclave 5\r\nCycle: 17");
        }
        EXPECT_EQ(Cycle_Question(question), question + "\r\nMachine: Autoclave 3\r\nWork Order Code: K123");

        // The script expects exactly this text with the critical icon and answers Yes. Done then
        // confirms that the expected question was asked.
        Scripted_Prompts operator_script;
        operator_script.Expect_Question(question + "\r\nMachine: Autoclave 3\r\nWork Order Code: K123", true,
                                        Icon_Critical);
        EXPECT_TRUE(Ask_About_Cycle(question, Icon_Critical));
        EXPECT_TRUE(operator_script.Done());
    }
    EXPECT_EQ(Cycle_Question(question), question);
}

}  // namespace cycle_question_test
