/*
 * Checks the guards that pause the polling timer and mark the links busy. Each guard is a scope
 * object, and nested scopes count. Only the end of the outermost one undoes the state, whether it
 * ends normally, by return or by exception.
 */
#include <gtest/gtest.h>

#include "core/links/link_busy.h"
#include "core/links/polling_window.h"
#include "support/links/link_plant.h"
#include "support/temp_app_dir.h"

namespace link_guards_test {

TEST(LinkGuards, the_polling_timer_comes_back_on_only_when_the_outermost_pause_ends) {
    Temp_App_Dir dir;
    Recording_Polling_Window window;
    Scoped_Polling_Window installed(window);
    {
        const Polling_Timer_Pause outer;
        EXPECT_FALSE(window.timer_on);
        {
            const Polling_Timer_Pause nested;
        }
        EXPECT_FALSE(window.timer_on);
    }
    EXPECT_TRUE(window.timer_on);
    // The nested pause adds nothing to the log: the timer is switched off once and on once.
    EXPECT_EQ(window.log, (QStringList{"timer off", "timer on"}));
}

TEST(LinkGuards, a_pause_left_by_an_early_return_or_an_exception_still_switches_the_timer_on) {
    Temp_App_Dir dir;
    Recording_Polling_Window window;
    Scoped_Polling_Window installed(window);
    // Both guards are locals of the lambda, so their destructors restore the timer and the busy
    // flag on the early return and on the throw alike.
    const auto poll = [](bool leave_early) {
        const Polling_Timer_Pause pause;
        const Panel_Busy_Scope busy;
        if (leave_early) return;
        throw 1;
    };
    poll(true);
    EXPECT_TRUE(window.timer_on);
    EXPECT_FALSE(Panel_Link_Busy);
    EXPECT_THROW(poll(false), int);
    EXPECT_TRUE(window.timer_on);
    EXPECT_FALSE(Panel_Link_Busy);
}

TEST(LinkGuards, a_word_write_inside_a_panel_poll_leaves_the_panel_link_busy_for_the_rest_of_the_poll) {
    Temp_App_Dir dir;
    {
        const Panel_Busy_Scope poll;
        {
            const Panel_Busy_Scope write;
        }
        EXPECT_TRUE(Panel_Link_Busy);
    }
    EXPECT_FALSE(Panel_Link_Busy);
}

TEST(LinkGuards, any_exchange_under_way_keeps_the_links_busy) {
    Temp_App_Dir dir;
    EXPECT_FALSE(Link_Exchange_Busy());
    {
        const Link_Exchange_Scope pcd_poll;
        EXPECT_TRUE(Link_Exchange_Busy());
        EXPECT_FALSE(Panel_Link_Busy);
        {
            const Link_Exchange_Scope nested;
        }
        EXPECT_TRUE(Link_Exchange_Busy());
    }
    EXPECT_FALSE(Link_Exchange_Busy());
    // Link_Exchange_Busy is true with no scope open once Panel_Link_Busy is set.
    Panel_Link_Busy = true;
    EXPECT_TRUE(Link_Exchange_Busy());
}

}  // namespace link_guards_test
