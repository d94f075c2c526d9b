#pragma once
// What a person must act on (a cycle put into UNSAVED, a report missing, a cycle given up) is never
// kept quiet: it goes to QUENVAR.LOG at once, whatever the Debug setting says, and is shown once
// after the poll that raised it has done its resets and writes and left the link free, even when
// it was raised inside a silent try. Questions are not notices: they stay asked once.

#include <QString>
#include <QStringList>

// Logs `text` at once and keeps it for the next Show_Operator_Notices.
void Tell_Operator(const QString& text, int icon);

// Keeps `text` for the next Show_Operator_Notices without logging it: for what the log itself
// cannot take.
void Tell_Operator_Unlogged(const QString& text, int icon);

// Shows what waits, in one window listing every notice in the order told; called between polls.
// The window does not hold the polls: while it is open the machines go on being polled, and what a
// later poll tells joins it or the next window.
void Show_Operator_Notices();

// Of two icon codes, the more urgent: critical before exclamation before any other; the icon of a
// window that lists notices told with both.
int More_Urgent_Icon(int first, int second);

// What waits to be shown, oldest first.
QStringList Pending_Operator_Notices();
void Reset_Operator_Notices();
