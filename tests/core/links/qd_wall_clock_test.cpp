// The PC's wall clock stepped while the machine's is not: the share's notice says since when on the
// clock the program read, and comes again a day later on the steady clock; only across a restart,
// where nothing else spans the gap, does the wall clock tell a day.

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include "core/links/qd_fixture.h"

namespace qd_wall_clock_test {

using namespace qd_fixture;

namespace {

constexpr qint64 kHour_Ms = 3'600'000;
constexpr qint64 kDay_Ms = 24 * kHour_Ms;

QString Wall_Text() { return QDateTime::fromMSecsSinceEpoch(Test_Wall()).toString("dd/MM/yy hh:mm:ss"); }

}  // namespace

TEST(QDWallClock, the_share_notice_says_since_when_on_the_wall_clock_read_and_comes_again_a_day_later_on_the_steady_one) {
    struct Case {
        const char* name;
        qint64 step_ms;
        bool restart;
        qint64 later_ms;  // after the notice
        bool told_again;
    } cases[] = {
        {"a day on, the wall clock stepped back half a day", -12 * kHour_Ms, false, kDay_Ms, true},
        {"an hour on, the wall clock stepped on two days", 2 * kDay_Ms, false, kHour_Ms, false},
        {"a restart an hour on, the wall clock as it was", 0, true, kHour_Ms, false},
        {"a restart an hour on, the wall clock stepped on two days", 2 * kDay_Ms, true, kHour_Ms, true},
        {"a restart an hour on, the wall clock stepped back two days", -2 * kDay_Ms, true, kHour_Ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QD_Fixture f;
        const Test_Clocks clocks;
        f.Run_To(10, 9);
        QDir().rename(f.plant.dir.Path("share"), f.plant.dir.Path("share-away"));
        const auto told = [&f](const QString& since) {
            return Get_Text(695.5).arg("QD One", f.plant.dir.Path("share"), since).section("%4", 0, 0);
        };
        wall_step_ms = -5 * kHour_Ms;  // stepped before the outage: the notice names the time read
        f.Poll();
        const QString since = Wall_Text();
        now_ms = 120'000;
        f.script.Expect_Message_Starting(told(since), Icon_Exclamation);
        f.Poll();
        ASSERT_TRUE(f.script.Done());
        wall_step_ms += c.step_ms;
        now_ms += c.later_ms;
        QString since_again = since;
        if (c.restart) {
            QD_Fixture::Restart();
            Set_QD_Import_Clock(Test_Now);
            Set_Hand_Over_Clock(Test_Now);
            // The wait starts again with the run: two minutes before it is told at all.
            f.Poll();
            since_again = Wall_Text();
            now_ms += 120'000;
        }
        if (c.told_again) f.script.Expect_Message_Starting(told(since_again), Icon_Exclamation);
        f.Poll();
        EXPECT_TRUE(f.script.Done());
        EXPECT_EQ(f.Register(3269), 9);
    }
}

}  // namespace qd_wall_clock_test
