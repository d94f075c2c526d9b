#include <QFile>

#include <gtest/gtest.h>

#include "core/archive/qd_import.h"
#include "core/common/machine_questions.h"
#include "core/common/operator_notices.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/links/hand_over.h"
#include "core/links/poll_scheduler.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"
#include "platform/xml_document.h"
#include "support/links/handshake_support.h"

namespace machine_question_poll_test {

namespace {

qint64 now_ms = 0;
qint64 Test_Now() { return now_ms; }

class Quiet_Progress final : public Progress_Window {
public:
    void Step() override {}
    void Set_Percent(int) override {}
};

// The person at the plant: notices are kept (the window of notices does not hold the polls), a box
// that would hold them fails the test, and the questions about one machine go to the script.
class Plant_Operator final : public Prompts {
public:
    explicit Plant_Operator(Scripted_Prompts& script) : script_(script) { Set_Prompts(this); }
    ~Plant_Operator() override { Set_Prompts(nullptr); }
    void Show_Message(const QString& text, int) override { notices << text; }
    bool Ask_Yes_No(const QString& text, int, bool) override {
        ADD_FAILURE() << "a box that holds the polls: " << text.toStdString();
        return false;
    }
    std::unique_ptr<Progress_Window> Open_Progress(const QString&, const QString&, int, int, int) override {
        return std::make_unique<Quiet_Progress>();
    }
    void Open_Machine_Question(int id, const Machine_Question& question) override {
        script_.Open_Machine_Question(id, question);
    }
    void Close_Machine_Question(int id) override { script_.Close_Machine_Question(id); }
    QStringList notices;

private:
    Scripted_Prompts& script_;
};

// Two network-attached sterilizers on one share (their cycle numbers far apart, so that their
// reports never share a name) and a washer, all polled by the polling step on a clock moved by
// hand: five seconds of plant and clock per step. Every machine runs a cycle of 100 s every 120 s.
struct Plant_Fixture {
    Plant_Fixture() {
        QDir().mkpath(plant.dir.Path("share"));
        QDir().mkpath(plant.dir.Path("qd"));
        Set_Xml_Reader(&reader);
        now_ms = 0;
        Set_QD_Import_Clock(Test_Now);
        Set_Hand_Over_Clock(Test_Now);
        Debug = true;
        for (const auto& [id, counted] : {std::pair{"S1", 9}, std::pair{"S2", 500}}) {
            plant.Poke(id, "3268", counted);
            plant.Poke(id, "3269", counted);
        }
    }
    ~Plant_Fixture() {
        Set_QD_Import_Clock(nullptr);
        Set_Hand_Over_Clock(nullptr);
    }
    // One polling step after five seconds; the washer's work orders are taken without a notice.
    void Step() {
        plant.Step(5);
        now_ms += 5000;
        if (Peek(plant, "W1", "0:951") == 1) plant.Poke("W1", "0:951", 0);
        Poll_Next_Machines();
    }
    // The plant alone runs until `done` holds (at most `limit` steps of five seconds).
    template <typename Done>
    bool Run_Plant_Until(Done done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) {
            plant.Step(5);
            now_ms += 5000;
        }
        return done();
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) Step();
    }
    // Steps until `done` holds, for at most `limit` steps; false when it never did.
    template <typename Done>
    bool Step_Until(Done done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    int32_t Register(const char* id, int number) { return Peek(plant, id, QString::number(number)); }
    // How many washer cycles the archive holds.
    int Washer_Cycles_Stored() const {
        int cycles = 0;
        for (const QString& name : Archive_Files(plant))
            if (name.endsWith(".LAV")) cycles += Section_Count(Archive_Lines(plant, name), 53);
        return cycles;
    }
    bool Stored(const char* factory, int cycle) const {
        return Archive_Files(plant).contains(QStringLiteral("ZZ%1%2.QD").arg(QLatin1String(factory)).arg(cycle, 5, 10, QChar(u'0')));
    }
    QString Log() const {
        QStringList lines;
        QString error;
        Read_Text_Lines(plant.dir.Path("QUENVAR.LOG"), lines, error);
        return lines.join(u'\n');
    }

    Link_Plant plant{{"[Machines Configuration]", "COM1,9600", "QD One,1,127.0.0.2,1,0456,QD",
                      "QD Two,2,127.0.0.3,1,0789,QD", "[Washing Machines Configuration]",
                      "Washer One,1,127.0.0.31,1,W001,STANDARD,0.1", "[QD Archive Directory]", "<app>/qd",
                      "[QD Shared Folder]", "<app>/share"}};
    bool ready = (plant.Open_Links(), Make_Archive(plant), true);
    Pugi_Xml_Reader reader;
    Scripted_Prompts script;
    Plant_Operator person{script};
    Recording_Cycle_Viewers viewers{plant.window.log};
};

QString Missing_Report_Question(const Plant_Fixture& f, int cycle) {
    return Get_Text(684.5).arg("QD One", QString::number(cycle), f.plant.dir.Path(QStringLiteral("share/Report%1.XML").arg(cycle)),
                               "No such file or directory");
}

}  // namespace

TEST(MachineQuestion, while_one_machine_waits_for_its_answer_the_others_are_polled_and_stored) {
    for (const bool give_up : {true, false}) {
        Plant_Fixture f;
        // QD One's cycle 10 leaves no report: its quiet wait ends in the question.
        ASSERT_TRUE(f.Run_Plant_Until([&] { return f.Register("S1", 3268) == 10; }, 40));
        const QString report = f.plant.dir.Path("share/Report10.XML");
        const QByteArray kept = f.plant.dir.Read("share/Report10.XML");
        ASSERT_TRUE(QFile::remove(report));
        const QString question = Missing_Report_Question(f, 10);
        f.script.Expect_Machine_Question(question, Icon_Exclamation, Yes_No_Choices());
        ASSERT_TRUE(f.Step_Until([&] { return !f.script.Open_Questions().isEmpty(); }, 60)) << give_up;
        EXPECT_EQ(f.Register("S1", 3269), 9);

        // Open for ten minutes: QD One is still read each turn, but waits; its later cycles keep
        // their place. QD Two and the washer go on being polled and stored.
        const int washer_before = f.Washer_Cycles_Stored();
        const int32_t s2_before = f.Register("S2", 3269);
        f.plant.window.Take_Polled();
        f.Steps(120);
        const QStringList polled = f.plant.window.Take_Polled();
        EXPECT_GE(polled.count("S1"), 50);
        EXPECT_GE(polled.count("S2"), 50);
        EXPECT_GE(polled.count("L1"), 100);
        EXPECT_GE(f.Register("S1", 3268), 14);
        EXPECT_EQ(f.Register("S1", 3269), 9);
        EXPECT_GE(f.Register("S2", 3269), s2_before + 4);
        for (int32_t cycle = s2_before + 1; cycle <= f.Register("S2", 3269); ++cycle) EXPECT_TRUE(f.Stored("0789", cycle)) << cycle;
        EXPECT_GE(f.Washer_Cycles_Stored(), washer_before + 4);
        EXPECT_FALSE(f.Stored("0456", 11));
        EXPECT_EQ(f.script.Open_Questions(), QStringList{question});

        f.script.Answer_Open_Question(question, give_up ? 1 : 0);
        // The answer counts at QD One's next poll, the next step or the one after.
        f.Steps(2);
        EXPECT_TRUE(f.script.Done());
        if (give_up) {
            // No gives up cycle 10 alone; the cycles behind it are fetched and stored in turn.
            EXPECT_GE(f.Register("S1", 3269), 10);
            EXPECT_TRUE(f.Log().contains("QD One: cycle 'cycle 10': given up for good by the operator; acknowledged to "
                                         "the machine, stored nowhere"))
                << f.Log().toStdString();
            f.Steps(20);
            EXPECT_EQ(f.Register("S1", 3269), f.Register("S1", 3268));
            for (int32_t cycle = 11; cycle <= f.Register("S1", 3269); ++cycle) EXPECT_TRUE(f.Stored("0456", cycle)) << cycle;
            EXPECT_EQ(f.Log().count("given up for good"), 1);
            EXPECT_FALSE(f.Stored("0456", 10));
            continue;
        }
        // Yes: QD One waits on for its report, quietly; it is stored once it is there, and the
        // cycles behind it follow.
        EXPECT_EQ(f.Register("S1", 3269), 9);
        f.Steps(10);
        EXPECT_EQ(f.Register("S1", 3269), 9);
        f.plant.dir.Write("share/Report10.XML", kept);
        f.Steps(40);
        EXPECT_EQ(f.Register("S1", 3269), f.Register("S1", 3268));
        for (int32_t cycle = 10; cycle <= f.Register("S1", 3269); ++cycle) EXPECT_TRUE(f.Stored("0456", cycle)) << cycle;
        EXPECT_FALSE(f.Log().contains("given up"));
        EXPECT_LE(f.person.notices.filter("Report10.XML").size(), 1);  // the missing report, told once
        EXPECT_TRUE(f.Log().contains("QD One: cycle 10: '" + report + "' (No such file or directory): the operator waits "
                                     "for it"))
            << f.Log().toStdString();
    }
}

TEST(MachineQuestion, a_question_left_open_when_the_program_ends_gives_nothing_up) {
    Plant_Fixture f;
    ASSERT_TRUE(f.Run_Plant_Until([&] { return f.Register("S1", 3268) == 10; }, 40));
    ASSERT_TRUE(QFile::remove(f.plant.dir.Path("share/Report10.XML")));
    const QString question = Missing_Report_Question(f, 10);
    f.script.Expect_Machine_Question(question, Icon_Exclamation);
    ASSERT_TRUE(f.Step_Until([&] { return !f.script.Open_Questions().isEmpty(); }, 60));

    End_Machine_Questions();
    EXPECT_TRUE(f.script.Open_Questions().isEmpty());  // its window closed unanswered
    EXPECT_TRUE(Open_Machine_Question_Texts().isEmpty());
    EXPECT_TRUE(f.Log().contains("Not answered, the run ends; nothing is done on it: " + question.left(40)))
        << f.Log().toStdString();
    EXPECT_EQ(f.Register("S1", 3269), 9);
    EXPECT_FALSE(f.Log().contains("given up"));
}

}  // namespace machine_question_poll_test
