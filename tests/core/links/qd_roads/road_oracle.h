#pragma once
// What the program must have made of what a simulated network-attached sterilizer really did
// (its truth): checked after every poll of the machine and once at the end of a road. Each finding
// names the invariant it breaks, once per cause.

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/links/qd_roads/road_operator.h"
#include "core/links/qd_roads/road_share.h"
#include "sim/qd_sterilizer_model.h"

// Which checks run: all, unless the environment says otherwise (QD_ROADS_FIELDS=0 leaves out the
// fields questions must carry; QD_ROADS_SHARE_USE=0 the count of what a poll opens).
struct Road_Checks {
    bool Fields = true;
    bool Share_Use = true;
    static Road_Checks From_Environment();
};

// What the road tells the oracle of one machine besides its truth.
struct Road_Machine_View {
    int16_t Index = 0;  // in the program's table
    QString Name;       // as the questions name it
    QString Question_Machine;
    QString Factory;    // its cycle files are "ZZ" & this & the number
    QD_Sterilizer_Model* Model = nullptr;
    QString Share_Folder;
};

class Road_Oracle {
public:
    Road_Oracle(std::vector<Road_Machine_View> machines, const Road_Operator& person, Road_Checks checks,
                int turn_seconds)
        : machines_(std::move(machines)), person_(person), checks_(checks), state_(machines_.size()),
          turn_seconds_(turn_seconds) {}

    // The road's conditions, as they change: the program running (a run starts with its memory or
    // without it), a machine's link or share answering.
    void Program(bool running, int64_t at, bool memory_lost = false);
    void Link(size_t machine, bool up, int64_t at);
    void Share(size_t machine, bool up, int64_t at);

    // After one poll of `machine` that began at `at`: `requested` when the operator's request stood.
    void After_Poll(size_t machine, int64_t at, int poll_id, bool requested, const Road_Share::Poll_Use& use);
    // A box that holds every poll came up during a poll of `machine`.
    void Box_Held_The_Polls(size_t machine, const QString& text);
    // The road has ended at `at` after a quiet settling time.
    void At_End(int64_t at, int64_t settled_from);

    // The PC's wall clock as the program reads it, in seconds.
    std::function<qint64()> Wall_S;

    const QStringList& Findings() const { return findings_; }
    // The kinds of the findings ("past", "fetch", ...), each once.
    QStringList Kinds() const;

private:
    struct Held_File {
        QString Key;
        int Number = -1;
        int64_t First_Seen = 0;
        qint64 Size = -1;
        qint64 Modified_Ms = -1;
    };
    struct Machine_State {
        std::map<QString, Held_File> files;  // by path
        QMap<QString, int64_t> held_at;      // by key: when first held
        QMap<QString, int> held_count;       // by key: in how many files
        size_t writes_checked = 0;
        std::vector<int64_t> polls;          // when each poll began
        int64_t link_back = 0, share_back = 0;
        bool link_up = true, share_up = true;
        std::vector<int64_t> share_lost;     // when each outage of the share began
        std::optional<int64_t> first_read;   // of the counters, by the program
        uint16_t first_acknowledged = 0, first_finished = 0;
        int first_life = 0;
        QSet<int> read_back;                 // numbers written and read back, not read below since
        std::optional<int> last_finished;    // 3268 at the last read
        std::optional<int> last_life;        // the counter life at the last read
        size_t reads_checked = 0;
        QSet<QString> flagged;               // causes reported
        QSet<int> store_as_is;               // numbers the operator chose to store as they are
        std::map<QString, std::vector<int64_t>> report_looks;  // by report file name: the polls that opened it
        std::map<int64_t, bool> share_up_at;                   // by poll: whether the share answered then
    };

    void Scan_Held(size_t machine, int64_t at, QStringList& new_keys);
    void Check_Writes(size_t machine, bool requested);
    void Check_Fetch(size_t machine, int64_t at);
    void Check_Questions(size_t machine, int64_t at);
    void Flag(size_t machine, const QString& kind, const QString& cause, const QString& text);

    // Whether the report and sample file of `count` stood readable from `from` to `to` without a
    // break (the share answering).
    bool Readable_Throughout(size_t machine, const QD_Truth_Count& count, int64_t from, int64_t to) const;
    // Since when they stand readable at `at`; none when they do not.
    std::optional<int64_t> Readable_Since(size_t machine, const QD_Truth_Count& count, int64_t at) const;
    bool Given_Up_Named(size_t machine, int number, int64_t by) const;
    // The share's notices against the wall clock the program read: "since" a time it read while
    // the share did not answer, and told again only a day later (or, across a restart, with the
    // wall clock a day away from the telling).
    void Check_Share_Notices();
    // The wall clock the program read at the poll that began at `at`, as a person reads it.
    QString Wall_Text_At(int64_t at) const;
    bool Known_To_Program(size_t machine, const QD_Truth_Count& count) const;
    // Whether the program looked at count `index`'s report file before its report came there, at a
    // poll that read 3268 at or above the number below it in its counter life, with what those looks
    // found still kept: the report is then known new.
    bool Proved_New(size_t machine, size_t index, int64_t at) const;
    // The count of the number below count `index`, in its counter life; none for the first.
    const QD_Truth_Count* Below(size_t machine, size_t index) const;
    // When every number below count `index` was dealt with (the one below held, 3269 written with it
    // or read past it); none while it is not.
    std::optional<int64_t> Lower_Dealt_With(size_t machine, size_t index) const;
    // Whether 3269 was written past `count` before its report stood readable (from `since`), as the
    // exceptions of the rule on 3269 allow: the fetch rule no longer asks for it. `own_report_away`:
    // only a write made while its own report was not there counts.
    bool Passed_Before_Readable(size_t machine, const QD_Truth_Count& count, int64_t since,
                                bool own_report_away = false) const;
    // Whether the report of `real`, back under the number of the later count `newer` (a backup
    // restored), is one the program must take for new: held nowhere, started after the cycle held
    // under the number below, and no look of the program ever saw `newer`'s report.
    bool New_By_Start(size_t machine, const QD_Truth_Count& real, const QD_Truth_Count& newer, int64_t at) const;
    // Whether the look above 3269 after a restart ends below count `index` of an earlier life: a
    // lower number of its life counted without a cycle, none held in between, and the program never
    // read 3268 counting it.
    bool Above_Look_Ends_Below(size_t machine, size_t index) const;
    // Polls of `machine` that began after `at`.
    int Polls_After(size_t machine, int64_t at) const;

    std::vector<Road_Machine_View> machines_;
    const Road_Operator& person_;
    Road_Checks checks_;
    std::vector<Machine_State> state_;
    int turn_seconds_ = 0;
    bool running_ = false;
    int64_t run_start_ = 0;
    bool memory_lost_ = true;
    int64_t looks_kept_from_ = 0;  // the start of the run that lost the program's memory last
    QStringList findings_;
    QSet<qsizetype> questions_checked_;
    std::map<int64_t, qint64> wall_at_;           // by poll: the wall clock the program read
    std::vector<std::pair<int64_t, bool>> runs_;  // when the program started; true: without its memory
};
