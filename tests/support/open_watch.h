#pragma once
// Counts the opens of the files it watches (inotify), whoever makes them: a test shows with it that
// a name is never opened, by this process or by a program it runs.

#include <QByteArray>

#include <sys/inotify.h>
#include <unistd.h>

class Open_Watch {
public:
    Open_Watch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Open_Watch() {
        if (fd_ >= 0) ::close(fd_);
    }
    Open_Watch(const Open_Watch&) = delete;
    Open_Watch& operator=(const Open_Watch&) = delete;

    // Watches what `path` names (a link is followed). false when it cannot be watched.
    bool Watch(const QByteArray& path) { return fd_ >= 0 && ::inotify_add_watch(fd_, path.constData(), IN_OPEN) >= 0; }

    // The opens seen since the last call.
    int Opens() {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) return opens;
            for (const char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->mask & IN_OPEN) ++opens;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int fd_;
};
