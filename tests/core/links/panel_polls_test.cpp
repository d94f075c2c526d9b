/*
 * These tests check how polling a panel sterilizer and a washer fills the shared `Sterilizers[1]`
 * and `Washers[1]` records from a simulated plant. Each test builds a `Link_Plant` from
 * `Panel_Plant`, opens its links and pokes words into area 0 of machine "S1" or "W1". It then
 * calls `Poll_Hakko_Sterilizer`, `Poll_Hakko_Washer` or `Read_Hakko_Sterilizer` and checks the
 * scaled fields, the family lamp and the names `Take_Polled` returns. Call faults make a chosen
 * link call fail, drop or answer late, so the tests can check what a failed poll keeps and what it
 * repaints. `Panel_Link_Busy` must be set during a poll and clear after it.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "core/links/link_busy.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/links/washer_poll.h"
#include "core/settings/machine_tables.h"
#include "support/links/link_plant.h"

namespace panel_polls_test {

namespace {

// Times are checked as fractions of a day, so a count of seconds is divided by this: 930 s is 930
// / 86400.
constexpr double kDay = 86400.0;

// The fourth field of the sterilizer line is its handshake setting, and the washer line ends with
// its temperature factor. With the default 0.1, a raw 853 reads as 85.3.
QStringList Panel_Plant(int sterilizer_handshake = 1, const QString& factor = "0.1") {
    return {"[Machines Configuration]",
            "COM1,9600",
            QStringLiteral("Panel One,2,127.0.0.21,%1,F002,STANDARD").arg(sterilizer_handshake),
            "[Washing Machines Configuration]",
            "Washer One,1,127.0.0.31,1,W001,STANDARD," + factor};
}

// Live word `offset` of a panel (word 1800 + offset of area 0).
void Poke_Live(Link_Plant& plant, const QString& id, int offset, int32_t value) {
    // An address is "area:word", so offset 0 is "0:1800" and offset 42 is "0:1842".
    plant.Poke(id, QStringLiteral("0:%1").arg(1800 + offset), value);
}

// Two characters a word, low byte first, from `offset`.
void Poke_Live_Text(Link_Plant& plant, const QString& id, int offset, int words, const QByteArray& text) {
    // Each word takes byte 2w as its low byte and 2w+1 as its high byte, and words past the end of
    // the text are zero. For example, "Anna" over 6 words gives 'A' | 'n' << 8, then 'n' | 'a' <<
    // 8, then four zero words.
    for (int w = 0; w < words; ++w) {
        const auto low = 2 * w < text.size() ? static_cast<uint8_t>(text[2 * w]) : 0;
        const auto high = 2 * w + 1 < text.size() ? static_cast<uint8_t>(text[2 * w + 1]) : 0;
        // The cast to int16_t keeps the 16-bit pattern, so a high byte above 127 gives a negative
        // word.
        Poke_Live(plant, id, offset + w, static_cast<int16_t>(low | (high << 8)));
    }
}

}  // namespace

// Temperatures are tenths (1350 → 135.0) and pressures are hundredths (210 → 2.1, 198 → 1.98).
// Times are read as minutes and seconds: 1530 is 15:30, or 930 s, and 959 is 9:59, or 599 s. The
// operator is the name at offset 18 followed by the surname at offset 12.
TEST(PanelSterilizerPoll, the_live_block_fills_the_record_and_the_lamp) {
    Link_Plant plant(Panel_Plant());
    plant.Open_Links();
    const std::pair<int, int32_t> words[] = {{0, 2},     {6, 1},     {30, 3},    {32, 4},    {33, 1350},
                                             {34, 1340}, {35, 210},  {36, 1530}, {37, 1345}, {38, 1210},
                                             {39, 205},  {40, 1205}, {41, 198},  {42, 959}};
    for (const auto& [offset, value] : words)
        Poke_Live(plant, "S1", offset, value);
    Poke_Live_Text(plant, "S1", 12, 6, "Rossi");
    Poke_Live_Text(plant, "S1", 18, 6, "Anna");
    Poke_Live_Text(plant, "S1", 24, 6, QByteArray("AB 12\0\0", 7));
    // Preset to 9 so the check shows the poll writes 0 over it.
    Sterilizers[1].Alarm_State_2 = 9;

    Poll_Hakko_Sterilizer(1);
    const Sterilizer_Record& s = Sterilizers[1];
    EXPECT_EQ(s.Hakko_Status, 1);
    EXPECT_EQ(s.Alarm_State, 1);
    EXPECT_EQ(s.Alarm_State_2, 0);
    EXPECT_EQ(s.Status_Code, 1);
    EXPECT_EQ(s.Program_Number, 3);
    EXPECT_EQ(s.Step_Code, 4);
    EXPECT_FLOAT_EQ(s.Jacket_Temp_Set, 135.0f);
    EXPECT_FLOAT_EQ(s.Chamber_Temp_Set, 134.0f);
    EXPECT_FLOAT_EQ(s.Chamber_Pressure_Set, 2.1f);
    EXPECT_DOUBLE_EQ(s.Max_Time, 930 / kDay);  // 00:15:30
    EXPECT_FLOAT_EQ(s.Jacket_Temp, 134.5f);
    EXPECT_FLOAT_EQ(s.Chamber_Temp, 121.0f);
    EXPECT_FLOAT_EQ(s.Chamber_Pressure, 2.05f);
    EXPECT_FLOAT_EQ(s.Chamber_Temp_Recorder, 120.5f);
    EXPECT_FLOAT_EQ(s.Chamber_Pressure_Recorder, 1.98f);
    EXPECT_DOUBLE_EQ(s.Remaining_Time, 599 / kDay);  // 9 min 59 s
    EXPECT_EQ(s.Operator, "Anna Rossi");
    // The spaces and the trailing zero bytes of "AB 12" do not reach the stored code.
    EXPECT_EQ(s.Codice_Commessa, "AB12");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Text, "Panel One");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Yellow);
    EXPECT_EQ(plant.window.Take_Polled(), QStringList{"S1"});
}

// The cases run in order on one plant, so each poke leaves the earlier words in place. Alarm word
// 1 maps to state 2, while 5 and -1 map to 0. A negative program word gives program 0. The sign of
// -1530 covers the whole 15:30. 32767 is split as 327 min and 67 s, and those seconds are not
// carried into minutes.
TEST(PanelSterilizerPoll, alarm_words_program_words_and_signed_times_convert_as_the_panel_means_them) {
    struct Case {
        int offset;
        int32_t value;
        std::function<bool(const Sterilizer_Record&)> check;
    } cases[] = {
        {0, 1, [](const Sterilizer_Record& s) { return s.Alarm_State == 2; }},
        {0, 5, [](const Sterilizer_Record& s) { return s.Alarm_State == 0; }},
        {0, -1, [](const Sterilizer_Record& s) { return s.Alarm_State == 0; }},
        {30, 0, [](const Sterilizer_Record& s) { return s.Program_Number == 0; }},
        {30, -5, [](const Sterilizer_Record& s) { return s.Program_Number == 0; }},
        {36, -1530, [](const Sterilizer_Record& s) { return s.Max_Time == -930 / kDay; }},
        {42, 32767, [](const Sterilizer_Record& s) { return s.Remaining_Time == (327 * 60 + 67) / kDay; }},
        {39, -5, [](const Sterilizer_Record& s) { return s.Chamber_Pressure == -0.05f; }},
    };
    Link_Plant plant(Panel_Plant());
    plant.Open_Links();
    for (const Case& c : cases) {
        Poke_Live(plant, "S1", c.offset, c.value);
        Poll_Hakko_Sterilizer(1);
        EXPECT_TRUE(c.check(Sterilizers[1])) << c.offset << " = " << c.value;
    }
}

// These are raw words 950 to 954, not live offsets. Only the words holding exactly 1 raise their
// event; the 2 and the -1 raise nothing.
TEST(PanelSterilizerPoll, only_a_handshake_word_of_exactly_1_is_an_event) {
    Link_Plant plant(Panel_Plant());
    plant.Open_Links();
    const std::pair<int, int32_t> words[] = {{950, 1}, {951, 1}, {952, 2}, {953, -1}, {954, 1}};
    for (const auto& [word, value] : words)
        plant.Poke("S1", QStringLiteral("0:%1").arg(word), value);
    const Panel_Live_Read read = Read_Hakko_Sterilizer(1);
    EXPECT_TRUE(read.Events.Accepted);
    EXPECT_FALSE(read.Events.Finished_Ok);
    EXPECT_FALSE(read.Events.Finished_Failed);
    EXPECT_TRUE(read.Events.Refused);
    EXPECT_TRUE(read.Live_Read);
}

// With the handshake off, no handshake words are read, so the failing first call is the live block
// read. Word 951 = 1 then counts for nothing, and the second read gets the live block.
TEST(PanelSterilizerPoll, with_the_handshake_off_the_live_block_is_the_first_read_and_no_event_counts) {
    Link_Plant plant(Panel_Plant(0));
    plant.Open_Links();
    plant.Poke("S1", "0:951", 1);
    Poke_Live(plant, "S1", 38, 1210);
    plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1);
    Panel_Live_Read read = Read_Hakko_Sterilizer(1);
    EXPECT_FALSE(read.Events.Accepted);
    EXPECT_FALSE(read.Live_Read);
    read = Read_Hakko_Sterilizer(1);
    EXPECT_FALSE(read.Events.Accepted);
    EXPECT_TRUE(read.Live_Read);
    EXPECT_FLOAT_EQ(Sterilizers[1].Chamber_Temp, 121.0f);
}

TEST(PanelSterilizerPoll, a_failed_live_read_paints_the_lamp_red_keeps_the_fields_and_still_repaints_the_views) {
    Link_Plant plant(Panel_Plant());
    plant.Open_Links();
    Poke_Live(plant, "S1", 38, 1210);
    Poke_Live_Text(plant, "S1", 24, 6, "K123");
    Poll_Hakko_Sterilizer(1);
    // Draining the polled list here means the later check sees only the second poll.
    plant.window.Take_Polled();

    Poke_Live(plant, "S1", 38, 900);
    // Call 2 is the live block read here, because the handshake words come first.
    plant.Machine("S1").Faults().Add_Call_Fault(Call_Fault_Kind::Drop, 2);  // after the handshake words
    Poll_Hakko_Sterilizer(1);
    // A failed read clears only the status. The values from the first poll stay, the lamp keeps
    // the name but turns red, and the machine is still reported as polled.
    EXPECT_EQ(Sterilizers[1].Hakko_Status, 0);
    EXPECT_FLOAT_EQ(Sterilizers[1].Chamber_Temp, 121.0f);
    EXPECT_EQ(Sterilizers[1].Codice_Commessa, "K123");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Text, "Panel One");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Sterilizers).Picture, Lamp_Picture::Red);
    EXPECT_EQ(plant.window.Take_Polled(), QStringList{"S1"});
    EXPECT_FALSE(Panel_Link_Busy);
}

// Each poll raises one notice while both busy flags are set. The flags must be clear afterwards,
// even when every washer call fails.
TEST(PanelPolls, the_panel_link_is_busy_for_the_whole_poll_and_free_after_it) {
    Link_Plant plant(Panel_Plant());
    plant.Open_Links();
    int notices = 0;
    plant.window.on_notice = [&notices](Machine_Family, int) {
        ++notices;
        EXPECT_TRUE(Panel_Link_Busy);
        EXPECT_TRUE(Link_Exchange_Busy());
    };
    Poll_Hakko_Sterilizer(1);
    EXPECT_FALSE(Panel_Link_Busy);
    plant.Machine("W1").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 0);  // every call fails
    Poll_Hakko_Washer(1);
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(Panel_Link_Busy);
    EXPECT_FALSE(Link_Exchange_Busy());
}

// Washer temperatures are multiplied by the configured factor (900 × 0.1 = 90.0). The times at
// offsets 33 and 34 are plain seconds, unlike the sterilizer's minutes and seconds. Step word 23
// becomes `Step_Number` 24. Pressures, conductivity and A0 are taken unscaled.
TEST(WasherPoll, the_live_block_fills_the_record_with_the_washers_temperature_factor) {
    Link_Plant plant(Panel_Plant());
    plant.Open_Links();
    const std::pair<int, int32_t> words[] = {{0, 0},    {5, 2},    {6, 1},    {30, 4},   {31, 23},  {33, 930},
                                             {34, 125}, {35, 900}, {36, 1100}, {37, 950}, {38, 853}, {39, 400},
                                             {40, 951}, {41, 850}, {42, 1250}, {43, 830}, {44, 180}, {45, 1200},
                                             {46, 1180}};
    for (const auto& [offset, value] : words)
        Poke_Live(plant, "W1", offset, value);
    Poke_Live_Text(plant, "W1", 12, 6, "Bianchi");
    Poke_Live_Text(plant, "W1", 18, 6, "Luca");
    Poke_Live_Text(plant, "W1", 24, 6, "W0100042");

    Poll_Hakko_Washer(1);
    const Washer_Record& w = Washers[1];
    EXPECT_EQ(w.Hakko_Status, 1);
    EXPECT_EQ(w.Alarm_State, 0);
    EXPECT_EQ(w.Cycle_Mode, 2);
    EXPECT_EQ(w.Status_Code, 1);
    EXPECT_EQ(w.Program_Number, 4);
    EXPECT_EQ(w.Step_Number, 24);
    EXPECT_DOUBLE_EQ(w.Max_Time, 930 / kDay);  // 00:15:30
    EXPECT_DOUBLE_EQ(w.Remaining_Time, 125 / kDay);
    EXPECT_FLOAT_EQ(w.Tank_Temp_Set, 90.0f);
    EXPECT_FLOAT_EQ(w.Drying_Temp_Set, 110.0f);
    EXPECT_FLOAT_EQ(w.Boiler_Temp_Set, 95.0f);
    EXPECT_FLOAT_EQ(w.Tank_Temp, 85.3f);
    EXPECT_FLOAT_EQ(w.Drying_Temp, 40.0f);
    EXPECT_FLOAT_EQ(w.Boiler_Temp, 95.1f);
    EXPECT_FLOAT_EQ(w.Tank_Temp_Recorder, 85.0f);
    EXPECT_EQ(w.Impeller_Pressure, 1250.0f);  // pressures and conductivity as the panel gives them
    EXPECT_EQ(w.Basket_Pressure, 830.0f);
    EXPECT_EQ(w.Conductivity, 180.0f);
    EXPECT_EQ(w.A0_Control, 1200);
    EXPECT_EQ(w.A0_Recorder, 1180);
    EXPECT_EQ(w.Operator, "Luca Bianchi");
    EXPECT_EQ(w.Codice_Commessa, "W0100042");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Washers).Text, "Washer One");
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Washers).Picture, Lamp_Picture::Green);
    EXPECT_EQ(plant.window.Take_Polled(), QStringList{"L1"});
}

// A0 reads 0 for cycle modes 16 and 1 but keeps its words for mode 3. The program number is held
// within 0 to 255 (300 → 255, -3 → 0). The step number is the word plus one, held within the same
// range: 254 → 255 and -1 → 0. The last alarm poke (2 → state 1) is still in place when the lamp
// is checked.
TEST(WasherPoll, a0_values_mean_nothing_at_rest_and_byte_fields_keep_the_nearest_value_they_hold) {
    struct Case {
        int offset;
        int32_t value;
        std::function<bool(const Washer_Record&)> check;
    } cases[] = {
        {5, 16, [](const Washer_Record& w) { return w.A0_Control == 0 && w.A0_Recorder == 0; }},
        {5, 1, [](const Washer_Record& w) { return w.A0_Control == 0 && w.A0_Recorder == 0; }},
        {5, 3, [](const Washer_Record& w) { return w.A0_Control == 1200 && w.A0_Recorder == 1180; }},
        {0, 2, [](const Washer_Record& w) { return w.Alarm_State == 1; }},
        {30, 300, [](const Washer_Record& w) { return w.Program_Number == 255; }},
        {30, -3, [](const Washer_Record& w) { return w.Program_Number == 0; }},
        {31, 300, [](const Washer_Record& w) { return w.Step_Number == 255; }},
        {31, 254, [](const Washer_Record& w) { return w.Step_Number == 255; }},
        {31, -1, [](const Washer_Record& w) { return w.Step_Number == 0; }},
        {31, -5, [](const Washer_Record& w) { return w.Step_Number == 0; }},
    };
    Link_Plant plant(Panel_Plant());
    plant.Open_Links();
    Poke_Live(plant, "W1", 45, 1200);
    Poke_Live(plant, "W1", 46, 1180);
    for (const Case& c : cases) {
        Poke_Live(plant, "W1", c.offset, c.value);
        Poll_Hakko_Washer(1);
        EXPECT_TRUE(c.check(Washers[1])) << c.offset << " = " << c.value;
    }
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Washers).Picture, Lamp_Picture::Yellow);
}

// 853 × 1E300 is beyond float, so the field holds `FLT_MAX`; the -2 word gives `-FLT_MAX`.
TEST(WasherPoll, a_temperature_factor_beyond_single_precision_gives_the_largest_value_not_infinity) {
    Link_Plant plant(Panel_Plant(1, "1E300"));
    plant.Open_Links();
    Poke_Live(plant, "W1", 38, 853);
    Poke_Live(plant, "W1", 39, -2);
    Poll_Hakko_Washer(1);
    EXPECT_EQ(Washers[1].Tank_Temp, FLT_MAX);
    EXPECT_EQ(Washers[1].Drying_Temp, -FLT_MAX);
}

TEST(WasherPoll, a_failed_live_read_keeps_the_fields_and_paints_the_washer_lamp_red) {
    Link_Plant plant(Panel_Plant());
    plant.Open_Links();
    Poke_Live(plant, "W1", 38, 853);
    Poll_Hakko_Washer(1);
    Poke_Live(plant, "W1", 38, 100);
    // An answer that comes late on call 2, the live block, counts as a failed read.
    plant.Machine("W1").Faults().Add_Call_Fault(Call_Fault_Kind::Late, 2);
    Poll_Hakko_Washer(1);
    EXPECT_EQ(Washers[1].Hakko_Status, 0);
    EXPECT_FLOAT_EQ(Washers[1].Tank_Temp, 85.3f);
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Washers).Picture, Lamp_Picture::Red);
    EXPECT_EQ(plant.window.Lamp_Of(Machine_Family::Washers).Text, "Washer One");
    // The list is not drained between the two polls, so the washer's name appears once per poll.
    EXPECT_EQ(plant.window.Take_Polled(), (QStringList{"L1", "L1"}));
}

}  // namespace panel_polls_test
