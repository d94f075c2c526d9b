#include "gui/app/shutdown.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <list>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "core/common/machine_questions.h"
#include "core/common/prompts.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/link_busy.h"
#include "gui/app/shell_hooks.h"
#include "gui/common/main_window_link.h"

namespace {

struct Work_Entry {
    const Exit_Blocking_Work* owner;
    std::function<void()> stop;
};

std::list<Work_Entry>& Running_Work() {
    static std::list<Work_Entry> work;
    return work;
}

bool exit_confirmed = false;
bool stop_recorded = false;
bool closing_on_signal = false;
bool main_loop_running = false;

struct Close_Refusal {
    QPointer<QObject> window;
    std::function<bool()> refuses;
};

std::list<Close_Refusal>& Close_Refusals() {
    static std::list<Close_Refusal> refusals;
    return refusals;
}

bool A_Window_Refuses() {
    Close_Refusals().remove_if([](const Close_Refusal& refusal) { return refusal.window.isNull(); });
    for (const Close_Refusal& refusal : Close_Refusals())
        if (refusal.refuses && refusal.refuses()) return true;
    return false;
}

bool An_Exchange_Runs() { return Panel_Link_Busy || (Hooks().Link_Exchange_Busy && Hooks().Link_Exchange_Busy()); }

// The links closed and the stop in the trace log, once whichever way the program ends.
void Record_Stop() {
    if (stop_recorded) return;
    stop_recorded = true;
    // Nobody waits for a question still open: it ends unanswered and nothing is done on it.
    End_Machine_Questions();
    if (Hooks().Close_Links) Hooks().Close_Links();
    TraceLog(QStringLiteral("Vorandel3_KX Stopped"));
    TraceLog(QString(25, u'-'));
}

// The signal side: the handler may only make async-signal-safe calls.
constexpr int kMax_Watched = 8;
int watched[kMax_Watched];
std::atomic<int> watched_count{0};
int signal_pair[2] = {-1, -1};  // [0] written by the handler, [1] read by the notifier
std::atomic_bool signal_received{false};
std::atomic<int> first_signal{0};
std::atomic<long long> first_signal_ns{0};
static_assert(std::atomic_bool::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<long long>::is_always_lock_free);

std::unique_ptr<QSocketNotifier>& Signal_Notifier() {
    static std::unique_ptr<QSocketNotifier> notifier;
    return notifier;
}

std::function<void()>& On_Stop() {
    static std::function<void()> on_stop;
    return on_stop;
}

void Default_Action(int number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

long long Monotonic_Ns() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void On_Stop_Signal(int number) {
    const int saved_errno = errno;
    const long long now = Monotonic_Ns();
    int first = 0;
    if (first_signal.compare_exchange_strong(first, number)) {
        first_signal_ns.store(now);
        signal_received.store(true);
        const char byte = static_cast<char>(number);
        [[maybe_unused]] const ssize_t written = ::write(signal_pair[0], &byte, 1);
    } else if (const long long first_ns = first_signal_ns.load();
               Stop_Signal_Answer(first, first_ns != 0 ? first_ns : now, number, now) == Signal_Answer::End_At_Once) {
        // Blocked while its handler runs: the default action comes as the handler returns.
        Default_Action(number);
        ::raise(number);
    }
    errno = saved_errno;
}

}  // namespace

bool Confirm_Shutdown() {
    if (A_Window_Refuses()) return false;
    if (exit_confirmed) return Running_Work().empty();
    // A close now would tear down a link that a poll, a write or a query is still using.
    if (An_Exchange_Runs()) return false;
    if (!closing_on_signal && !Ask_Yes_No(Get_Text(568), Icon_Question, true)) return false;
    Record_Stop();
    if (Running_Work().empty()) return true;
    // The windows under the walks must outlive them: stop the walks and end when they have returned.
    exit_confirmed = true;
    for (const Work_Entry& entry : Running_Work())
        if (entry.stop) entry.stop();
    return false;
}

Exit_Blocking_Work::Exit_Blocking_Work(std::function<void()> stop) {
    Running_Work().push_back({this, std::move(stop)});
}

Exit_Blocking_Work::~Exit_Blocking_Work() {
    Running_Work().remove_if([this](const Work_Entry& entry) { return entry.owner == this; });
    if (!exit_confirmed || !Running_Work().empty()) return;
    if (QWidget* main = Main_Window()) QTimer::singleShot(0, main, [main] { main->close(); });
}

void Add_Close_Refusal(QObject* window, std::function<bool()> refuses) {
    if (window) Close_Refusals().push_back({window, std::move(refuses)});
}

void Reset_Shutdown() {
    exit_confirmed = false;
    stop_recorded = false;
    closing_on_signal = false;
    Running_Work().clear();
    Close_Refusals().clear();
}

Signal_Answer Stop_Signal_Answer(int first, long long first_ns, int number, long long now_ns) {
    constexpr long long kSame_Stop_Ns = 2'000'000'000;
    if (first == 0) return Signal_Answer::Stop;
    if (number == first || now_ns - first_ns >= kSame_Stop_Ns) return Signal_Answer::End_At_Once;
    return Signal_Answer::Same_Stop;
}

Stop_Signal_Watch::Stop_Signal_Watch(std::initializer_list<int> signal_numbers, std::function<void()> on_stop) {
    signal_received.store(false);
    first_signal_ns.store(0);
    first_signal.store(0);
    On_Stop() = std::move(on_stop);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pair) != 0) {
        std::perror("stop signals");
        return;
    }
    auto& notifier = Signal_Notifier();
    notifier = std::make_unique<QSocketNotifier>(signal_pair[1], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [] {
        char bytes[16];
        while (::read(signal_pair[1], bytes, sizeof bytes) > 0) {
        }
        // One stop, whatever signals make it up.
        Signal_Notifier()->setEnabled(false);
        if (On_Stop()) On_Stop()();
    });
    // Ignored at start, SIGINT is meant for another program: a shell's background job, a nohup. As
    // the process found it: an earlier watch that ended on a stop leaves its signals ignored.
    static const bool sigint_ignored_at_start = [] {
        struct sigaction found {};
        return sigaction(SIGINT, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
    }();
    int count = 0;
    for (int number : signal_numbers) {
        if (number == SIGINT && sigint_ignored_at_start) continue;
        if (count < kMax_Watched) watched[count++] = number;
    }
    watched_count.store(count);
    struct sigaction action {};
    action.sa_handler = On_Stop_Signal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < count; ++i) sigaddset(&action.sa_mask, watched[i]);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < count; ++i) sigaction(watched[i], &action, nullptr);
}

Stop_Signal_Watch::~Stop_Signal_Watch() {
    // After a stop the process is on its way out of that stop: the other signal of a logout's pair,
    // come late, must not end it with its own status behind the recorded stop.
    const bool stopped = first_signal.load() != 0;
    for (int i = 0; i < watched_count.load(); ++i) {
        if (!stopped) {
            Default_Action(watched[i]);
            continue;
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(watched[i], &ignore, nullptr);
    }
    watched_count.store(0);
    first_signal.store(0);
    Signal_Notifier().reset();
    On_Stop() = nullptr;
    for (int& fd : signal_pair) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool Stop_Signal_Received() { return signal_received.load(); }

void End_At_Once(int status) {
    Record_Stop();
    std::fflush(nullptr);
    ::_exit(status);
}

void Shut_Down_On_Signal() {
    QWidget* main = Main_Window();
    // Anything under the event loop (a box's own loop, a download, a walk) would go on after a
    // close: it could answer a question or reset a machine on the way out.
    const bool at_rest = main && main_loop_running && QThread::currentThread()->loopLevel() == 1 &&
                         !An_Exchange_Runs() && Running_Work().empty() && !A_Window_Refuses();
    if (at_rest) {
        closing_on_signal = true;
        if (main->close()) {
            QCoreApplication::quit();
            return;
        }
    }
    End_At_Once(0);
}

int Run_Event_Loop() {
    QTimer::singleShot(0, [] { main_loop_running = true; });
    const int status = QApplication::exec();
    main_loop_running = false;
    return status;
}
