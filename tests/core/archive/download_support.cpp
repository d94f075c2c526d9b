/*
 * Implements the fixtures the download tests share. Recording transports log each read as a short
 * string and then pass it on. A scripted operator answers prompts in the order a test queued them
 * and keeps progress windows in shared records. A plant writes the settings, builds the simulated
 * machines and routes the links through the recording transports. A download can only run once a
 * `Download_Plant` exists, since its constructor loads the settings, initialises the panel link
 * and opens the PCD channel. The free helpers compare lines with golden files and build the bytes
 * the downloads write.
 */
#include "download_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "core/archive/archive_reader.h"
#include "core/archive/archive_writer.h"
#include "core/archive/scrambler.h"
#include "core/common/formats.h"
#include "core/common/texts.h"
#include "core/links/pcd_channel.h"
#include "core/settings/settings.h"
#include "support/golden_files.h"

// Logs "area:address+count" and then forwards the call unchanged. For example, area 2, address 23,
// count 1 gives "2:23+1". The result and the words are whatever the inner transport returns.
int32_t Recording_Panel_Transport::Read_Words(const QString& ip_address, int32_t area, int32_t address, int32_t count,
                                              int32_t mode, std::vector<int16_t>& words) {
    Reads << QStringLiteral("%1:%2+%3").arg(area).arg(address).arg(count);
    return inner_.Read_Words(ip_address, area, address, count, mode, words);
}

int32_t Recording_Saia_Transport::Read(int32_t port_index, int32_t station, Pcd_Space space, int32_t address,
                                       int32_t count, std::vector<int32_t>& values) {
    // Registers give "R" and flags give "F". Every other space is logged as "DB", so a register
    // read of one value at 2050 reads "R2050+1".
    const char* kind = space == Pcd_Space::Registers ? "R" : space == Pcd_Space::Flags ? "F" : "DB";
    Reads << QStringLiteral("%1%2+%3").arg(QLatin1String(kind)).arg(address).arg(count);
    const int32_t result = inner_.Read(port_index, station, space, address, count, values);
    // `Short_Blocks` is keyed by start address. A reply is trimmed only when the read succeeded,
    // was a data block, and returned more values than the limit. For example, a limit of 40 on 96
    // values leaves 40, while the result stays `Link_Ok`.
    const auto shorter = Short_Blocks.find(address);
    if (result == Link_Ok && space == Pcd_Space::Data_Block && shorter != Short_Blocks.end() &&
        values.size() > static_cast<size_t>(shorter->second))
        values.resize(static_cast<size_t>(shorter->second));
    return result;
}

namespace {

// Writes into a record it shares with the operator, so `Windows()` can still report a window after
// the download has destroyed it. Destruction marks the record closed, `Step` counts without any
// cap, and percentages are ignored.
class Recorded_Window final : public Progress_Window {
public:
    explicit Recorded_Window(std::shared_ptr<Progress_Record> record) : record_(std::move(record)) {}
    ~Recorded_Window() override { record_->Open = false; }
    void Step() override { ++record_->Steps; }
    void Set_Percent(int) override {}

private:
    std::shared_ptr<Progress_Record> record_;
};

}  // namespace

Download_Operator::Download_Operator() { Set_Prompts(this); }

// The prompts are cleared first, so nothing reaches this operator while it is being destroyed.
// Every queued step still unconsumed then becomes a test failure.
Download_Operator::~Download_Operator() {
    Set_Prompts(nullptr);
    for (const Expected& step : script_)
        ADD_FAILURE() << "expected " << (step.Question ? "question" : "message")
                      << " never came: " << step.Text.toStdString();
}

Download_Operator& Download_Operator::Expect_Question(const QString& text, bool yes, std::function<void()> before) {
    // Questions always expect `Icon_Critical`. The prefix flag keeps its default of false, so the
    // text must match in full.
    script_.push_back({true, text, Icon_Critical, yes, std::move(before)});
    return *this;
}

Download_Operator& Download_Operator::Expect_Question_Starting(const QString& prefix, bool yes,
                                                               std::function<void()> before) {
    script_.push_back({true, prefix, Icon_Critical, yes, std::move(before), true});
    return *this;
}

Download_Operator& Download_Operator::Expect_Message(const QString& text, int icon) {
    // Messages carry no answer and no callback. Only their text and icon are checked.
    script_.push_back({false, text, icon, false, {}});
    return *this;
}

void Download_Operator::Show_Message(const QString& text, int icon) {
    Log << QStringLiteral("message[%1]: %2").arg(icon).arg(text);
    // If the next queued step is a question, the message fails the test and leaves the script as
    // it was. The question then still waits for its turn.
    if (script_.empty() || script_.front().Question) {
        ADD_FAILURE() << "unexpected message: " << text.toStdString();
        return;
    }
    // The step is copied and popped before the checks, so a mismatching prompt still uses up its
    // step.
    const Expected step = script_.front();
    script_.pop_front();
    EXPECT_EQ(step.Text.toStdString(), text.toStdString());
    EXPECT_EQ(step.Icon, icon);
}

bool Download_Operator::Ask_Yes_No(const QString& text, int icon, bool) {
    Log << QStringLiteral("question[%1]: %2").arg(icon).arg(text);
    // The `default_no` flag is ignored. An unexpected question is answered no, which steers the
    // download down its refusal path.
    if (script_.empty() || !script_.front().Question) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const Expected step = script_.front();
    script_.pop_front();
    if (step.Prefix) {
        EXPECT_TRUE(text.startsWith(step.Text)) << text.toStdString();
    } else {
        EXPECT_EQ(step.Text.toStdString(), text.toStdString());
    }
    EXPECT_EQ(step.Icon, icon);
    // The callback runs after the checks and before the answer is returned. This lets a test
    // change the archive between the question and the download's next action.
    if (step.Before) step.Before();
    return step.Yes;
}

std::unique_ptr<Progress_Window> Download_Operator::Open_Progress(const QString& title, const QString& message,
                                                                  int steps, int icon, int min_width) {
    // Every window must carry the title `Get_Text(4)`, the information icon and a minimum width of
    // 6000. A new record starts open with zero steps.
    EXPECT_EQ(title, Get_Text(4));
    EXPECT_EQ(icon, Icon_Information);
    EXPECT_EQ(min_width, 6000);
    auto record = std::make_shared<Progress_Record>();
    record->Message = message;
    record->Max = steps;
    windows_.push_back(record);
    return std::make_unique<Recorded_Window>(record);
}

QStringList Download_Operator::Windows() const {
    QStringList list;
    // A closed window with message "X", maximum 2 and one step reads "X 2/1".
    for (const auto& window : windows_)
        list << QStringLiteral("%1 %2/%3%4")
                    .arg(window->Message)
                    .arg(window->Max)
                    .arg(window->Steps)
                    .arg(window->Open ? QStringLiteral(" open") : QString());
    return list;
}

bool Download_Operator::Any_Window_Open() const {
    for (const auto& window : windows_)
        if (window->Open) return true;
    return false;
}

Download_Plant::Download_Plant() {
    QDir().mkpath(dir.Path("Commesse"));
    dir.Write_Lines("QUENVAR.INI",
                    {"[Commesse Directory]", dir.Path("Commesse"), "[Machines Configuration]", "COM2,9600",
                     "PCD One,1,5,1,F001,PCD", "Panel One,2,127.0.0.21,1,F002,STANDARD",
                     "[Washing Machines Configuration]", "Washer One,1,127.0.0.31,1,W001,x,0.1", "[Machine Cycles]",
                     "1,1,Instruments 134,134", "1,2,Prion 134,134", "1,3,Rubber 121,121.5",
                     "2,1,Instruments 134,134", "2,2,Prion 134,134", "2,3,Rubber 121,121.5"});
    // The lines above give S1 on port 1, station 5, which the PCD link parameters below repeat.
    // They also name programs 1 to 3 of both sterilizers.
    EXPECT_EQ(Load_Settings(), 0);
    Language = 1;
    Set_Decimal_Separator(QStringLiteral("."));
    // A fixed key source makes every scrambled line reproducible, so `Stored_Lines` can predict
    // the bytes on disk.
    Set_Scramble_Key_Source([] { return 32; });

    // The first work order starts at 10 s and a cycle lasts 100 s. The tests therefore step 110 s
    // to reach a finished cycle.
    Machine_Timing timing;
    timing.First_Start = 10;
    timing.Cycle_Seconds = 100;
    timing.Idle_Seconds = 20;
    QStringList notes;
    plant.Build_From_Settings(timing, 0, notes);
    // Any note means the plant could not be built as the settings describe, so the notes are
    // printed with the failure.
    EXPECT_TRUE(notes.isEmpty()) << notes.join(u'\n').toStdString();

    saia_scope_ = std::make_unique<Scoped_Saia_Transport>(saia);
    panel_scope_ = std::make_unique<Scoped_Panel_Transport>(panel);
    window_scope_ = std::make_unique<Scoped_Polling_Window>(main_window);
    EXPECT_EQ(HKEtn_Init(0, 0, 0, 0), 1);
    PCD_Link_Params.Port_Index = 1;
    PCD_Link_Params.Station = 5;
    Pack_PCD_Link_Params(PCD_Link_Params, PCD_Channel);
    EXPECT_EQ(PcdComOpen(PCD_Channel), 0);
}

Download_Plant::~Download_Plant() {
    // The scopes are released in reverse order of installation: window, then panel, then Saia.
    window_scope_.reset();
    panel_scope_.reset();
    saia_scope_.reset();
}

void Download_Plant::Step(double seconds) {
    // The clock moves first, so the models update against the new time.
    clock.Advance(seconds);
    plant.Update();
}

// The cast result is dereferenced directly. The names S1, S2 and W1 must therefore find models of
// these types.
Pcd_Sterilizer_Model& Download_Plant::Pcd() { return *dynamic_cast<Pcd_Sterilizer_Model*>(plant.Find("S1")); }

Panel_Sterilizer_Model& Download_Plant::Panel_Sterilizer() {
    return *dynamic_cast<Panel_Sterilizer_Model*>(plant.Find("S2"));
}

Washer_Model& Download_Plant::Washer() { return *dynamic_cast<Washer_Model*>(plant.Find("W1")); }

QString Download_Plant::Archive_Path(const QString& name) const { return dir.Path("Commesse/" + name); }

QByteArray Download_Plant::File_Bytes(const QString& name) const { return dir.Read("Commesse/" + name); }

QStringList Download_Plant::Plain_Lines(const QString& name) const { return Unscramble_Lines(File_Bytes(name)); }

QStringList Download_Plant::Archive_Files() const {
    // Hidden files are listed too, so a file left behind in the archive folder still shows up. The
    // list is sorted by name.
    return QDir(dir.Path("Commesse")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void Download_Plant::Write_File(const QString& name, const QByteArray& bytes) const {
    dir.Write("Commesse/" + name, bytes);
}

QStringList Golden_Lines(const QString& name, const QStringList& actual) {
    const QString path = QStringLiteral(VORANDEL_TEST_DATA "/downloads/") + name;
    // When the variable is set, the file is rewritten from `actual` before it is read back. The
    // comparison then passes by construction.
    if (qEnvironmentVariableIsSet("VORANDEL_UPDATE_GOLDEN")) {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write((actual.join(u'\n') + u'\n').toUtf8());
    }
    return Read_Golden_Lines(name);
}

// Encodes a single block with the archive's own encoder. The result is what a download appends for
// those lines.
QByteArray Stored_Lines(const QStringList& lines) { return Encode_Blocks({Archive_Block{lines}}); }

bool Has_Lone_Cr(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return true;
    return false;
}
