#pragma once
// Whether a handshake flag (or word) raised over a cycle the program has acknowledged is that same
// offer repeated, because the reset did not take, or may already be the machine's next cycle. Only
// a flag read raised at every poll since the reset was begun, on a line in step, the first of them
// soon after the reset and none far apart, is a repeat: a clear reading, a gap (a box holding the
// polls, a line down) or a restart in between makes it unknown, and an unknown flag is never reset
// on a guess. A failed or out-of-step read breaks the window (Broken), unless the handshake knows
// better (Unknown_Read).

#include <QtGlobal>
#include <optional>

// Two readings further apart than this may hide a whole cycle of the machine.
inline constexpr qint64 kRepeat_Window_Ms = 120'000;

class Repeat_Window {
public:
    // The program begins to write the reset of the acknowledged cycle (before the write, so that a
    // stop inside it leaves the window open only for the run it happened in).
    void Reset_Begun(qint64 now_ms) {
        last_ms_ = now_ms;
        answered_ = true;
        raised_since_reset_ = false;
    }
    // The reset got no answer: the machine may never have received it.
    void Reset_Not_Answered() { answered_ = false; }
    // A poll read the flag raised on a line in step.
    void Raised_Read(qint64 now_ms) {
        if (last_ms_ && now_ms - *last_ms_ > kRepeat_Window_Ms) last_ms_.reset();
        if (!last_ms_) return;
        last_ms_ = now_ms;
        raised_since_reset_ = true;
    }
    // A poll could not tell (a failed, late or unconfirmed read). A reset the machine answered may
    // have taken: a flag raised after it, with nothing read between, may be its next offer. A reset
    // without an answer, or a read between two that saw the flag raised after the reset, hides no
    // clear flag: the window holds, bounded by its time.
    void Unknown_Read() {
        if (answered_ && !raised_since_reset_) last_ms_.reset();
    }
    // A poll read the flag clear, or could not tell: the window is closed for good.
    void Broken() { last_ms_.reset(); }
    // A flag read raised now is the acknowledged offer repeated.
    bool Is_Repeat(qint64 now_ms) const { return last_ms_ && now_ms - *last_ms_ <= kRepeat_Window_Ms; }
    bool Open() const { return last_ms_.has_value(); }

private:
    std::optional<qint64> last_ms_;  // the reset's start, then the last reading raised; none: closed
    bool answered_ = true;
    bool raised_since_reset_ = false;
};
