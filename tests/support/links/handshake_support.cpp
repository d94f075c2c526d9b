/*
 * Test doubles and helpers for link handshake tests. Recording_Cycle_Viewers and Watching_Prompts
 * register themselves as the program's cycle viewers and prompts for as long as they live, and log
 * calls into a shared list. Watching_Prompts still forwards every call to a Scripted_Prompts,
 * which gives the answers. Text builders assemble expected prompt texts from Get_Text entries. The
 * PCD and panel helpers write codes, results and times into a Link_Plant machine's memory and
 * parse the requests it was sent, and the archive helpers read and write the plant's archive
 * folder.
 */
#include "support/links/handshake_support.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "core/archive/archive_paths.h"
#include "core/archive/archive_reader.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"
#include "core/viewers/sterilizer_cycle.h"
#include "core/viewers/washer_cycle.h"

// Verbose is forced on, so each later Print from this viewer logs "(verbose)".
void Recording_Cycle_Viewers::Viewer::Load() {
    loaded_ = true;
    Verbose = true;
    QString path;
    // A download appends its cycle, so a load for printing that would show the file's first cycle
    // prints an old one.
    const QString which = Last_Cycle ? QString() : QStringLiteral(" (first cycle)");
    // Source 0 looks the code up in Commesse_Directory with the viewer's extension; any other
    // Source uses Filename as given.
    if (Source == 0) {
        log_ << QStringLiteral("load %1 %2").arg(name_, Codice_Commessa) + which;
        path = Path_In_Folder(Commesse_Directory, Codice_Commessa + extension_).value_or(QString());
    } else {
        log_ << QStringLiteral("load %1 file %2").arg(name_, Filename) + which;
        path = Filename;
    }
    // Result_Code is 0 only when the resolved path is an existing file. A code that is not found
    // resolves to an empty path and gives 1.
    Result_Code = QFileInfo(path).isFile() ? 0 : 1;
}

void Recording_Cycle_Viewers::Viewer::Unload() {
    loaded_ = false;
    log_ << QStringLiteral("unload ") + name_;
}

void Recording_Cycle_Viewers::Viewer::Print(const QString& what) {
    // Fails the test when called before Load or after Unload, but still logs the call.
    EXPECT_TRUE(loaded_) << "printing from an unloaded viewer";
    log_ << what + name_ + (Verbose ? QStringLiteral(" (verbose)") : QString());
}

Recording_Cycle_Viewers::Recording_Cycle_Viewers(QStringList& log)
    : graph(QStringLiteral("Graph"), QStringLiteral(".VRK"), log),
      washing_graph(QStringLiteral("Washing_Graph"), QStringLiteral(".LAV"), log) {
    // Registered as the program's cycle viewers until the destructor clears the registration with
    // nullptr.
    Set_Cycle_Viewers(this);
}

Recording_Cycle_Viewers::~Recording_Cycle_Viewers() { Set_Cycle_Viewers(nullptr); }

Watching_Prompts::Watching_Prompts(Scripted_Prompts& script, QStringList& log) : script_(script), log_(log) {
    Set_Prompts(this);
}

Watching_Prompts::~Watching_Prompts() { Set_Prompts(nullptr); }

void Watching_Prompts::Show_Message(const QString& text, int icon) {
    // Only the text up to the first CRLF is logged. during_box, when set, sees the full text
    // before the script answers.
    log_ << QStringLiteral("message: ") + text.section(QStringLiteral("\r\n"), 0, 0);
    if (during_box) during_box(text);
    script_.Show_Message(text, icon);
}

bool Watching_Prompts::Ask_Yes_No(const QString& text, int icon, bool default_no) {
    log_ << QStringLiteral("question: ") + text;
    // Every question is expected to offer Yes first. A default_no of true fails the test, but the
    // question is still forwarded.
    EXPECT_FALSE(default_no) << "Yes is the answer offered first: " << text.toStdString();
    if (during_box) during_box(text);
    return script_.Ask_Yes_No(text, icon, default_no);
}

void Watching_Prompts::Show_Notices(const QStringList& texts, int icon) {
    QStringList firsts;
    for (const QString& text : texts) firsts << text.section(QStringLiteral("\r\n"), 0, 0);
    log_ << QStringLiteral("notices: ") + firsts.join(QStringLiteral(" | "));
    if (during_box)
        for (const QString& text : texts) during_box(text);
    script_.Show_Notices(texts, icon);
}

void Watching_Prompts::Open_Machine_Question(int id, const Machine_Question& question) {
    log_ << QStringLiteral("open question: ") + question.Text;
    script_.Open_Machine_Question(id, question);
}

// Closing a question and opening a progress window are forwarded without logging.
void Watching_Prompts::Close_Machine_Question(int id) { script_.Close_Machine_Question(id); }

std::unique_ptr<Progress_Window> Watching_Prompts::Open_Progress(const QString& title, const QString& message,
                                                                 int steps, int icon, int min_width) {
    return script_.Open_Progress(title, message, steps, icon, min_width);
}

QString Work_Order_Notice(double title, const QString& code, const QString& machine_name) {
    // Lines are joined with CRLF: the title entry, then "label: value" lines.
    return Get_Text(title) + "\r\n" + Get_Text(132) + ": " + code + "\r\n" + Get_Text(402) + ": " + machine_name;
}

QString Empty_Code_Notice() { return Get_Text(242) + "\r\n" + Get_Text(132) + ": ''"; }

QString About_Cycle(const QString& question, const QString& machine_name, const QString& code) {
    return question + "\r\n" + Get_Text(402) + ": " + machine_name + "\r\n" + Get_Text(132) + ": " + code;
}

QString About_QD_Cycle(const QString& question, const QString& machine_name, int cycle) {
    return question + "\r\n" + Get_Text(402) + ": " + machine_name + "\r\n" + Get_Text(339) + ": " +
           QString::number(cycle);
}

QString Download_Retry_Question(const QString& machine_name, const QString& code) {
    // The question line joins two text entries with a space.
    return About_Cycle(Get_Text(245) + " " + Get_Text(244), machine_name, code);
}

QString Link_Wait_Question(const QString& machine_name, const QString& code) {
    return About_Cycle(Get_Text(647) + "\r\n" + Get_Text(647.5), machine_name, code);
}

namespace {

// The code as three Saia text values, four characters each, most significant byte first.
std::array<int32_t, 3> PCD_Code_Values(const QByteArray& code) {
    // Packs the first 12 bytes big-endian into three 32-bit values and pads missing bytes with
    // zero. For example, "AB12" gives 0x41423132 in the first value and 0 in the other two; bytes
    // past the twelfth are ignored.
    std::array<int32_t, 3> values{};
    for (int r = 0; r < 3; ++r) {
        uint32_t value = 0;
        for (int b = 0; b < 4; ++b) {
            const int at = 4 * r + b;
            const auto byte = at < code.size() ? static_cast<uint8_t>(code[at]) : uint8_t{0};
            value |= static_cast<uint32_t>(byte) << (8 * (3 - b));
        }
        values[static_cast<size_t>(r)] = static_cast<int32_t>(value);
    }
    return values;
}

}  // namespace

void Set_PCD_Code(Link_Plant& plant, const QString& id, const QByteArray& code) {
    // The record of a cycle the machine holds carries the code it showed while the cycle ran.
    const bool record = Peek(plant, id, QStringLiteral("R2050")) > 7;
    Set_PCD_Live_Code(plant, id, code);
    if (!record) return;
    const auto values = PCD_Code_Values(code);
    for (int r = 0; r < 3; ++r) plant.Poke(id, QStringLiteral("DB4100:%1").arg(5 + r), values[static_cast<size_t>(r)]);
}

void Set_PCD_Live_Code(Link_Plant& plant, const QString& id, const QByteArray& code) {
    const auto values = PCD_Code_Values(code);
    for (int r = 0; r < 3; ++r) plant.Poke(id, QStringLiteral("R%1").arg(919 + r), values[static_cast<size_t>(r)]);
}

std::vector<Sbus_Request> PCD_Requests_Since(Link_Plant& plant, qsizetype from) {
    Sbus_Deframer deframer;
    // Only the bytes sent from offset `from` are parsed, so a test can note Sent's size before an
    // action and see only that action's requests. Telegrams that do not parse as requests are
    // skipped.
    deframer.Append(QByteArrayView(plant.saia.Line().Sent).sliced(from));
    std::vector<Sbus_Request> requests;
    while (const auto telegram = deframer.Next(-1))
        if (const auto request = Sbus_Parse_Request(telegram->Payload)) requests.push_back(*request);
    return requests;
}

bool Reads_PCD_Record(const std::vector<Sbus_Request>& requests) {
    return std::any_of(requests.begin(), requests.end(), [](const Sbus_Request& r) {
        return r.Command == Sbus_Read_Registers && r.Address == 2050;
    });
}

void Set_PCD_Record_Result(Link_Plant& plant, const QString& id, bool ok) {
    // Writes into the slot just before R2050's value, counting slots across blocks of 96. R2050 =
    // 100 gives 99, written to DB4101:3; the value is 0 when ok and 100 otherwise.
    const int last = Peek(plant, id, QStringLiteral("R2050")) - 1;
    plant.Poke(id, QStringLiteral("DB%1:%2").arg(4100 + last / 96).arg(last % 96), ok ? 0 : 100);
}

void Set_PCD_Record_Times(Link_Plant& plant, const QString& id, int32_t start, int32_t end) {
    plant.Poke(id, QStringLiteral("DB4100:4"), start);
    // The end time, multiplied by 100, goes two slots before R2050's value, e.g. R2050 = 50 gives
    // DB4100:48.
    const int end_time = Peek(plant, id, QStringLiteral("R2050")) - 2;
    plant.Poke(id, QStringLiteral("DB%1:%2").arg(4100 + end_time / 96).arg(end_time % 96), end * 100);
}

void Set_Panel_Code(Link_Plant& plant, const QString& id, const QByteArray& code) {
    // Packs 12 bytes into six 16-bit words at 0:1824 to 0:1829, low byte first, padding with zero.
    // For example, "AB" gives 0x4241.
    for (int w = 0; w < 6; ++w) {
        const auto low = 2 * w < code.size() ? static_cast<uint8_t>(code[2 * w]) : 0;
        const auto high = 2 * w + 1 < code.size() ? static_cast<uint8_t>(code[2 * w + 1]) : 0;
        plant.Poke(id, QStringLiteral("0:%1").arg(1824 + w), static_cast<int16_t>(low | (high << 8)));
    }
}

int32_t Peek(Link_Plant& plant, const QString& id, const QString& address) {
    Sim_Machine& machine = plant.Machine(id);
    const auto where = machine.Parse_Address(address);
    EXPECT_TRUE(where) << address.toStdString();
    // -99999 when the address does not parse, which also fails the test, or when the machine has
    // no value there.
    return where ? machine.Peek(*where).value_or(-99999) : -99999;
}

QStringList Archive_Lines(const Link_Plant& plant, const QString& name) {
    return Unscramble_Lines(plant.dir.Read("archive/" + name));
}

int Section_Count(const QStringList& lines, int section) {
    int count = 0;
    // Counts the lines whose Section_Number equals `section`.
    for (const QString& line : lines)
        if (Section_Number(line) == section) ++count;
    return count;
}

void Make_Archive(const Link_Plant& plant) { QDir().mkpath(plant.dir.Path("archive")); }

void Put_Archive_File(const Link_Plant& plant, const QString& name, const QByteArray& bytes) {
    plant.dir.Write("archive/" + name, bytes);
}

QStringList Archive_Files(const Link_Plant& plant) {
    // Files only, sorted by name.
    return QDir(plant.dir.Path("archive")).entryList(QDir::Files, QDir::Name);
}

QString Viewer_Data_Text(bool washer, const QString& path) {
    Cycle_Request request;
    // Source 1 makes the readers take Filename as the path. The result is empty unless the reader
    // reports Read.
    request.Source = 1;
    request.Filename = path;
    if (washer) {
        Washer_Cycle_State cycle;
        return Read_Washing_Cycle(request, cycle) == Read_Outcome::Read ? Data_Text(cycle) : QString();
    }
    Sterilizer_Cycle_State cycle;
    return Read_Sterilizer_Cycle(request, cycle) == Read_Outcome::Read ? Data_Text(cycle) : QString();
}
