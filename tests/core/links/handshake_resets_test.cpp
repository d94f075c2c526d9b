/*
 * Checks the handshake resets that write zero back to a machine's flag or word, against a
 * simulated plant. Each reset returns 0 when the machine took the write and 1 when it did not. A
 * reset made inside a panel poll must not clear the panel link's busy flag. A reset the panel
 * refuses is retried by the next poll without a second operator message.
 */
#include <gtest/gtest.h>

#include "core/links/handshake_resets.h"
#include "core/links/link_busy.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/settings/machine_tables.h"
#include "support/links/handshake_support.h"

namespace handshake_resets_test {

TEST(HandshakeResets, each_reset_writes_zero_to_its_machine_and_says_whether_the_machine_took_it) {
    Link_Plant plant(Mixed_Plant_Settings());  // S1 PCD, S2 panel sterilizer, W1 washer
    plant.Open_Links();
    plant.Poke("S1", "F903", 1);
    plant.Poke("S2", "0:953", 1);
    plant.Poke("S2", "2:32", 1);
    plant.Poke("W1", "0:951", 1);
    // The word resets take the word number, the machine number and a prefix:
    // Reset_Hakko_Sterilizer_Word(32, 2, 2) clears "2:32" on S2, while (953, 2, 0) clears "0:953".
    EXPECT_EQ(Reset_PCD_Flag(903, 1), 0);
    EXPECT_EQ(Reset_Hakko_Sterilizer_Word(953, 2, 0), 0);
    EXPECT_EQ(Reset_Hakko_Sterilizer_Word(32, 2, 2), 0);
    EXPECT_EQ(Reset_Hakko_Washer_Word(951, 1, 0), 0);
    EXPECT_EQ(Peek(plant, "S1", "F903"), 0);
    EXPECT_EQ(Peek(plant, "S2", "0:953"), 0);
    EXPECT_EQ(Peek(plant, "S2", "2:32"), 0);
    EXPECT_EQ(Peek(plant, "W1", "0:951"), 0);
    EXPECT_FALSE(Panel_Link_Busy);

    // From here every machine refuses writes, so each reset returns 1 and S1's flag keeps the 1
    // poked just before.
    for (const char* id : {"S1", "S2", "W1"}) plant.Machine(id).Faults().Refuse_Writes();
    plant.Poke("S1", "F903", 1);
    EXPECT_EQ(Reset_PCD_Flag(903, 1), 1);
    EXPECT_EQ(Reset_Hakko_Sterilizer_Word(953, 2, 0), 1);
    EXPECT_EQ(Reset_Hakko_Washer_Word(951, 1, 0), 1);
    EXPECT_EQ(Peek(plant, "S1", "F903"), 1);
    // A machine of another kind, or outside its table, is not written.
    EXPECT_EQ(Reset_PCD_Flag(903, 2), 1);
    EXPECT_EQ(Reset_Hakko_Sterilizer_Word(953, 1, 0), 1);
    EXPECT_EQ(Reset_Hakko_Washer_Word(951, 2, 0), 1);
}

TEST(HandshakeResets, a_word_reset_inside_a_panel_poll_leaves_the_panel_link_busy_after_it) {
    Link_Plant plant(Mixed_Plant_Settings());
    plant.Open_Links();
    const Panel_Busy_Scope poll;
    Reset_Hakko_Sterilizer_Word(951, 2, 0);
    EXPECT_TRUE(Panel_Link_Busy);
}

TEST(HandshakeResets, an_event_whose_reset_the_panel_refuses_comes_back_at_the_next_poll_and_is_reset_again_untold) {
    Link_Plant plant({"[Machines Configuration]", "COM1,9600", "Panel One,2,127.0.0.21,1,F002,STANDARD"});
    plant.Open_Links();
    Scripted_Prompts script;
    plant.Step(10);
    Set_Panel_Code(plant, "S1", "K123");
    plant.Machine("S1").Faults().Refuse_Writes();
    script.Expect_Message(Work_Order_Notice(343, "K123", "Panel One"), Icon_Information);
    // Both polls meet the refused reset, but the notice is scripted only once, and Done at the end
    // checks that it was shown.
    Poll_Hakko_Sterilizer(1);
    Poll_Hakko_Sterilizer(1);
    EXPECT_EQ(Peek(plant, "S1", "0:951"), 1);
    plant.Machine("S1").Faults().Clear();
    Poll_Hakko_Sterilizer(1);
    EXPECT_EQ(Peek(plant, "S1", "0:951"), 0);
    EXPECT_TRUE(script.Done());
}

}  // namespace handshake_resets_test
