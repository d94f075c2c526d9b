#pragma once
// What a person running a long tool sees: at a terminal, a count every few seconds while it runs
// (nothing when the output goes to a file or a pipe, whose reader wants the result only); at the
// end, the time it took.

#include <QString>
#include <cstdint>
#include <functional>

class Tool_Progress {
public:
    static constexpr int64_t kInterval_Ms = 3000;

    // `now_ms`: a steady clock in milliseconds (a test's own clock); `at_terminal`: whether the
    // counts are shown at all.
    Tool_Progress(std::function<int64_t()> now_ms, bool at_terminal);

    // "`done` of `planned` `what`" (without "of ..." when `planned` is 0) once the interval has
    // passed since the start or the last count; "" otherwise.
    QString Count(int64_t done, int64_t planned, const QString& what);

    // The time since the start: "in 4.2 s", "in 13 min 2 s".
    QString Elapsed() const;

private:
    std::function<int64_t()> now_ms_;
    bool at_terminal_;
    int64_t start_ms_;
    int64_t last_ms_;
};

// Tool_Progress on the steady clock, counting when standard error is a terminal; the counts go
// there, each over the last, and Finish ends their line.
class Terminal_Progress {
public:
    explicit Terminal_Progress(const char* tool);
    void Count(int64_t done, int64_t planned, const QString& what);
    // Ends the line of the counts, if one was shown; the time since the start.
    QString Finish();

private:
    const char* tool_;
    Tool_Progress progress_;
    bool shown_ = false;
};
