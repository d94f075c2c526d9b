#include "core/archive/archive_line_reader.h"

#include <algorithm>
#include <cstring>

#include "core/archive/scrambler.h"
#include "core/common/code_page.h"

namespace {

constexpr qsizetype kBlock_Size = 256 * 1024;

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The first CR or LF of the `limit` bytes from start_, or nullptr. memchr finds the LF, and a CR
// is looked for only before it: a CR LF file costs one memchr more per line than an LF one. What
// each search passed over is remembered, so that a file of lone CRs (many lines before one LF) or
// a line read again after a Fill has no byte searched twice for the same end.
const char* Archive_Line_Reader::Line_End(qsizetype limit) {
    const char* base = buffer_.constData();
    const qsizetype stop = start_ + limit;
    lf_ = std::max(lf_, start_);
    if (lf_ < stop && base[lf_] != '\n') {
        const void* lf = std::memchr(base + lf_, '\n', static_cast<size_t>(stop - lf_));
        lf_ = lf ? static_cast<const char*>(lf) - base : stop;
    }
    const qsizetype before = std::min(lf_, stop);
    cr_ = std::max(cr_, start_);
    if (cr_ < before) {
        if (const void* cr = std::memchr(base + cr_, '\r', static_cast<size_t>(before - cr_))) {
            cr_ = static_cast<const char*>(cr) - base;
            return base + cr_;
        }
        cr_ = before;
    }
    return lf_ < stop ? base + lf_ : nullptr;
}

bool Archive_Line_Reader::Open(const QString& path) {
    Close();
    if (!file_.Open(path)) {
        error_ = file_.Error();
        return false;
    }
    if (buffer_.size() < kBlock_Size) buffer_.resize(kBlock_Size);
    last_asked_ = std::chrono::steady_clock::now();
    return true;
}

void Archive_Line_Reader::Close() {
    file_.Close();
    start_ = end_ = lf_ = cr_ = 0;
    at_end_ = skip_lf_ = cut_ = false;
    error_.clear();
}

bool Archive_Line_Reader::Fill() {
    if (at_end_ || !file_.Is_Open()) return false;
    if (going_on_) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_asked_ >= ask_interval_) {
            const bool go_on = going_on_();
            last_asked_ = std::chrono::steady_clock::now();
            if (!go_on) {
                start_ = end_;
                at_end_ = true;
                return false;
            }
        }
    }
    const qsizetype kept = end_ - start_;
    lf_ = std::max(lf_, start_) - start_;
    cr_ = std::max(cr_, start_) - start_;
    if (kept > 0 && start_ > 0) std::memmove(buffer_.data(), buffer_.constData() + start_, static_cast<size_t>(kept));
    start_ = 0;
    end_ = kept;
    if (buffer_.size() - end_ < kBlock_Size / 2) buffer_.resize(buffer_.size() * 2);
    const qint64 got = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
        error_ = file_.Error();
        at_end_ = true;
        return false;
    }
    if (got == 0) {
        at_end_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool Archive_Line_Reader::Next(QByteArrayView& stored) {
    for (;;) {
        if (skip_lf_ && start_ < end_) {
            skip_lf_ = false;
            if (buffer_[start_] == '\n') ++start_;
        }
        const char* base = buffer_.constData();
        const qsizetype available = end_ - start_;
        if (available > 0) {
            const char* first = base + start_;
            // A kept line ends within its first kMax_Stored_Line + 1 bytes; the rest of a cut one
            // anywhere. One pass finds whichever end comes first: a file of lone CRs or lone LFs is
            // then read in one pass too.
            const qsizetype limit = cut_ ? available : std::min(available, kMax_Stored_Line + 1);
            if (const char* line_end = Line_End(limit)) {
                const qsizetype length = line_end - first;
                if (*line_end == '\n') {
                    start_ += length + 1;
                } else if (line_end + 1 < base + end_) {
                    start_ += length + (line_end[1] == '\n' ? 2 : 1);
                } else {
                    start_ = end_;
                    skip_lf_ = true;
                }
                if (cut_) {
                    cut_ = false;
                    continue;
                }
                stored = QByteArrayView(first, length);
                return true;
            }
            if (cut_) {
                start_ = end_;
            } else if (available > kMax_Stored_Line) {
                start_ += kMax_Stored_Line;
                cut_ = true;
                stored = QByteArrayView(first, kMax_Stored_Line);
                return true;
            } else if (at_end_) {
                start_ = end_;
                stored = QByteArrayView(first, available);
                return true;
            }
        } else if (at_end_) {
            return false;
        }
        if (!Fill() && Failed()) return false;
    }
}

char First_Plain_Byte(QByteArrayView stored) {
    if (Is_Empty_Stored_Line(stored)) return 0;
    return Unscramble_Byte(static_cast<unsigned char>(stored[1]), static_cast<unsigned char>(stored[0]));
}

int Stored_Section_Number(QByteArrayView stored) {
    if (stored.size() < 6) return -1;
    const int key = static_cast<unsigned char>(stored[0]);
    // Most lines are no section line: their first byte tells.
    if (Unscramble_Byte(static_cast<unsigned char>(stored[1]), key) != '[') return -1;
    char c[5];
    for (int i = 1; i < 5; ++i) c[i] = Unscramble_Byte(static_cast<unsigned char>(stored[i + 1]), key);
    if (c[4] != '-' || !Is_Digit(c[1]) || !Is_Digit(c[2]) || !Is_Digit(c[3])) return -1;
    return (c[1] - '0') * 100 + (c[2] - '0') * 10 + (c[3] - '0');
}

QString Plain_Line(QByteArrayView stored) { return From_Ansi(Unscramble_Line(stored)); }
