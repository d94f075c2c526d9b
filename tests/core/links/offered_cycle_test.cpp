// A cycle its machine goes on offering: the operator is asked about it once, later tries are the
// real store, silent, at most once a minute, and a give-up for good is always on record.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <optional>

#include "core/archive/qd_sources.h"
#include "core/common/text_file.h"
#include "core/links/hand_over.h"
#include "core/links/panel_sterilizer_poll.h"
#include "core/links/pcd_poll.h"
#include "core/links/qd_poll.h"
#include "core/links/washer_poll.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "platform/xml_document.h"
#include "support/file_size_limit.h"
#include "support/links/handshake_support.h"
#include "support/read_only_folders.h"

namespace offered_cycle_test {

namespace {

enum class Kind { PCD, Panel, Washer, QD };

const char* Name_Of(Kind kind) {
    switch (kind) {
        case Kind::PCD: return "PCD";
        case Kind::Panel: return "panel";
        case Kind::Washer: return "washer";
        case Kind::QD: return "network-attached";
    }
    return "";
}

QStringList Settings_Of(Kind kind) {
    switch (kind) {
        case Kind::PCD: return {"[Machines Configuration]", "COM2,9600", "PCD One,1,5,1,F001"};
        case Kind::Panel: return {"[Machines Configuration]", "COM1,9600", "Panel One,2,127.0.0.21,1,F002,STANDARD"};
        case Kind::Washer:
            return {"[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1"};
        case Kind::QD:
            return {"[Machines Configuration]", "COM1,9600", "QD One,3,127.0.0.2,1,0456,QD",
                    "[QD Archive Directory]", "<app>/qd", "[QD Shared Folder]", "<app>/share"};
    }
    return {};
}

qint64 test_clock_ms = 0;
qint64 Test_Clock() { return test_clock_ms; }

// The operator: answers No to every question except whether to wait for the link, and notes
// everything shown ("question: ", "message: ", "progress: ").
class Operator final : public Prompts {
public:
    Operator() { Set_Prompts(this); }
    ~Operator() override { Set_Prompts(nullptr); }
    void Show_Message(const QString& text, int) override { shown << "message: " + text; }
    bool Ask_Yes_No(const QString& text, int, bool) override {
        shown << "question: " + text;
        return text.startsWith(Get_Text(647)) && wait_for_link;
    }
    std::unique_ptr<Progress_Window> Open_Progress(const QString& title, const QString&, int, int, int) override {
        shown << "progress: " + title;
        return std::make_unique<No_Window>();
    }
    int Questions() const { return static_cast<int>(shown.filter(QRegularExpression("^question: ")).size()); }

    QStringList shown;
    bool wait_for_link = true;

private:
    class No_Window final : public Progress_Window {
    public:
        void Step() override {}
        void Set_Percent(int) override {}
    };
};

// One machine of a kind, machine 1 of its table, whose first cycle has ended and is offered: a PCD,
// panel or washer cycle under the work order K123 (its file in the archive, empty), a
// network-attached sterilizer's cycle 10 (3268 = 10, 3269 = 9).
struct Offering_Machine {
    explicit Offering_Machine(Kind kind) : kind(kind) {
        Auto_Print_Steril_Graph = Auto_Print_Wash_Graph = 1;
        Debug = true;
        test_clock_ms = 0;
        Set_Hand_Over_Clock(Test_Clock);
        if (kind == Kind::QD) {
            QDir().mkpath(plant.dir.Path("share"));
            QDir().mkpath(plant.dir.Path("qd"));
            Set_Xml_Reader(&reader);
            while (Peek(plant, Id(), "3268") < 10) plant.Step(10);
            plant.Poke(Id(), "3269", 9);
            return;
        }
        Poll();  // a washer reads its program table at its first poll
        plant.Step(111);
        if (kind == Kind::PCD) {
            plant.Poke(Id(), "F901", 0);
            Set_PCD_Code(plant, Id(), "K123");
        } else {
            plant.Poke(Id(), "0:951", 0);
            Set_Panel_Code(plant, Id(), "K123");
        }
        Put_Archive_File(plant, "K123" + Extension(), "");
        operator_.shown.clear();
    }
    QString Id() const { return kind == Kind::Washer ? "W1" : "S1"; }
    QString Extension() const { return kind == Kind::Washer ? ".LAV" : kind == Kind::QD ? ".QD" : ".VRK"; }
    // One poll; what it showed (boxes and progress windows included), prints counted.
    QStringList Poll() {
        plant.window.log.clear();
        const qsizetype before = operator_.shown.size();
        switch (kind) {
            case Kind::PCD: Poll_PCD_Sterilizer(1); break;
            case Kind::Panel: Poll_Hakko_Sterilizer(1); break;
            case Kind::Washer: Poll_Hakko_Washer(1); break;
            case Kind::QD: Poll_QD_Sterilizer(1); break;
        }
        for (const QString& line : plant.window.log)
            if (line.startsWith("print")) ++prints;
        return operator_.shown.mid(before);
    }
    // Still offered by the machine: its finished event raised, or 3269 not written.
    bool Offered() {
        if (kind == Kind::QD) return Peek(plant, Id(), "3269") == 9;
        return Peek(plant, Id(), kind == Kind::PCD ? "F902" : "0:952") == 1;
    }
    // The cycles stored in the archive, and the files in UNSAVED.
    int Archived() const {
        if (kind != Kind::QD) {
            const int section = kind == Kind::PCD ? 50 : kind == Kind::Panel ? 51 : 53;
            return Section_Count(Archive_Lines(plant, "K123" + Extension()), section);
        }
        int cycles = 0;
        for (const QString& name : Archive_Files(plant)) cycles += Section_Count(Archive_Lines(plant, name), 100);
        return cycles;
    }
    int Unsaved() const { return static_cast<int>(QDir(plant.dir.Path("UNSAVED")).entryList(QDir::Files).size()); }
    // The download of the next poll meets a dead link (the handshake and live reads still answer).
    // A network-attached machine's share that cannot be read is waited for instead (its own tests).
    void Fail_Download_Link() {
        plant.Machine(Id()).Faults().Add_Call_Fault(Call_Fault_Kind::Fail, kind == Kind::PCD ? 5 : 3);
    }
    // The trace log's lines about cycles given up.
    QStringList Given_Up_Records() const {
        QStringList lines;
        QString error;
        Read_Text_Lines(plant.dir.Path("QUENVAR.LOG"), lines, error);
        return lines.filter("given up");
    }

    const Kind kind;
    Link_Plant plant{Settings_Of(kind)};
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Pugi_Xml_Reader reader;
    Operator operator_;
    Recording_Cycle_Viewers viewers{plant.window.log};
    int prints = 0;
};

// The kinds whose downloads run over the machine's link, and so meet its faults.
constexpr Kind kLinked_Download_Kinds[] = {Kind::PCD, Kind::Panel, Kind::Washer};

}  // namespace

TEST(OfferedCycle, a_silent_retry_the_archive_refuses_keeps_the_cycle_in_unsaved_or_leaves_it_on_the_machine) {
    for (const Kind kind : kLinked_Download_Kinds) {
        for (const bool unsaved_takes : {true, false}) {
            const std::string at = std::string(Name_Of(kind)) + (unsaved_takes ? ", UNSAVED takes it" : ", UNSAVED refuses");
            Offering_Machine m(kind);
            // The first try meets a dead link; the operator keeps the cycle on the machine.
            m.Fail_Download_Link();
            EXPECT_TRUE(m.Poll().last().startsWith("question: " + Get_Text(647))) << at;
            ASSERT_TRUE(m.Offered()) << at;

            // A minute later the link answers, but the archive refuses the cycle.
            QDir().mkpath(m.plant.dir.Path("UNSAVED"));
            QStringList read_only{m.plant.dir.Path("archive")};
            if (!unsaved_takes) read_only << m.plant.dir.Path("UNSAVED");
            {
                Read_Only_Folders refusing(read_only);
                test_clock_ms += 61'000;
                EXPECT_EQ(m.Poll(), QStringList{}) << at;  // no box, no progress window
            }
            EXPECT_EQ(m.Archived(), 0) << at;
            EXPECT_EQ(m.Unsaved(), unsaved_takes ? 1 : 0) << at;
            // Never acknowledged with the cycle nowhere.
            EXPECT_EQ(m.Offered(), !unsaved_takes) << at;
            EXPECT_EQ(m.prints, 0) << at;
        }
    }
}

TEST(OfferedCycle, each_storm_road_asks_one_set_of_questions_and_archives_the_cycle_once_the_fault_clears) {
    struct Road {
        const char* name;
        Kind kind;
        // Makes the fault; what it returns keeps it until it is destroyed.
        std::function<std::shared_ptr<void>(Offering_Machine&)> fault;
        bool into_unsaved;  // the archive can never take it: UNSAVED does once it takes writes
    };
    const Road roads[] = {
        {"full disk, work-order file present", Kind::Panel,
         [](Offering_Machine& m) -> std::shared_ptr<void> {
             Debug = false;  // the trace log would meet the same limit
             m.plant.dir.Write("archive/K123.VRK", "\r\n");
             return std::make_shared<File_Size_Limit>(200);
         },
         false},
        {"read-only work-order file, UNSAVED read-only", Kind::Washer,
         [](Offering_Machine& m) -> std::shared_ptr<void> {
             QDir().mkpath(m.plant.dir.Path("UNSAVED"));
             auto folders = std::make_shared<Read_Only_Folders>(QStringList{m.plant.dir.Path("UNSAVED")});
             QFile::setPermissions(m.plant.dir.Path("archive/K123.LAV"), QFileDevice::ReadOwner);
             return std::shared_ptr<void>(folders.get(), [&m, folders](void*) {
                 QFile::setPermissions(m.plant.dir.Path("archive/K123.LAV"),
                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             });
         },
         false},
        {"folder at the UNSAVED name, archive read-only", Kind::QD,
         [](Offering_Machine& m) -> std::shared_ptr<void> {
             QDir().mkpath(m.plant.dir.Path("UNSAVED/ZZ045600010.QD"));
             return std::make_shared<Read_Only_Folders>(QStringList{m.plant.dir.Path("archive")});
         },
         false},
        {"name too long, UNSAVED read-only", Kind::QD,
         [](Offering_Machine& m) -> std::shared_ptr<void> {
             const QString report = m.plant.dir.Path("share/Report10.XML");
             QByteArray xml = m.plant.dir.Read("share/Report10.XML");
             xml.replace(QRegularExpression("<Serial>[^<]*</Serial>").match(QString::fromLatin1(xml)).captured(0).toLatin1(),
                         "<Serial>" + QByteArray(5000, 'A') + "</Serial>");
             m.plant.dir.Write("share/Report10.XML", xml);
             QDir().mkpath(m.plant.dir.Path("UNSAVED"));
             return std::make_shared<Read_Only_Folders>(QStringList{m.plant.dir.Path("UNSAVED")});
         },
         true},
    };
    for (const Road& road : roads) {
        Offering_Machine m(road.kind);
        QList<int> questions_per_minute{0, 0, 0};
        {
            const auto fault = road.fault(m);
            // Three minutes of polls every ten seconds.
            for (int poll = 0; poll < 18; ++poll) {
                questions_per_minute[poll / 6] += static_cast<int>(m.Poll().filter(QRegularExpression("^question: ")).size());
                test_clock_ms += 10'000;
            }
            EXPECT_TRUE(m.Offered()) << road.name;
        }
        EXPECT_GE(questions_per_minute[0], 1) << road.name;
        EXPECT_EQ(questions_per_minute, (QList<int>{questions_per_minute[0], 0, 0})) << road.name;
        EXPECT_EQ(m.Archived() + m.Unsaved(), 0) << road.name;

        // The fault clears: stored once within about 70 s, without a box.
        int seconds = 0;
        for (; seconds <= 70 && m.Offered(); seconds += 10) {
            EXPECT_EQ(m.Poll(), QStringList{}) << road.name;
            test_clock_ms += 10'000;
        }
        EXPECT_FALSE(m.Offered()) << road.name << " after " << seconds << " s";
        EXPECT_EQ(m.Archived(), road.into_unsaved ? 0 : 1) << road.name;
        EXPECT_EQ(m.Unsaved(), road.into_unsaved ? 1 : 0) << road.name;
        EXPECT_EQ(m.prints, road.into_unsaved ? 0 : 1) << road.name;
        m.Poll();
        EXPECT_EQ(m.Archived() + m.Unsaved(), 1) << road.name;
    }
}

TEST(OfferedCycle, an_operators_request_that_meets_a_stored_cycle_says_so_once_and_is_cleared) {
    for (const Kind kind : {Kind::Panel, Kind::Washer, Kind::QD}) {
        Offering_Machine m(kind);
        m.Poll();
        ASSERT_FALSE(m.Offered()) << Name_Of(kind);
        ASSERT_EQ(m.Archived(), 1) << Name_Of(kind);
        bool& request = kind == Kind::Washer ? Washers[1].Download_Ok_Request : Sterilizers[1].Download_Ok_Request;
        request = true;
        const QString name = kind == Kind::Washer ? Washers[1].Name : Sterilizers[1].Name;
        // The download shows its progress windows as any download does.
        EXPECT_EQ(m.Poll().filter(QRegularExpression("^(message|question): ")),
                  QStringList{"message: " + Get_Text(646) + "\r\n" + Get_Text(402) + ": " + name})
            << Name_Of(kind);
        EXPECT_FALSE(request) << Name_Of(kind);
        EXPECT_EQ(m.Archived(), 1) << Name_Of(kind);
        EXPECT_EQ(m.Unsaved(), 0) << Name_Of(kind);
        EXPECT_EQ(m.prints, 1) << Name_Of(kind);
        EXPECT_EQ(m.Poll(), QStringList{}) << Name_Of(kind);
    }
}

TEST(OfferedCycle, a_give_up_for_good_is_on_record_without_debug_after_its_acknowledgement) {
    for (const Kind kind : {Kind::Panel, Kind::Washer}) {
        for (const bool reset_fails : {false, true}) {
            const std::string at = std::string(Name_Of(kind)) + (reset_fails ? ", reset failing" : "");
            Offering_Machine m(kind);
            Debug = false;
            m.operator_.wait_for_link = false;
            m.Fail_Download_Link();
            if (reset_fails) m.plant.Machine(m.Id()).Faults().Add_Call_Fault(Call_Fault_Kind::Fail, 1, true);
            m.Poll();
            EXPECT_EQ(m.Offered(), reset_fails) << at;
            QStringList trace = m.Given_Up_Records();
            ASSERT_EQ(trace.size(), 1) << at << "\n" << trace.join('\n').toStdString();
            EXPECT_TRUE(trace[0].contains("given up for good by the operator after link faults")) << trace[0].toStdString();
            EXPECT_TRUE(trace[0].endsWith(reset_fails ? "its acknowledgement failed: the cycle stays on the machine"
                                                      : "acknowledged to the machine, stored nowhere"))
                << trace[0].toStdString();
            if (!reset_fails) continue;

            // Offered again, the cycle given up is only acknowledged again, without a question.
            m.plant.Machine(m.Id()).Faults().Clear();
            const qsizetype questions_before = m.operator_.Questions();
            m.Poll();
            EXPECT_EQ(m.operator_.Questions(), questions_before) << at;
            EXPECT_FALSE(m.Offered()) << at;
            EXPECT_EQ(m.Archived() + m.Unsaved(), 0) << at;
            trace = m.Given_Up_Records();
            ASSERT_EQ(trace.size(), 2) << at << "\n" << trace.join('\n').toStdString();
            EXPECT_TRUE(trace[1].endsWith("acknowledged to the machine, stored nowhere")) << trace[1].toStdString();
        }
    }
}

// A network-attached sterilizer's cycle given up without its 3269 written (counted before the
// counter went back, or fetched ahead of lower numbers): the record says the machine was not told.
TEST(OfferedCycle, a_give_up_whose_acknowledgement_is_left_unwritten_on_purpose_says_so) {
    for (const bool unwritten : {false, true}) {
        Offering_Machine m(Kind::Panel);
        Debug = false;
        Record_Given_Up({Machine_Family::Sterilizers, 1, QStringLiteral("QD One"), QStringLiteral("cycle 7")}, true,
                        unwritten);
        const QStringList trace = m.Given_Up_Records();
        ASSERT_EQ(trace.size(), 1) << unwritten;
        EXPECT_TRUE(trace[0].endsWith(unwritten ? "given up for good by the operator; stored nowhere, its "
                                                  "acknowledgement not written"
                                                : "given up for good by the operator; acknowledged to the machine, "
                                                  "stored nowhere"))
            << trace[0].toStdString();
    }
}

}  // namespace offered_cycle_test
