/*
 * Checks the queries that tell how a machine's last cycle ended. For panel sterilizers and washers
 * the answer is a running cycle, OK or failed. For a PCD sterilizer only the stored cycle counts,
 * read through the count in register 2050 and the record blocks it covers. A read that fails or a
 * count out of range gives kLast_Result_Unknown, and a query made inside a panel exchange leaves
 * Panel_Link_Busy set. PCD_Record_Last_Result is also driven directly with record vectors, walking
 * the records by their lengths after the 13 header values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/archive/pcd_download.h"
#include "core/links/last_cycle_queries.h"
#include "core/links/link_busy.h"
#include "core/settings/machine_tables.h"
#include "support/links/link_plant.h"
#include "platform/saia_driver.h"
#include "sim/panel_sterilizer_model.h"
#include "sim/pcd_sterilizer_model.h"
#include "sim/washer_model.h"

namespace last_cycle_queries_test {

namespace {

// S1 PCD sterilizer, S2 panel sterilizer, S3 network-attached, W1 washer; each runs its first
// cycle from 10 s to 110 s.
struct Query_Fixture {
    Link_Plant plant{Mixed_Plant_Settings()};
    // The comma expression runs Open_Links while the fixture is built, after plant, which is
    // declared first; ready itself is never read.
    bool ready = (plant.Open_Links(), true);

    // Makes the machine's stored cycle one that failed.
    void Store_Failed_Cycle(const QString& id) {
        Sim_Machine& machine = plant.Machine(id);
        // Each machine model keeps its own cycle type, so the stored cycle is copied, marked
        // failed and stored back through whichever cast succeeds; an id of any other kind, such as
        // S3, is left as it is.
        if (auto* pcd = dynamic_cast<Pcd_Sterilizer_Model*>(&machine)) {
            Sterilizer_Cycle cycle = pcd->Last_Cycle();
            cycle.Ok = false;
            pcd->Store_Cycle(cycle);
        } else if (auto* panel = dynamic_cast<Panel_Sterilizer_Model*>(&machine)) {
            Sterilizer_Cycle cycle = panel->Last_Cycle();
            cycle.Ok = false;
            panel->Store_Cycle(cycle);
        } else if (auto* washer = dynamic_cast<Washer_Model*>(&machine)) {
            Washer_Cycle cycle = washer->Last_Cycle();
            cycle.Ok = false;
            washer->Store_Cycle(cycle);
        }
    }
};

int32_t Ask(const QString& id) {
    if (id == "W1") return Get_Washer_Last_Result(1);
    // A sterilizer id maps to its number: "S2" gives mid(1) "2", so index 2.
    return Get_Sterilizer_Last_Result(static_cast<int16_t>(id.mid(1).toInt()));
}

// A PCD cycle record: 13 header values, then the given trace values.
std::vector<int32_t> Record(std::vector<int32_t> trace) {
    // For example Record({402, 5, 100}) has 16 values, with the trace starting at index 13.
    std::vector<int32_t> values(13, 0);
    values.insert(values.end(), trace.begin(), trace.end());
    return values;
}

}  // namespace

TEST(LastCycleQueries, panel_machines_tell_a_running_cycle_and_how_the_stored_one_ended) {
    for (const char* id : {"S2", "W1"}) {
        Query_Fixture f;
        // The first cycle runs from 10 s to 110 s, so 60 s is mid-cycle and 60 + 51 = 111 s is
        // just past its end.
        f.plant.Step(60);
        EXPECT_EQ(Ask(id), kLast_Result_Running) << id;
        f.plant.Step(51);
        EXPECT_EQ(Ask(id), kLast_Result_Ok) << id;
        f.Store_Failed_Cycle(id);
        EXPECT_EQ(Ask(id), kLast_Result_Failed) << id;
        EXPECT_FALSE(Panel_Link_Busy) << id;
    }
}

TEST(LastCycleQueries, a_panel_read_that_fails_cannot_tell_and_leaves_the_panel_link_free) {
    for (const char* id : {"S2", "W1"}) {
        for (const int call : {1, 2}) {  // the live block, the stored cycle's header
            Query_Fixture f;
            f.plant.Step(111);
            // The fault makes the given numbered call to the machine fail, so the query gets no
            // answer from that read.
            f.plant.Machine(id).Faults().Add_Call_Fault(Call_Fault_Kind::Fail, call);
            EXPECT_EQ(Ask(id), kLast_Result_Unknown) << id << " " << call;
            EXPECT_FALSE(Panel_Link_Busy) << id << " " << call;
        }
    }
}

TEST(LastCycleQueries, a_panel_query_made_inside_a_panel_exchange_leaves_the_link_busy) {
    Query_Fixture f;
    f.plant.Step(111);
    const Panel_Busy_Scope exchange;
    EXPECT_EQ(Ask("S2"), kLast_Result_Ok);
    EXPECT_TRUE(Panel_Link_Busy);
}

TEST(LastCycleQueries, a_pcd_sterilizer_tells_how_its_stored_cycle_ended_and_never_that_one_runs) {
    Query_Fixture f;
    f.plant.Step(60);
    EXPECT_EQ(Ask("S1"), kLast_Result_Unknown);  // running, nothing stored yet: R2050 is 0
    f.plant.Step(51);
    EXPECT_EQ(Ask("S1"), kLast_Result_Ok);
    f.Store_Failed_Cycle("S1");
    EXPECT_EQ(Ask("S1"), kLast_Result_Failed);
}

TEST(LastCycleQueries, a_pcd_count_or_block_that_cannot_be_trusted_cannot_tell) {
    // Each case spoils one step of the PCD query: one of the first two calls, or the count in
    // register 2050 set to -120 or to one past kPCD_Max_Values.
    struct Case {
        const char* what;
        std::function<void(Sim_Machine&)> fault;
    } cases[] = {
        {"count not read", [](Sim_Machine& m) { m.Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1); }},
        {"block not read", [](Sim_Machine& m) { m.Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 2); }},
        {"count below 0", [](Sim_Machine& m) { m.Faults().Add_Corruption({{kPcd_Type_Register, 2050}, -120}); }},
        {"count beyond a record",
         [](Sim_Machine& m) { m.Faults().Add_Corruption({{kPcd_Type_Register, 2050}, kPCD_Max_Values + 1}); }},
    };
    for (const Case& c : cases) {
        Query_Fixture f;
        f.plant.Step(111);
        c.fault(f.plant.Machine("S1"));
        EXPECT_EQ(Ask("S1"), kLast_Result_Unknown) << c.what;
        EXPECT_EQ(Ask("S1"), kLast_Result_Ok) << c.what;  // the fault was for one call only
    }
}

TEST(LastCycleQueries, a_pcd_record_spread_over_three_blocks_is_read_whole) {
    Query_Fixture f;
    // 13 header values, 182 samples and the 5-value end record make 200 values, so the end record
    // starts at 13 + 182 = 195 and must be reached across three blocks.
    std::vector<int32_t> trace(182, 13410305 * 100 + 1);  // samples up to value 194
    trace.insert(trace.end(), {1503 * 100 + 2, 93000 * 100, 100, 42, 42});  // end record at 195
    auto& pcd = dynamic_cast<Pcd_Sterilizer_Model&>(f.plant.Machine("S1"));
    pcd.Set_Cycle_Store(Record(trace));
    ASSERT_EQ(pcd.Cycle_Store().size(), 200u);
    EXPECT_EQ(Ask("S1"), kLast_Result_Failed);
}

TEST(LastCycleQueries, other_sterilizer_kinds_and_indexes_outside_the_tables_cannot_tell) {
    Query_Fixture f;
    f.plant.Step(111);
    // S3 is the network-attached sterilizer, a kind this query does not answer for.
    f.plant.Machine("S3").Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 0);
    EXPECT_EQ(Ask("S3"), kLast_Result_Unknown);
    // The mixed plant has sterilizers 1 to 3 and washer 1 only, so 0, 4, 2 and -1 fall outside the
    // tables.
    EXPECT_EQ(Get_Sterilizer_Last_Result(0), kLast_Result_Unknown);
    EXPECT_EQ(Get_Sterilizer_Last_Result(4), kLast_Result_Unknown);
    EXPECT_EQ(Get_Washer_Last_Result(2), kLast_Result_Unknown);
    EXPECT_EQ(Get_Washer_Last_Result(-1), kLast_Result_Unknown);
}

TEST(LastCycleQueries, the_pcd_result_is_the_first_end_record_found_walking_the_records_by_their_lengths) {
    struct Case {
        const char* what;
        std::vector<int32_t> values;
        int32_t result;
    } cases[] = {
        {"end record at 13, failed", Record({402, 5, 100}), kLast_Result_Failed},
        {"end record at 13, OK", Record({402, 5, 99}), kLast_Result_Ok},
        {"a result that is neither", Record({402, 5, 250}), kLast_Result_Unknown},
        {"no end record", Record({101, 101, 12345612, 101}), kLast_Result_Unknown},
        {"no trace at all", Record({}), kLast_Result_Unknown},
        {"an end record cut short", Record({101, 402, 5}), kLast_Result_Unknown},
        {"a text value that looks like an end record", Record({105, 202, 0, 100, 0, 302, 7, 0}), kLast_Result_Ok},
        {"the second value of a type 6 record", Record({106, 12302, 100, 402, 7, 100}), kLast_Result_Failed},
        {"the second value of a type 7 record", Record({107, 2, 0, 402, 7, 0}), kLast_Result_Ok},
        {"the first end record decides", Record({202, 302, 0, 402, 7, 100}), kLast_Result_Ok},
        {"negative values are one-value records", Record({-98, -2, 402, 0, 100}), kLast_Result_Failed},
        {"a marker among the header values", {0, 0, 2, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0}, kLast_Result_Unknown},
    };
    // Each case is fed straight to PCD_Record_Last_Result with no link involved; in the last case
    // there is no trace, so values that could read as an end record sit inside the header and are
    // skipped.
    for (const Case& c : cases) EXPECT_EQ(PCD_Record_Last_Result(c.values), c.result) << c.what;
}

}  // namespace last_cycle_queries_test
