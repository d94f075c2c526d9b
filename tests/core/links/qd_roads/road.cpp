/*
 * Drives a simulated plant of one or two QD sterilizer models through simulated seconds, polling
 * each machine with Poll_QD_Sterilizer. A director callback injects disruptions between polls:
 * program stops, link and share outages, refused or lost writes, wall clock steps, an emptied or
 * restored share, and operator requests. A Road_Oracle is told of each event and each poll and
 * produces the findings. Stops inside a poll are thrown as Road_Kill from three hooks installed by
 * the constructor: the machine's host write hook, the share's read hook and the sync observer on
 * the program's file writes. Run catches them around the poll, closes leftover temporary files and
 * schedules a restart. Every start resets the program's global state through
 * Restart_Program_State, and the destructor removes every global hook it installed.
 */
#include "core/links/qd_roads/road.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <utility>
#include <dirent.h>
#include <unistd.h>

#include "core/archive/qd_import.h"
#include "core/archive/qd_sources.h"
#include "core/archive/write_leftovers.h"
#include "core/common/machine_questions.h"
#include "core/common/operator_notices.h"
#include "core/common/settable_clock.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/links/hand_over.h"
#include "core/links/machine_memory.h"
#include "core/links/qd_poll.h"
#include "core/links/qd_roads/road_operator.h"
#include "core/links/qd_roads/road_oracle.h"
#include "core/links/qd_roads/road_share.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "platform/xml_document.h"
#include "support/links/handshake_support.h"

namespace {

// The program stops where it stands: nothing after this point of the poll happens.
struct Road_Kill {};

// The one time source behind both clocks: Run advances it by 1000 for each simulated second and
// sets it back to zero when it starts.
qint64 steady_ms = 0;
qint64 Steady_Now() { return steady_ms; }
// The PC's wall clock: from a fixed day, on with the steady clock, and stepped by the road.
constexpr qint64 kWall_Start_Ms = 1772438400000;  // 2 March 2026, 08:00 UTC
// Sum of every Step_Wall_Clock step; a -3600 s step after 5 simulated seconds gives Wall_Now =
// kWall_Start_Ms + 5000 - 3600000.
qint64 wall_step_ms = 0;
qint64 Wall_Now() { return kWall_Start_Ms + steady_ms + wall_step_ms; }

// The syncs of the program's file writes, for the road that watches them.
std::function<void(const QString&)> sync_watch;
// Forwards each sync to sync_watch. The constructor sets sync_watch and the destructor clears it,
// so while it is empty syncs go unobserved.
void Watch_Sync(const QString& path) {
    if (sync_watch) sync_watch(path);
}

// A stop ends the process, and with it what it held open: the temporary file of a replace under
// way (locked while open, so the start's clean-up would leave it).
void Close_Left_Open() {
    // Lists this process's open descriptors and closes the ones whose file name starts with
    // kTemporary_Prefix, as the end of a real process would.
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return;
    std::vector<int> left;
    while (const dirent* entry = ::readdir(fds)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink writes no terminator, so one byte is kept free for the zero added after it.
        // Entries whose link can't be read, such as "." and "..", are skipped.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        if (QFileInfo(QFile::decodeName(target)).fileName().startsWith(QLatin1String(kTemporary_Prefix)))
            left.push_back(std::atoi(entry->d_name));
    }
    ::closedir(fds);
    // Descriptors are gathered first and closed only after the listing has ended.
    for (const int fd : left) ::close(fd);
}

struct Machine_Plan {
    QString Address, Factory, Name;
};
// Machine numbers index this array in Settings_For, the constructor and Machine, so
// config.Machines must stay within its two entries.
const Machine_Plan kMachines[] = {{"127.0.0.2", "0456", "QD One"}, {"127.0.0.3", "0789", "QD Two"}};

QStringList Settings_For(int machines) {
    QStringList lines{"[Machines Configuration]", "COM1,9600"};
    for (int m = 0; m < machines; ++m)
        lines << QStringLiteral("%1,%2,%3,1,%4,QD").arg(kMachines[m].Name).arg(3 + m).arg(kMachines[m].Address, kMachines[m].Factory);
    lines << "[QD Archive Directory]" << "<app>/qd" << "[QD Shared Folder]" << "\\Data";
    return lines;
}

// The first start is fixed at 10. Cycle and idle lengths come from the road's configuration.
Machine_Timing Timing_Of(const Road_Config& config) {
    Machine_Timing timing;
    timing.First_Start = 10;
    timing.Cycle_Seconds = config.Cycle_Seconds;
    timing.Idle_Seconds = config.Idle_Seconds;
    return timing;
}

}  // namespace

struct Road::Impl {
    struct Per_Machine {
        int64_t next_poll = 0;
        // Seconds of the road at which an outage ends; -1 means none. Run ends an outage only when
        // second_ equals the value exactly.
        int64_t link_until = -1, share_until = -1, refuse_until = -1;
        // File name mapped to its bytes and to what the machine's truth said held it when the
        // backup was taken.
        QMap<QString, std::pair<QByteArray, QString>> snapshot;
        QString folder;
    };

    explicit Impl(const Road_Config& config)
        : plant(Settings_For(config.Machines), Timing_Of(config)), machines(static_cast<size_t>(config.Machines)) {}

    Link_Plant plant;
    Pugi_Xml_Reader reader;
    Road_Share share;
    Road_Operator person;
    Recording_Cycle_Viewers viewers{plant.window.log};
    std::unique_ptr<Road_Oracle> oracle;
    std::vector<Per_Machine> machines;
    bool running = false;
    // Only acted on while running is false. Run restarts the program when second_ equals it.
    int64_t back_at = -1;  // the program starts again then
    // Passed to the oracle at the next restart, then cleared.
    bool memory_lost = false;
    enum class Kill { None, Before_Write, After_Write, At_Read } kill = Kill::None;
    // Share reads still to come; the stop falls on the read that brings it to zero or below.
    int kill_reads = 0;
    struct File_Kill {
        Written_File what = Written_File::Any;
        int left = 0;         // writes of that kind still to come before it
        bool after = false;   // once it takes
        bool taking = false;  // the replace is synced: the stop comes at its folder's sync
        int64_t down = 0;     // seconds before the program starts again
    } file_kill;
    // Syncs count toward a file stop only while a poll is under way.
    bool in_poll = false;
    // Set to the synced file's name and then reworded into the story's text when the stop is
    // thrown.
    QString killed_at;  // the file whose write the stop met
    // Down time chosen by a file stop. When it is zero, Run draws a random one.
    int64_t killed_down = 0;
    int poll_id = 0;
    int64_t polls = 0;
    // Set at the settle second. From then on the director is no longer called and questions are
    // answered sooner.
    bool settling = false;
    QStringList story;
};

Road::Road(const Road_Config& config, Road_Director director, uint64_t seed)
    : impl_(std::make_unique<Impl>(config)), config_(config), director_(std::move(director)), random_(seed) {
    Impl& r = *impl_;
    r.plant.Open_Links();
    // The program's prompts go to the road's operator, who answers questions by plan.
    Set_Prompts(&r.person);  // the opening put its own in place for its time
    Make_Archive(r.plant);
    QDir().mkpath(r.plant.dir.Path("qd"));
    Set_Xml_Reader(&r.reader);
    Set_Network_Share(&r.share);
    std::vector<Road_Machine_View> views;
    // Each machine gets its own share folder, "share-<address>" under the plant's directory,
    // registered with the share under that address and filled with the machine's published
    // reports.
    for (size_t m = 0; m < r.machines.size(); ++m) {
        const QString folder = r.plant.dir.Path(QStringLiteral("share-%1").arg(kMachines[m].Address));
        QDir().mkpath(folder);
        r.machines[m].folder = folder;
        r.share.Add(kMachines[m].Address, folder);
        QD_Sim_Layout layout;
        layout.Report_Filename_Format = Report_Filename_Format;
        layout.AI_Filename_Format = AI_Filename_Format;
        layout.ReportData_Tag_Name = ReportData_Tag_Name;
        Machine(m).Publish_Reports(folder, layout);
        // Counters left by the machine's earlier life: where its truth begins.
        Machine(m).Count_On_After(config.Start_Counter);
        // One-shot: the kind is cleared before the throw. Before_Write stops on a write that is
        // not taken, After_Write on one that is.
        Machine(m).Host_Write_Hook = [this](uint16_t, bool taken) {
            Impl& i = *impl_;
            if ((i.kill == Impl::Kill::Before_Write && !taken) || (i.kill == Impl::Kill::After_Write && taken)) {
                i.kill = Impl::Kill::None;
                throw Road_Kill{};
            }
        };
        // The Sterilizers table is indexed from 1, so machine m is record m + 1.
        const auto index = static_cast<int16_t>(m + 1);
        views.push_back({index, kMachines[m].Name, QD_Question_Machine(index), kMachines[m].Factory, &Machine(m), folder});
    }
    Set_Sync_Observer(Watch_Sync);
    sync_watch = [this](const QString& path) {
        Impl& i = *impl_;
        Impl::File_Kill& k = i.file_kill;
        // Nothing is armed, or the write is not the program's own during a poll.
        if (!i.in_poll || k.left <= 0) return;
        // A path ending in '/' is a folder sync. It matters only after a replace of the armed kind
        // has taken, and then it ends the program there.
        if (path.endsWith(u'/')) {
            if (!k.taking) return;
            i.killed_down = k.down;
            k = {};
            i.killed_at = QStringLiteral(" after its write of %1 took").arg(i.killed_at);
            throw Road_Kill{};
        }
        // The simulated machine's own files never count toward a stop.
        for (const Impl::Per_Machine& pm : i.machines)
            if (path.startsWith(pm.folder)) return;  // the simulated machine's own files
        const QString name = QFileInfo(path).fileName();
        const Written_File what = name == QLatin1String(kMachine_Memory_File) ? Written_File::Memory
                                  : name == QLatin1String(kTrace_Log_File)    ? Written_File::Log
                                  : path.startsWith(QD_Archive_Directory)    ? Written_File::Report_Copy
                                  : name.startsWith(QLatin1String("ZZ"))     ? Written_File::Cycle_File
                                                                             : Written_File::Any;
        // The countdown falls only for syncs of the armed kind, and not while a folder sync is
        // awaited. Example: a stop at the second cycle file passes the first with left going from
        // 2 to 1 and takes the second.
        if ((k.what != Written_File::Any && what != k.what) || k.taking || --k.left > 0) return;
        // An append has taken once synced; a replace takes when renamed, before its folder's sync.
        i.killed_at = name;
        // Wait for the folder sync instead. left is set to 1 so the guard at the top lets it
        // through.
        if (k.after && what != Written_File::Log) {
            k.taking = true;
            k.left = 1;
            return;
        }
        i.killed_down = k.down;
        k = {};
        // A log file is appended, so its sync means the write has taken; other kinds are replaced,
        // so the stop comes before the replace takes.
        i.killed_at = QStringLiteral(" %1 its write of %2 took").arg(what == Written_File::Log ? "after" : "before", name);
        throw Road_Kill{};
    };
    r.share.Read_Hook = [this](const QString&) {
        Impl& i = *impl_;
        // Any nth of 1 or less stops at the very next read.
        if (i.kill == Impl::Kill::At_Read && --i.kill_reads <= 0) {
            i.kill = Impl::Kill::None;
            throw Road_Kill{};
        }
    };
    // The operator's clock is machine 0's clock.
    r.person.Now = [this] { return Machine(0).Second(); };
    r.person.Plan_Answer = [this](Road_Question& q) {
        const int choices = static_cast<int>(q.Question.Choices.size());
        int delay = 0, choice = 0;
        if (Answer_Policy) Answer_Policy(delay, choice, choices);
        // While settling, every answer comes within 30 s. In the last two thirds of the settle
        // window, the choice becomes -1, which gives the cycle up.
        if (impl_->settling) {
            delay = static_cast<int>(random_() % 30);
            if (second_ > config_.Seconds + config_.Settle_Seconds / 3) choice = -1;
        }
        // A negative delay leaves Answer_At as it was, so the question waits.
        if (delay >= 0) q.Answer_At = Machine(0).Second() + delay;
        // Left to the end, the person gives the cycle up (the second choice, unless the question
        // offers giving it up elsewhere).
        const qsizetype gives_up = q.Question.Choices.indexOf(Get_Text(703.5));
        // Example: with no give-up choice, 3 choices fall back to choice 1 and a single choice to
        // 0.
        const int last_word = gives_up >= 0 ? static_cast<int>(gives_up) : std::min(1, choices - 1);
        // Any out-of-range choice, including -1, becomes that fallback.
        q.Choice = choice < 0 || choice >= choices ? last_word : choice;
    };
    r.oracle = std::make_unique<Road_Oracle>(views, r.person, Road_Checks::From_Environment(), config.Turn_Seconds);
    // The default policy: a delay of 0 to 299 s and a uniformly drawn choice. max keeps the modulo
    // off zero when a question has no choices.
    Answer_Policy = [this](int& delay, int& choice, int choices) {
        delay = static_cast<int>(random_() % 300);
        choice = static_cast<int>(random_() % static_cast<uint64_t>(std::max(choices, 1)));
    };
}

// Undoes the global clocks, observers and share, including sync_watch, which captures this, so
// nothing keeps pointing into the road after it is gone. It then resets the program's global
// state.
Road::~Road() {
    Set_QD_Import_Clock(nullptr);
    Set_Wall_Clock(nullptr);
    Set_Sync_Observer(nullptr);
    sync_watch = nullptr;
    Set_Hand_Over_Clock(nullptr);
    Set_Network_Share(nullptr);
    Reset_QD_Imports();
    Reset_QD_Polls();
    Reset_Hand_Overs();
    Reset_Machine_Memory();
    Reset_Machine_Questions();
    Reset_Operator_Notices();
}

// Finds the model by its address and dereferences the result, so m must name a configured machine.
QD_Sterilizer_Model& Road::Machine(size_t m) { return *impl_->plant.plant.Find_QD(kMachines[m].Address); }

bool Road::Running() const { return impl_->running; }

// Each entry gives the road's second, machine 0's clock and the act, for the result's story.
void Road::Note(const QString& act) { impl_->story << QStringLiteral("t=%1 (at %2) %3").arg(second_).arg(Machine(0).Second()).arg(act); }

void Road::Plan_Cycles(size_t m, std::function<QD_Sim_Cycle_Plan(uint16_t)> plan) { Machine(m).Plan_Cycles(std::move(plan)); }

void Road::Set_Counter(size_t m, int reg, int value) {
    // Logs the old and new value before poking register reg of machine m.
    Note(QStringLiteral("machine %1: %2 %3 -> %4").arg(m).arg(reg).arg(Counter(m, reg)).arg(value));
    Machine(m).Poke({0, reg}, value);
}

// A register the model doesn't hold reads as 0.
int Road::Counter(size_t m, int reg) { return Machine(m).Peek({0, reg}).value_or(0); }

namespace {

// Run calls this for the first start and for every restart, so each start begins from empty
// program state.
void Restart_Program_State() {
    Reset_QD_Imports();
    Reset_QD_Polls();
    Reset_Hand_Overs();
    Reset_Machine_Memory();
    Reset_Machine_Questions();
    Reset_Operator_Notices();
    Set_QD_Import_Clock(Steady_Now);
    Set_Wall_Clock(Wall_Now);
    Set_Hand_Over_Clock(Steady_Now);
    // An operator request pending when the program stopped does not survive the restart.
    for (int16_t s = 1; s <= kMax_Machines; ++s) Sterilizers[s].Download_Ok_Request = false;
    // As at the program's start: what a stop left half written goes.
    Remove_Write_Leftovers();
}

}  // namespace

void Road::Stop_Program(int64_t seconds, bool lose_memory, bool damage_memory) {
    Impl& r = *impl_;
    // Stopping a program that is not running does nothing.
    if (!r.running) return;
    Note(QStringLiteral("program stopped for %1 s%2").arg(seconds).arg(lose_memory ? ", HANDSHAKES.DAT lost" : damage_memory ? ", HANDSHAKES.DAT damaged" : ""));
    End_Machine_Questions();
    r.running = false;
    r.person.Close_All(Machine(0).Second());
    r.oracle->Program(false, Machine(0).Second());
    // At least one second of down time, so the restart never falls on the current second.
    r.back_at = second_ + std::max<int64_t>(seconds, 1);
    const QString memory = r.plant.dir.Path(kMachine_Memory_File);
    if (lose_memory) QFile::remove(memory);
    if (damage_memory) {
        QFile file(memory);
        if (file.open(QIODevice::ReadWrite)) {
            const QByteArray bytes = file.readAll();
            file.resize(0);
            // Keeps the first half and appends nine bytes, counted out because the literal holds a
            // zero byte.
            file.write(bytes.left(bytes.size() / 2) + QByteArray("\xff\x00garbage", 9));
        }
    }
    r.memory_lost = lose_memory || damage_memory;
}

void Road::Start_Program() {
    // A program that is already running is left alone; otherwise it is back on the next second.
    if (!impl_->running) impl_->back_at = second_ + 1;
}

void Road::Link_Up(size_t m) {
    // Only shortens an outage still ahead, by setting it to end on the next second, where Run's
    // exact check finds it.
    if (impl_->machines[m].link_until > second_) impl_->machines[m].link_until = second_ + 1;
}

void Road::Kill_At_Write(bool before_it_takes) {
    Note(QStringLiteral("a stop armed at the next write of 3269, %1 it takes").arg(before_it_takes ? "before" : "after"));
    impl_->kill = before_it_takes ? Impl::Kill::Before_Write : Impl::Kill::After_Write;
}

void Road::Kill_At_Read(int nth) {
    Note(QStringLiteral("a stop armed at the share read %1 from now").arg(nth));
    impl_->kill = Impl::Kill::At_Read;
    impl_->kill_reads = nth;
}

void Road::Kill_At_File_Write(Written_File what, int nth, bool after_it_takes, int64_t down_seconds) {
    // Indexed by the Written_File value, so its order must match the enum's.
    static const char* const kNames[] = {"any file", "a cycle file", "a report copy", "HANDSHAKES.DAT", "QUENVAR.LOG"};
    Note(QStringLiteral("a stop armed at write %1 from now of %2, %3 it takes")
             .arg(nth)
             .arg(QLatin1String(kNames[static_cast<int>(what)]))
             .arg(after_it_takes || what == Written_File::Log ? "after" : "before"));
    // An append has taken once it is synced: no stop comes before it.
    impl_->file_kill = {what, std::max(nth, 1), after_it_takes || what == Written_File::Log, false,
                        std::max<int64_t>(down_seconds, 1)};
}

void Road::Step_Wall_Clock(int64_t seconds) {
    Note(QStringLiteral("the PC's wall clock stepped %1%2 s").arg(seconds > 0 ? "+" : "").arg(seconds));
    wall_step_ms += seconds * 1000;
}

void Road::Share_Down(size_t m, int64_t seconds) {
    Impl& r = *impl_;
    Note(QStringLiteral("machine %1: share away for %2 s").arg(m).arg(seconds));
    // The share comes back in Run when second_ reaches share_until.
    r.share.Set_Down(kMachines[m].Address, true);
    r.oracle->Share(m, false, Machine(m).Second());
    r.machines[m].share_until = second_ + seconds;
}

namespace {
// Rebuilds the fault set from scratch, so a link outage and refused writes can overlap and each
// can end on its own.
void Apply_Faults(QD_Sterilizer_Model& model, bool link_down, bool refusing) {
    model.Faults().Clear();
    if (link_down) model.Faults().Add_Call_Fault(Call_Fault_Kind::Drop, 0);
    if (refusing) model.Faults().Refuse_Writes();
}
}  // namespace

void Road::Link_Down(size_t m, int64_t seconds) {
    Impl& r = *impl_;
    Note(QStringLiteral("machine %1: link down for %2 s").arg(m).arg(seconds));
    r.machines[m].link_until = second_ + seconds;
    // Refused writes still pending are kept in the new fault set.
    Apply_Faults(Machine(m), true, r.machines[m].refuse_until > second_);
    r.oracle->Link(m, false, Machine(m).Second());
}

void Road::Refuse_Writes(size_t m, int64_t seconds) {
    Impl& r = *impl_;
    Note(QStringLiteral("machine %1: writes refused for %2 s").arg(m).arg(seconds));
    r.machines[m].refuse_until = second_ + seconds;
    // An ongoing link outage is kept in the new fault set.
    Apply_Faults(Machine(m), r.machines[m].link_until > second_, true);
}

void Road::Lose_Next_Write(size_t m) {
    Note(QStringLiteral("machine %1: the next write of 3269 is lost").arg(m));
    Machine(m).Lose_Acknowledgements(1);
}

void Road::Empty_Share(size_t m) {
    Note(QStringLiteral("machine %1: its share emptied").arg(m));
    // Each removed file is also recorded in the machine's truth as held by no one.
    Machine(m).Drop_Pending();
    QDir dir(impl_->machines[m].folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        dir.remove(name);
        Machine(m).Truth().File(Machine(m).Second(), name, {});
    }
}

void Road::Snapshot_Share(size_t m) {
    Impl::Per_Machine& pm = impl_->machines[m];
    Note(QStringLiteral("machine %1: its share backed up").arg(m));
    // Replaces any earlier backup of this machine.
    pm.snapshot.clear();
    QDir dir(pm.folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            pm.snapshot[name] = {file.readAll(), Machine(m).Truth().Holds(name, Machine(m).Second())};
    }
}

void Road::Restore_Share(size_t m) {
    Impl::Per_Machine& pm = impl_->machines[m];
    // Without a backup there is nothing to restore.
    if (pm.snapshot.isEmpty()) return;
    Note(QStringLiteral("machine %1: its backup restored onto its share (%2 files)").arg(m).arg(pm.snapshot.size()));
    for (auto it = pm.snapshot.begin(); it != pm.snapshot.end(); ++it) {
        QString error;
        // Only files written back successfully are recorded in the truth, with the holder saved at
        // backup time.
        if (Write_QD_Share_File(pm.folder, it.key(), it->first, error))
            Machine(m).Truth().File(Machine(m).Second(), it.key(), it->second);
    }
}

void Road::Request(size_t m) {
    // A stopped program can't be asked anything.
    if (!impl_->running) return;
    Note(QStringLiteral("machine %1: the operator asks for the last cycle").arg(m));
    Sterilizers[static_cast<int16_t>(m + 1)].Download_Ok_Request = true;
}

Road_Result Road::Run() {
    Impl& r = *impl_;
    steady_ms = 0;
    wall_step_ms = 0;
    // The oracle reads the wall clock in whole seconds.
    r.oracle->Wall_S = [] { return Wall_Now() / 1000; };
    // Before the program's first look: cycles run and counted again (their reports left on the
    // share), and cycles counted and not acknowledged.
    for (size_t m = 0; m < r.machines.size(); ++m) {
        const int start = config_.Start_Counter;
        // Example: start 100, Leftovers 2 and Counted_Before_Start 3 make the target 105; counters
        // wrap at 65536.
        const int target = (start + config_.Leftovers + config_.Counted_Before_Start) % 65536;
        // Steps the machine until its counter in 3268 reaches the target, for at most 100000
        // simulated seconds.
        for (int s = 0; Counter(m, 3268) != target && s < 100'000; ++s) {
            r.plant.Step(1);
            ++second_;
            steady_ms += 1000;
        }
        if (config_.Leftovers > 0) {
            // Rewinding 3268 to 103 in the example leaves the reports of 104 and 105 on the share,
            // to be counted again, while 3269 at 100 leaves three cycles unacknowledged.
            Set_Counter(m, 3268, (start + config_.Counted_Before_Start) % 65536);
            Set_Counter(m, 3269, start);
        } else {
            Set_Counter(m, 3269, start);
        }
    }
    Restart_Program_State();
    r.running = true;
    // The first start passes true where a restart passes memory_lost.
    r.oracle->Program(true, Machine(0).Second(), true);
    // Staggers the first polls one second apart per machine.
    for (size_t m = 0; m < r.machines.size(); ++m) r.machines[m].next_poll = second_ + static_cast<int64_t>(m);
    const int64_t first = second_;
    const int64_t settle_at = first + config_.Seconds;
    const int64_t end = settle_at + config_.Settle_Seconds;
    int64_t settled_from = 0;
    for (; second_ < end; ++second_) {
        r.plant.Step(1);
        steady_ms += 1000;
        const int64_t now = Machine(0).Second();
        // At the settle second, every outage is set to end now and armed stops are dropped, so the
        // checks below lift them this same second. A stopped program comes back, and open
        // questions are answered within 60 s.
        if (second_ == settle_at) {
            r.settling = true;
            settled_from = now;
            Note(QStringLiteral("settling"));
            r.kill = Impl::Kill::None;
            r.file_kill = {};
            for (size_t m = 0; m < r.machines.size(); ++m) {
                r.machines[m].link_until = r.machines[m].share_until = r.machines[m].refuse_until = second_;
            }
            if (!r.running) r.back_at = second_;
            for (Road_Question& q : r.person.questions)
                if (!q.Closed_At && !q.Answered_At) q.Answer_At = now + static_cast<int64_t>(random_() % 60);
        }
        for (size_t m = 0; m < r.machines.size(); ++m) {
            Impl::Per_Machine& pm = r.machines[m];
            if (pm.share_until == second_) {
                r.share.Set_Down(kMachines[m].Address, false);
                r.oracle->Share(m, true, now);
            }
            // The faults are rebuilt when either outage ends, keeping the one still under way.
            if (pm.link_until == second_ || pm.refuse_until == second_) {
                Apply_Faults(Machine(m), pm.link_until > second_, pm.refuse_until > second_);
                if (pm.link_until == second_) r.oracle->Link(m, true, now);
            }
        }
        if (!r.running && r.back_at == second_) {
            Note(QStringLiteral("program started"));
            Restart_Program_State();
            r.running = true;
            r.oracle->Program(true, now, r.memory_lost);
            r.memory_lost = false;
        }
        if (!r.settling && director_) director_(*this, second_);
        // While stopped, nothing is polled and no question is answered.
        if (!r.running) continue;
        // Checking running stops the polls of later machines once one poll has killed the program
        // this second.
        for (size_t m = 0; m < r.machines.size() && r.running; ++m) {
            Impl::Per_Machine& pm = r.machines[m];
            if (pm.next_poll > second_) continue;
            pm.next_poll = second_ + config_.Turn_Seconds;
            const auto index = static_cast<int16_t>(m + 1);
            r.share.Begin_Poll();
            Machine(m).Truth().Poll = ++r.poll_id;
            const bool requested = Sterilizers[index].Download_Ok_Request;
            // The window's log is cleared before each poll.
            r.plant.window.log.clear();
            bool killed = false;
            // Boxes shown by this poll are those past this count; each is reported to the oracle
            // by the second word of its text.
            const qsizetype boxes = r.person.boxes.size();
            r.in_poll = true;
            try {
                Poll_QD_Sterilizer(index);
                Show_Operator_Notices();
            } catch (const Road_Kill&) {
                killed = true;
                // The stop may have cut a file replace short, so its temporary file is closed as
                // the process would do.
                Close_Left_Open();
            }
            r.in_poll = false;
            ++r.polls;
            // The oracle hears of every poll, killed or not, along with whether a request was
            // pending and how the share was used.
            r.oracle->After_Poll(m, now, r.poll_id, requested, r.share.Use());
            for (qsizetype b = boxes; b < r.person.boxes.size(); ++b)
                r.oracle->Box_Held_The_Polls(m, r.person.boxes[b].section(u' ', 1));
            if (killed) {
                Note(QStringLiteral("program killed inside a poll of machine %1%2").arg(m).arg(std::exchange(r.killed_at, {})));
                r.running = false;
                r.person.Close_All(now);
                r.oracle->Program(false, now);
                // A stop at a file write says when it starts again, drawing nothing from the road.
                r.back_at = second_ + (r.killed_down > 0 ? std::exchange(r.killed_down, 0)
                                                          : 1 + static_cast<int64_t>(random_() % 120));
            }
        }
        // Runs after the polls, once each simulated second the program is running.
        r.person.Answer_Due(now);
    }
    // The oracle is given the machine second at which settling began.
    r.oracle->At_End(Machine(0).Second(), settled_from);
    Road_Result result;
    result.Findings = r.oracle->Findings();
    result.Kinds = r.oracle->Kinds();
    result.Polls = r.polls;
    for (const Road_Question& q : r.person.questions)
        r.story << QStringLiteral("question at %1 (%2, %3): %4; answer %5 at %6, closed at %7")
                       .arg(q.Opened_At)
                       .arg(q.Question.Machine, q.Question.Topic, q.Question.Text.left(160))
                       .arg(q.Choice)
                       .arg(q.Answered_At ? QString::number(*q.Answered_At) : QStringLiteral("never"))
                       .arg(q.Closed_At ? QString::number(*q.Closed_At) : QStringLiteral("never"));
    // QD_ROADS_LOG=<n>: the program's last n log lines too.
    if (const int lines = qEnvironmentVariableIntValue("QD_ROADS_LOG"); lines > 0) {
        QFile log(r.plant.dir.Path("QUENVAR.LOG"));
        if (log.open(QIODevice::ReadOnly)) {
            const QStringList all = QString::fromLocal8Bit(log.readAll()).split(u'\n');
            // Starts at the size minus n, or at zero when the log has fewer lines.
            for (qsizetype i = std::max<qsizetype>(0, all.size() - lines); i < all.size(); ++i) r.story << QStringLiteral("log: ") + all[i];
        }
    }
    // The story is joined with newlines into one text.
    result.Story = r.story.join(u'\n');
    return result;
}
