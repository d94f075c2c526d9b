#include "core/archive/archive_line_reader.h"

#include <cstring>

#include "core/archive/scrambler.h"
#include "core/common/code_page.h"

namespace {

constexpr qsizetype kBlock_Size = 256 * 1024;

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool Archive_Line_Reader::Open(const QString& path) {
    Close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error_ = file_.errorString();
        return false;
    }
    if (buffer_.size() < kBlock_Size) buffer_.resize(kBlock_Size);
    return true;
}

void Archive_Line_Reader::Close() {
    if (file_.isOpen()) file_.close();
    start_ = end_ = 0;
    at_end_ = skip_lf_ = false;
    error_.clear();
}

bool Archive_Line_Reader::Fill() {
    if (at_end_ || !file_.isOpen()) return false;
    const qsizetype kept = end_ - start_;
    if (kept > 0 && start_ > 0) std::memmove(buffer_.data(), buffer_.constData() + start_, static_cast<size_t>(kept));
    start_ = 0;
    end_ = kept;
    if (buffer_.size() - end_ < kBlock_Size / 2) buffer_.resize(buffer_.size() * 2);
    const qint64 got = file_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
        error_ = file_.errorString();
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
            const auto* lf = static_cast<const char*>(std::memchr(first, '\n', static_cast<size_t>(available)));
            const qsizetype scan = lf ? lf - first : available;
            // A stored line never holds CR, so one inside the line ends it on its own.
            const auto* cr = static_cast<const char*>(std::memchr(first, '\r', static_cast<size_t>(scan)));
            if (cr) {
                const qsizetype length = cr - first;
                if (cr + 1 < base + end_) {
                    start_ += length + (cr[1] == '\n' ? 2 : 1);
                } else {
                    start_ = end_;
                    skip_lf_ = true;
                }
                stored = QByteArrayView(first, length);
                return true;
            }
            if (lf) {
                start_ += scan + 1;
                stored = QByteArrayView(first, scan);
                return true;
            }
            if (at_end_) {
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
    char c[5];
    for (int i = 0; i < 5; ++i) c[i] = Unscramble_Byte(static_cast<unsigned char>(stored[i + 1]), key);
    if (c[0] != '[' || c[4] != '-' || !Is_Digit(c[1]) || !Is_Digit(c[2]) || !Is_Digit(c[3])) return -1;
    return (c[1] - '0') * 100 + (c[2] - '0') * 10 + (c[3] - '0');
}

QString Plain_Line(QByteArrayView stored) { return From_Ansi(Unscramble_Line(stored)); }
