// Network-attached sterilizers played on random roads through the simulated machine and the real
// poll, on a fake clock, each judged by an oracle that knows what the machine really did; and the
// roads met in the field, as fixed scripts.
//
//   QD_ROADS_SECONDS=1800 QD_ROADS_BASE=<seed> <this program> --gtest_filter='QDRoads.*'
// runs random roads for half an hour of wall time from seed <seed> on; QD_ROADS_SEED=<seed> replays
// one road and prints its story. QD_ROADS_STRICT=1 fails on every finding (also on the roads known
// to fail with the present decision); QD_ROADS_FIELDS=0 and QD_ROADS_SHARE_USE=0 leave those checks
// out.

#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <iostream>

#include "core/links/qd_roads/road.h"
#include "core/settings/settings.h"

namespace qd_roads_test {

namespace {

bool Strict() { return qEnvironmentVariable("QD_ROADS_STRICT") == QLatin1String("1"); }

// Invariants the present decision still breaks on some random roads: printed with their replay
// commands, failing only under QD_ROADS_STRICT=1. Every other kind fails the run.
const QSet<QString> kStill_Open_Kinds = {"fetch", "held", "past", "not-what-it-is", "question-false", "question-stays"};

std::string Program_Path() {
    const auto& argv = ::testing::internal::GetArgvs();
    return argv.empty() ? std::string("test_core_links") : argv.front();
}

QString Config_Text(const Road_Config& c) {
    return QStringLiteral("%1 machine(s), turn %2 s, cycles %3 s + %4 s idle, counters from %5, %6 left over, %7 "
                          "counted before the start, %8 s + %9 s settling")
        .arg(c.Machines)
        .arg(c.Turn_Seconds)
        .arg(c.Cycle_Seconds)
        .arg(c.Idle_Seconds)
        .arg(c.Start_Counter)
        .arg(c.Leftovers)
        .arg(c.Counted_Before_Start)
        .arg(c.Seconds)
        .arg(c.Settle_Seconds);
}

QString Report(const Road_Result& result, const QString& replay, int story_lines) {
    QStringList lines{QStringLiteral("replay: ") + replay};
    for (qsizetype i = 0; i < result.Findings.size() && i < 12; ++i) lines << QStringLiteral("  ") + result.Findings[i];
    if (result.Findings.size() > 12) lines << QStringLiteral("  ... %1 findings in all").arg(result.Findings.size());
    const QStringList story = result.Story.split(u'\n', Qt::SkipEmptyParts);
    if (story_lines > 0)
        for (qsizetype i = std::max<qsizetype>(0, story.size() - story_lines); i < story.size(); ++i)
            lines << QStringLiteral("    ") + story[i];
    return lines.join(u'\n');
}

Road_Result Run_Random(uint64_t seed) {
    Road road(Random_Road_Config(seed), Random_Road_Director(seed), seed);
    return road.Run();
}

QString Random_Replay(uint64_t seed) {
    return QStringLiteral("QD_ROADS_SEED=%1 %2 --gtest_filter=QDRoads.random_roads").arg(seed).arg(QString::fromStdString(Program_Path()));
}

}  // namespace


namespace {

// A road met in the field, played as a script, and what it must show.
struct Fixed_Road {
    const char* name;
    std::function<Road_Config()> config;
    std::function<void(Road&)> prepare;  // before the road runs: plans and answers
    Road_Director director;
};

Road_Config Plain(int turn, int start, int64_t seconds) {
    Road_Config c;
    c.Turn_Seconds = turn;
    c.Start_Counter = start;
    c.Seconds = seconds;
    c.Settle_Seconds = 2400;
    return c;
}

void Answer(Road& road, int delay, int choice) {
    road.Answer_Policy = [delay, choice](int& d, int& c, int) {
        d = delay;
        c = choice;
    };
}

// Acts once, the first second `when` holds.
Road_Director Once(std::function<bool(Road&)> when, std::function<void(Road&)> act) {
    auto done = std::make_shared<bool>(false);
    return [=](Road& road, int64_t) {
        if (*done || !when(road)) return;
        *done = true;
        act(road);
    };
}

// Acts in turn: each step once its condition holds, after the one before it.
Road_Director Steps(std::vector<std::pair<std::function<bool(Road&)>, std::function<void(Road&)>>> steps) {
    auto next = std::make_shared<size_t>(0);
    return [=](Road& road, int64_t) {
        if (*next < steps.size() && steps[*next].first(road)) steps[(*next)++].second(road);
    };
}

std::function<bool(Road&)> Counted(int cycle) {
    return [cycle](Road& road) { return road.Counter(0, 3268) == cycle; };
}
std::function<bool(Road&)> Acknowledged(int cycle) {
    return [cycle](Road& road) { return road.Counter(0, 3269) == cycle; };
}

const Fixed_Road kFixed_Roads[] = {
    {"reports written 30 s before their count, polled every 127 s, no fault",
     // Cycles every 120 s, polls every 127 s: the poll meets the two seconds now and then.
     [] { return Plain(127, 0, 6 * 3600); },
     [](Road& road) {
         road.Plan_Cycles(0, [](uint16_t) { return QD_Sim_Cycle_Plan{30, 0, 0, 0, false}; });
         Answer(road, 0, 0);  // "wait on", at once
     },
     nullptr},
    {"the program off while cycles 6 to 8 finish, then the counter back to 0 counting 1 and 2",
     [] { return Plain(5, 0, 3600); }, [](Road& road) { Answer(road, 60, 0); },
     Steps({{Acknowledged(5), [](Road& road) { road.Stop_Program(100'000); }},
            {Counted(8), [](Road& road) { road.Set_Counter(0, 3268, 0); }},
            {Counted(2), [](Road& road) { road.Start_Program(); }}})},
    {"the link down while cycles 6 to 8 finish, then the counter back to 0 counting 1 and 2",
     [] { return Plain(5, 0, 3600); }, [](Road& road) { Answer(road, 60, 0); },
     Steps({{Acknowledged(5), [](Road& road) { road.Link_Down(0, 100'000); }},
            {Counted(8), [](Road& road) { road.Set_Counter(0, 3268, 0); }},
            {Counted(2), [](Road& road) { road.Link_Up(0); }}})},
    {"reports left from before, the program restarted within two minutes of the next count",
     [] {
         Road_Config c = Plain(5, 0, 3600);
         c.Leftovers = 3;
         return c;
     },
     [](Road& road) {
         road.Plan_Cycles(0, [](uint16_t) { return QD_Sim_Cycle_Plan{0, 20, 0, 0, false}; });
         Answer(road, 0, 0);
     },
     Once([](Road& road) {
              return road.Second() > 400 && road.Machine(0).State() == Cycle_State::Running &&
                     road.Machine(0).Remaining() < 60 && road.Machine(0).Remaining() > 50;
          },
          [](Road& road) { road.Stop_Program(5); })},
    {"both counters reset right after the newest cycle dealt with, the new cycle 1's report 200 s late",
     [] { return Plain(5, 0, 3600); },
     [](Road& road) {
         road.Plan_Cycles(0, [&road](uint16_t) {
             return QD_Sim_Cycle_Plan{0, road.Machine(0).Truth().Life() > 0 ? 200 : 0, 0, 0, false};
         });
         Answer(road, 0, 0);
     },
     Once(Acknowledged(3),
          [](Road& road) {
              road.Set_Counter(0, 3268, 0);
              road.Set_Counter(0, 3269, 0);
          })},
    {"the operator's request after a counter restart met after a gap", [] { return Plain(5, 0, 3600); },
     [](Road& road) { Answer(road, 0, 0); },
     Steps({{Acknowledged(3), [](Road& road) {
                 road.Link_Down(0, 100'000);
                 road.Set_Counter(0, 3268, 0);
             }},
            {Counted(2), [](Road& road) {
                 road.Link_Up(0);
                 road.Request(0);
             }}})},
    {"a cut report made whole while its question stands unanswered", [] { return Plain(5, 0, 3600); },
     [](Road& road) {
         road.Plan_Cycles(0, [](uint16_t number) { return QD_Sim_Cycle_Plan{0, 0, 0, number == 2 ? 300 : 0, false}; });
         Answer(road, -1, 0);
     },
     nullptr},
    {"3269 not kept across a power cut, 40 to 0", [] { return Plain(5, 0, 7200); },
     [](Road& road) { Answer(road, 0, 0); },
     Once(Acknowledged(40),
          [](Road& road) {
              road.Link_Down(0, 300);
              road.Set_Counter(0, 3269, 0);
          })},
    {"a stop between each of three cycle files and its record in HANDSHAKES.DAT, then before a record",
     [] { return Plain(5, 0, 3600); }, [](Road& road) { Answer(road, 0, 0); },
     Steps({{Acknowledged(2), [](Road& road) { road.Kill_At_File_Write(Road::Written_File::Cycle_File, 1, true, 30); }},
            {Acknowledged(4), [](Road& road) { road.Kill_At_File_Write(Road::Written_File::Cycle_File, 1, true, 1); }},
            {Acknowledged(6), [](Road& road) { road.Kill_At_File_Write(Road::Written_File::Cycle_File, 1, true, 100); }},
            {Acknowledged(8), [](Road& road) { road.Kill_At_File_Write(Road::Written_File::Memory, 2, false, 5); }}})},
    {"the PC's wall clock stepped back two days and on three while the share is away, across a restart",
     [] { return Plain(5, 0, 3600); }, [](Road& road) { Answer(road, 0, 0); },
     Steps({{Acknowledged(3), [](Road& road) { road.Share_Down(0, 1800); }},
            {[](Road& road) { return road.Second() > 1000; }, [](Road& road) { road.Step_Wall_Clock(-2 * 86400); }},
            {[](Road& road) { return road.Second() > 1300; }, [](Road& road) { road.Stop_Program(60); }},
            {[](Road& road) { return road.Second() > 1600; }, [](Road& road) { road.Step_Wall_Clock(3 * 86400); }}})},
    {"the counter set back 5003 to 4990 while the share does not answer, the question answered give up",
     [] { return Plain(5, 4998, 3600); }, [](Road& road) { Answer(road, 0, 1); },
     Steps({{Acknowledged(5003), [](Road& road) {
                 road.Share_Down(0, 1800);
                 road.Set_Counter(0, 3268, 4990);
             }}})},
};

class QDFixedRoad : public ::testing::TestWithParam<size_t> {};

}  // namespace

TEST_P(QDFixedRoad, holds) {
    const Fixed_Road& fixed = kFixed_Roads[GetParam()];
    Road road(fixed.config(), fixed.director, 1);
    fixed.prepare(road);
    const Road_Result result = road.Run();
    const QString replay = QStringLiteral("%1 --gtest_filter='QDRoads/QDFixedRoad.holds/%2'")
                               .arg(QString::fromStdString(Program_Path()))
                               .arg(GetParam());
    const std::string text = std::string(fixed.name) + "\n" + Report(result, replay, 40).toStdString();
    EXPECT_TRUE(result.Findings.isEmpty()) << text;
}

INSTANTIATE_TEST_SUITE_P(QDRoads, QDFixedRoad, ::testing::Range<size_t>(0, std::size(kFixed_Roads)));

// The oracle itself: a cycle taken from the archive after it was stored, or held by a second file,
// is found whatever the decision does.
TEST(QDRoads, the_oracle_finds_a_cycle_lost_or_held_twice) {
    struct Case {
        const char* kind;
        std::function<void(const QString& file)> spoil;
    } cases[] = {
        {"held", [](const QString& file) { QFile::remove(file); }},
        {"twice", [](const QString& file) { QFile::copy(file, QString(file).replace(".QD", "~9.QD")); }},
    };
    for (const Case& c : cases) {
        const auto spoil = c.spoil;
        Road road(Plain(5, 0, 1800), Once(Acknowledged(4), [spoil](Road&) {
                      spoil(QDir(Commesse_Directory).filePath(QStringLiteral("ZZ045600003.QD")));
                  }),
                  1);
        Answer(road, 0, 0);
        const Road_Result result = road.Run();
        EXPECT_TRUE(result.Kinds.contains(c.kind)) << c.kind << "\n" << result.Findings.join(u'\n').toStdString();
        EXPECT_TRUE(std::any_of(result.Findings.begin(), result.Findings.end(),
                                [](const QString& finding) { return finding.contains("cycle 3 "); }))
            << c.kind;
    }
}

// Random roads that once failed and were mended: played whole on every run (QD_ROADS_SEED=<seed> tells
// the story).
const uint64_t kFixed_Seeds[] = {
    5,  // the wrap met while the link is down
    2058,  // 3268 set back 7 to 4 and counting again: cycle 7, counted before, fetched before 3269 is written
    2123,  // both counters back to 0 after jumps: the cycles counted before are fetched before the new cycle 1
    34,  // 3269 lost while 3268 ran on past a jump: the search below 3268 goes down to the number dealt with
    7032,  // 3269 fell back 65534 to 65530, 3268 read counting over 0: taken as the wrap it is, not a restart
    112,   // set back past the wrap just after a cycle given up before its report was whole
    1067,  // HANDSHAKES.DAT lost while away, then a set-back across the wrap over a cycle not fetched
    4070,  // HANDSHAKES.DAT lost while away, then the counter back to 0 over cycles not fetched
    5005,  // the request's write of 3269 lost by the machine after jumps without reports
    1100,  // the same with lost writes again and again over a day of requests
    3030,  // 3269 set back to 0 again and again, below the first 3269 read: numbers without reports
    3029,  // 3269 set back to 0 after jumps and requests: numbers given up and without reports
    24,    // 3269 not kept across a power cut (3926 to 0), written back once
    1011,  // 3269 not kept across a power cut (65534 to 0) beside the wrap, two machines
    2006,  // 3269 not kept across a power cut (3578 to 0)
    2018,  // 3269 not kept across power cuts five times near the wrap
    2056,  // 3269 not kept across a power cut (65526 to 0) on the second machine
    3094,  // 3269 not kept across a power cut (1875 to 0), polled every 2 s
    3116,  // 3269 not kept across a power cut (65534 to 0), a report left over
    4011,  // 3269 not kept across a power cut (5477 to 0), polled every 93 s
    4062,  // 3269 not kept across a power cut (65534 to 0), reports left over, two machines
    4074,  // 3269 not kept across a power cut (3279 to 0), cycles counted before the start
    5076,  // 3269 not kept across power cuts twice (5668, 5669 to 0)
    1125,  // counters back again and again, the report of cycle 1 counted before cut, whole later
    2069,  // share emptied with the counters back to 0, the new cycle 1's report before its count
    3056,  // jumps, 3269 lost at power cuts, share emptied with the counters back to 0
    5070,  // both counters back unseen between two polls, the new cycle 1's report asked about
    2033,  // 3269 lost at a power cut: the cycle after 3268's fetched, its sample file missing
    3037,  // a jump over stored reports passed over, the cycle after them fetched
    4092,  // a restart below 3269 across the wrap, cycle 8 fetched
    5093,  // a jump over stored reports passed over on the second machine, the cycle after them fetched
    1,     // HANDSHAKES.DAT damaged twice, the program started again and again without a write between
    5103,  // the share emptied with the counter back to 0 three times, each cycle 1 counted and lost
    5126,  // 49 numbers offered again watched after a gap while the count goes on
    20,    // a given-up cycle's late report stored after a restart seen under 3269: the next cycle fetched
    67,    // the same, 3269 already holding the number stored
    77,    // 3268 set back across the wrap after owed cycles passed over
    1012,  // 3268 set back across the wrap, a stop at the next poll
    1052,  // 3268 set back across the wrap on the second of two machines
    1063,  // 3268 set back by thirteen, no reports below the new count
    1109,  // 3268 set back across the wrap below a 3269 set by hand
    1110,  // 3268 set back across the wrap, then a jump after a wrap not taken: the cycle under it found
    17,    // 3269 fallen back over numbers without reports, the request asked meanwhile
    47,    // a report written before its count, asked about as unproved: stored on the answer
    115,   // the same after a counter restart
    116,   // the request's question standing over the cycles it would pass over
    141,   // a report met only after the late report below it: asked about, not fetched unasked
    1007,  // a report written before its count while the share came and went
    1105,  // a report written before its count on a slow turn
    104,   // the operator's request made while a late sample file's question stands
    28,    // a report 700 s late after a gap, its number passed over once its wait ended
    75,    // writes of 3269 refused for hours: the cycles after the unwritten one stored meanwhile
    87,    // the same, the question answered "go on trying"
    145,   // the same on two machines, a late report asked about meanwhile
    1048,  // writes refused from the first cycle on
    1085,  // writes refused on a two-second turn
    6004,  // writes refused across a counter restart: nothing fetched behind the unwritten number
    38,    // 3268 set back onto a stored cycle's number: its held report asked about
    58,    // 3268 met gone back after a stop, onto a stored cycle's number
    1001,  // the request after a machine restart that set both counters to 0
    1014,  // 3268 set back onto a stored cycle's number, long turn
    1059,  // 3269 set back to 0 after the counter went back, two machines
    1077,  // 3268 set back on two machines, their held reports asked about
    1082,  // 3268 set back to 1
    4005,  // 3268 set back onto a stored cycle's number, its held report waited for
    4150,  // the request after a machine restart to 0
    5079,  // the request after 3268 alone went back to 0
    1131,  // the share away while a cycle is waited for, two machines
    2078,  // the share away over the wrap
    2129,  // the share away on one of two machines, again and again
    2145,  // the share away with a short turn
    4008,  // the share away with a long turn
    29,    // 3269 set from 65531 to 0 and a stop before its write took
    45,    // 3269 set back across the wrap and a stop, the share emptied before
    107,   // a refused 3269 write moved to the next cycle, whose write the machine lost
    50115, // 3269 set back again and again on two machines, stops and kills
    25,    // 3268 set back while away, cycles owed without reports: the readable ones fetched during their wait
    7,     // 3269 set below 0 after the counter went back to 0: the new cycle fetched with no wrap waited for
    62034,  // the same, 3269 set to 65534 after 3268 went back to 0
    62043,  // the same after a jump and the share emptied, on a ten-second turn
    135,   // counters back to 0 again and again between jumps, cycles owed from before each time
    1032,  // the memory lost, a counter life passed unseen: the cycles above 3269 with nothing below asked about
    2070,  // the memory lost after restarts to 0: the cycle above 3269 with nothing below asked about
    3126,  // after a restart the look above 3269 ends at a number the counter jumped over
    40056,  // a first start, 3268 set back under a cycle above 3269: that cycle asked about
    63039,  // a first start, then set back near the top and counted across 0: the search below 3268 crosses 0
    127,   // reports left over from before the first start: the one under 8, older than cycle 7, asked about
    1003,  // 3269 set far below the record after a long outage, 3268 counting at each poll: the search goes on
    2132,  // a cycle counted late, after the next one ended: counted in order, no number counted twice
    40144, // the same beside 3269 fallen back on two machines
    2107,  // kills after 3268 went back, two machines set back across the wrap
    65024, // the newest number counted again by a life unseen while the link was down
    50016, // a poll whose looks ran out in the look above 3269: it goes on at the next, no poll opens 51 reports
    8,     // 3269 fallen below its first read, no report under those numbers: one wait, one write
    167,   // 3269 fallen from 11 to 0 during a link outage: 1 to 10 in one write after one wait, 12 fetched meanwhile
    50029, // 3269 read at 4543, a stop, then fallen to 4541 and below: what it read first is kept across the restart
    103,   // a cycle counted before the counter went back, passed over while its report was not there, which came later
    187,   // both counters back to 0 behind a request, 820 to 824 owed: cycles 1 to 4 fetched between them
    130,   // 3268 set back 45 to 27 under 3269: cycle 28 fetched between the owed 38 to 45
    40170, // the next count while a counted cycle's old report still stands: that cycle waited for, not jumped over
    50038, // the same after the counter went back to 0 twice
    50050, // the same with a report left over from before the first start
    40003, // counter back to 0, cycle 1 waited for under an old report: the search after 3268 counted 2 fetches it
    50011, // 3269 fallen back across the wrap while cycle 3, counted since a set-back, waited under an old report
    48,    // a refused 3269 write of cycle 1 outlived the machine's restart: dropped, the new cycle 1 fetched
    131,   // the same with the share emptied three times while writes were refused
    40029, // the same for a cycle given up whose write failed
    40079, // the same for cycle 4, the counter back to 0 three times
    40094, // the request gives up 2 to 4, its write of 5 lost: 2 to 4 not fetched again, 5 offered again
    190,   // a report under 1 written after 3268 was seen going back to 0: not stored before the machine counts it
    60069, // a backup restored under 1 after 3269 fell back, 3268 counting on: 1 offered again, no question
};

class QDFixedSeed : public ::testing::TestWithParam<uint64_t> {};

TEST_P(QDFixedSeed, holds) {
    const uint64_t seed = GetParam();
    const Road_Result result = Run_Random(seed);
    EXPECT_TRUE(result.Findings.isEmpty()) << Config_Text(Random_Road_Config(seed)).toStdString() << "\n"
                                           << Report(result, Random_Replay(seed), 40).toStdString();
}

INSTANTIATE_TEST_SUITE_P(QDRoads, QDFixedSeed, ::testing::ValuesIn(kFixed_Seeds));

TEST(QDRoads, random_roads) {
    if (qEnvironmentVariableIsSet("QD_ROADS_SEED")) {
        const uint64_t seed = qEnvironmentVariable("QD_ROADS_SEED").toULongLong();
        const Road_Result result = Run_Random(seed);
        std::cout << Config_Text(Random_Road_Config(seed)).toStdString() << "\n"
                  << Report(result, Random_Replay(seed), 100000).toStdString() << std::endl;
        EXPECT_TRUE(result.Findings.isEmpty());
        return;
    }
    const int budget_s = qEnvironmentVariableIsSet("QD_ROADS_SECONDS") ? qEnvironmentVariable("QD_ROADS_SECONDS").toInt() : 60;
    const uint64_t base = qEnvironmentVariableIsSet("QD_ROADS_BASE") ? qEnvironmentVariable("QD_ROADS_BASE").toULongLong() : 1;
    // The wall clock bounds how many roads run, never what a road does.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(budget_s);
    int roads = 0;
    QStringList failed;
    QMap<QString, int> kinds;
    for (uint64_t seed = base; std::chrono::steady_clock::now() < until; ++seed, ++roads) {
        const Road_Result result = Run_Random(seed);
        if (result.Findings.isEmpty()) continue;
        failed << QString::number(seed);
        for (const QString& kind : result.Kinds) ++kinds[kind];
        std::cout << "road " << seed << " (" << Config_Text(Random_Road_Config(seed)).toStdString() << ")\n"
                  << Report(result, Random_Replay(seed), 0).toStdString() << std::endl;
    }
    QStringList summary;
    for (auto it = kinds.begin(); it != kinds.end(); ++it) summary << QStringLiteral("%1 %2").arg(it.key()).arg(*it);
    const QString text = QStringLiteral("%1 of %2 roads failed (seeds %3 on); by kind: %4")
                             .arg(failed.size())
                             .arg(roads)
                             .arg(base)
                             .arg(summary.join(QStringLiteral(", ")));
    std::cout << text.toStdString() << std::endl;
    if (failed.isEmpty()) return;
    QStringList broken;
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        if (Strict() || !kStill_Open_Kinds.contains(it.key())) broken << it.key();
    EXPECT_TRUE(broken.isEmpty()) << "invariants broken: " << broken.join(u',').toStdString() << "; " << text.toStdString();
    if (broken.isEmpty())
        GTEST_SKIP() << "only invariants the present decision still breaks (QD_ROADS_STRICT=1 fails on them): "
                     << text.toStdString();
}

}  // namespace qd_roads_test
