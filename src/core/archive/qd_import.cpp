#include "core/archive/qd_import.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "core/archive/archive_paths.h"
#include "core/archive/archive_writer.h"
#include "core/archive/download_result.h"
#include "core/archive/qd_cycle_file.h"
#include "core/archive/qd_cycle_store.h"
#include "core/archive/qd_report.h"
#include "core/archive/qd_share.h"
#include "core/archive/qd_sources.h"
#include "core/archive/unsaved_cycles.h"
#include "core/common/prompts.h"
#include "core/common/settable_clock.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/common/trace_log.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"

namespace {

// The window's steps up to the header block: connection, two copies, loading, reading, the block.
constexpr int kHeader_Steps = 12;
constexpr int kMax_Sample_Steps = 32000;
constexpr int kSamples_Per_Repaint = 100;
constexpr int kProgress_Icon = 3;
constexpr int kProgress_Min_Width = 6000;

// A machine may count a cycle while its report is still being written: one that does not parse is
// read again at later polls for this long before the operator is asked.
constexpr qint64 kCut_Report_Wait_Ms = 120'000;

Settable_Clock retry_clock;

// By machine: the cycle whose reports did not parse, and since when.
struct Cut_Report {
    int32_t Cycle = 0;
    qint64 Since_Ms = 0;
};
std::map<int16_t, Cut_Report> cut_reports;
// By machine: the cycle whose missing report has been told about.
std::map<int16_t, int32_t> missing_reports_told;

// The report of a cycle on the machine's share, read; nothing when the share does not deliver it.
std::optional<QByteArray> Share_Report(const Sterilizer_Record& machine, int32_t cycle, QString& path, QString& error) {
    const QString share_folder = QD_Share_Folder(machine.IP_Address);
    const auto file = QD_Share_File(share_folder, QD_XML_File_Name(cycle, Report_Filename_Format));
    if (!file) return std::nullopt;
    path = *file;
    const Quiet_Link_Faults quiet;
    QByteArray bytes;
    if (Connect_to_Network_Resource(share_folder, QD_Share_User, QD_Share_Password) != 0 ||
        !Read_Share_File(*file, bytes, error))
        return std::nullopt;
    return bytes;
}

// One import: the progress window it keeps open and the failure exit.
class Import {
public:
    Import(int16_t index, int32_t cycle) : index_(index), machine_(Sterilizers[index]), cycle_(cycle) {}

    int16_t Run(QString& file_base_name);

private:
    int16_t Fail(const QString& message, Download_Result result = Download_Failed) {
        if (result != Download_Link_Fault || !Link_Faults_Quiet()) Show_Message(message, Icon_Critical);
        progress_.reset();
        return result;
    }
    void Open_Progress(int steps) {
        progress_.reset();
        progress_ = Active_Prompts().Open_Progress(machine_.Name, Get_Text(342.5).replace(QLatin1String("%s"), QString::number(cycle_)),
                                                   steps, kProgress_Icon, kProgress_Min_Width);
    }
    void Step(int count = 1) {
        for (int i = 0; progress_ && i < count; ++i) progress_->Step();
    }
    // A sample moves the bar; the window is painted every 100 samples, as painting costs more than
    // reading one.
    void Sample_Step(qsizetype samples_done) {
        if (!progress_) return;
        progress_->Advance();
        if (samples_done % kSamples_Per_Repaint == 0) progress_->Repaint();
    }
    // The machine's folder for the report copies, made when missing (asking again while the operator
    // wants). Nothing, with `refused` set to the message, when it cannot be had.
    std::optional<QString> Copies_Folder(QString& refused);
    // Reads a share file, asking again while the operator wants; `on_failure` runs once, before
    // the first question. false when the share did not deliver the file.
    bool Read_From_Share(const QString& share_path, QByteArray& bytes, std::function<void(const QString&)> on_failure = {});
    // Keeps the local copy of a share file (an older copy of other bytes is kept aside), asking
    // again while the operator wants; a copy that cannot be kept sets `copies_refused`.
    void Keep_Copy(const QString& share_path, const std::optional<QString>& local_path, const QByteArray& bytes,
                   QString& copies_refused);
    // The report of this cycle cannot be read while the machine's last finished cycle's report is
    // on the share: the operator is told once, as the machine's later cycles wait for this one.
    void Tell_Missing_Report(const QString& share_path, const QString& error);
    // The reports do not parse: true while they may still be being written.
    bool Wait_For_Whole_Reports(const QString& report_url, const QString& error);

    const int16_t index_;
    const Sterilizer_Record& machine_;
    const int32_t cycle_;
    std::unique_ptr<Progress_Window> progress_;
};

std::optional<QString> Import::Copies_Folder(QString& refused) {
    if (QD_Archive_Directory.isEmpty() || !QFileInfo(QD_Archive_Directory).isDir()) {
        refused = Missing_Folder_Text(QD_Archive_Directory);
        return std::nullopt;
    }
    // The factory number names a folder of the archive: it must not reach anywhere else.
    const auto folder = QD_Machine_Folder(machine_.Factory_Number);
    if (!folder) {
        refused = Missing_Folder_Text(QD_Archive_Directory + u'/' + machine_.Factory_Number);
        return std::nullopt;
    }
    while (!QFileInfo(*folder).isDir()) {
        if (QDir().mkdir(*folder)) break;
        if (!Ask_Yes_No(Get_Text(509.5).replace(QLatin1String("%s"), *folder), Icon_Exclamation, false)) {
            refused = Missing_Folder_Text(*folder);
            return std::nullopt;
        }
    }
    return folder;
}

bool Import::Read_From_Share(const QString& share_path, QByteArray& bytes, std::function<void(const QString&)> on_failure) {
    for (;;) {
        QString error;
        if (Read_Share_File(share_path, bytes, error)) return true;
        if (on_failure) std::exchange(on_failure, nullptr)(error);
        if (Link_Faults_Quiet()) return false;
        const QString question = Get_Text(293) + QStringLiteral(" '") + share_path + QStringLiteral("' (") + error +
                                 QStringLiteral("). ") + Get_Text(244);
        if (!Ask_Yes_No(question, Icon_Exclamation, false)) return false;
    }
}

void Import::Keep_Copy(const QString& share_path, const std::optional<QString>& local_path, const QByteArray& bytes,
                       QString& copies_refused) {
    while (copies_refused.isEmpty()) {
        QString error;
        if (Keep_Local_Copy(*local_path, bytes, error)) return;
        const QString question = Get_Text(293) + QStringLiteral(" '") + share_path + QStringLiteral("' (") + error +
                                 QStringLiteral("). ") + Get_Text(244);
        if (!Ask_Yes_No(question, Icon_Exclamation, false)) copies_refused = Get_Text(245);
    }
}

void Import::Tell_Missing_Report(const QString& share_path, const QString& error) {
    const int32_t latest = machine_.Last_Finished_Cycle;
    if (latest == cycle_) return;
    if (const auto told = missing_reports_told.find(index_); told != missing_reports_told.end() && told->second == cycle_)
        return;
    QString latest_path, latest_error;
    if (!Share_Report(machine_, latest, latest_path, latest_error)) return;
    missing_reports_told[index_] = cycle_;
    const QString notice = Get_Text(668)
                               .arg(machine_.Name, QString::number(cycle_), share_path, error, QString::number(latest),
                                    latest_path);
    TraceLog(notice);
    Show_Message(notice, Icon_Exclamation);
}

bool Import::Wait_For_Whole_Reports(const QString& report_url, const QString& error) {
    const qint64 now = retry_clock.Now_Ms();
    auto [found, fresh] = cut_reports.try_emplace(index_, Cut_Report{cycle_, now});
    if (!fresh && found->second.Cycle != cycle_) {
        found->second = Cut_Report{cycle_, now};
        fresh = true;
    }
    if (fresh)
        TraceLog(machine_.Name + QStringLiteral(": cycle %1: '").arg(cycle_) + report_url + QStringLiteral("' (") +
                 error + QStringLiteral(") does not parse yet; read again at the next polls"));
    return now - found->second.Since_Ms < kCut_Report_Wait_Ms;
}

int16_t Import::Run(QString& file_base_name) {
    const QString share_folder = QD_Share_Folder(machine_.IP_Address);
    const QString report_name = QD_XML_File_Name(cycle_, Report_Filename_Format);
    const QString sample_name = QD_XML_File_Name(cycle_, AI_Filename_Format);

    // A folder that cannot take the report copies does not end the import: its cycle file is then
    // handed over as one the archive refused, so that the cycle is never acknowledged with nothing
    // kept anywhere.
    QString copies_refused;
    const auto machine_folder = Copies_Folder(copies_refused);

    Open_Progress(kHeader_Steps);

    if (Connect_to_Network_Resource(share_folder, QD_Share_User, QD_Share_Password) != 0)
        return Fail(QStringLiteral("Cannot connect to '") + machine_.Name + QStringLiteral("' data folder !"),
                    Download_Link_Fault);
    Step();

    const auto share_report = QD_Share_File(share_folder, report_name);
    const auto share_samples = QD_Share_File(share_folder, sample_name);
    const std::optional<QString> local_report = machine_folder ? Path_In_Folder(*machine_folder, report_name) : std::nullopt;
    const std::optional<QString> local_samples = machine_folder ? Path_In_Folder(*machine_folder, sample_name) : std::nullopt;
    if (!share_report || !share_samples || (machine_folder && (!local_report || !local_samples)))
        return Fail(QLatin1String(kBad_File_Name));
    QByteArray report_bytes, sample_bytes;
    const auto missing_report = [&](const QString& error) { Tell_Missing_Report(*share_report, error); };
    if (!Read_From_Share(*share_report, report_bytes, missing_report)) return Fail(Get_Text(245), Download_Link_Fault);
    Step();
    if (!Read_From_Share(*share_samples, sample_bytes)) return Fail(Get_Text(245), Download_Link_Fault);
    Step();

    // Messages name a document by its copy, or by the share file when no copy could be kept.
    const QString report_url = local_report.value_or(*share_report);
    const QString samples_url = local_samples.value_or(*share_samples);
    QString error;
    Xml_Document report_document, sample_document;
    const bool report_parsed = Active_Xml_Reader().Parse(report_bytes, report_url, report_document, error);
    const bool samples_parsed =
        report_parsed && Active_Xml_Reader().Parse(sample_bytes, samples_url, sample_document, error);
    // Nothing is kept of reports still being written: the whole ones are copied once they parse.
    if (!samples_parsed && Wait_For_Whole_Reports(report_parsed ? samples_url : report_url, error)) {
        progress_.reset();
        return Download_Out_Of_Step;
    }
    if (samples_parsed) cut_reports.erase(index_);
    if (machine_folder) {
        Keep_Copy(*share_report, local_report, report_bytes, copies_refused);
        Keep_Copy(*share_samples, local_samples, sample_bytes, copies_refused);
    }
    report_bytes.clear();
    sample_bytes.clear();
    if (!report_parsed) return Fail(QStringLiteral("Error parsing file '") + report_url + u'\'');
    if (!samples_parsed) return Fail(QStringLiteral("Error parsing file '") + samples_url + u'\'');
    Step();
    QD_Report report;
    if (!Read_QD_Report(report_document, ReportData_Tag_Name, report, error)) return Fail(error);
    Step(5);

    const QString base_name = QD_File_Base_Name(report.Serial, report.Cycle_Number);
    const Archive_Block header = Section_Block(100, QD_Header_Lines(report, machine_.IP_Address, base_name));
    Step(3);

    report_document = Xml_Document();
    const QList<const Xml_Element*> elements = Select_Nodes(sample_document, QStringLiteral("/root/AI"));
    Open_Progress(static_cast<int>(std::min<qsizetype>(elements.size(), kMax_Sample_Steps)));
    Archive_Block samples;
    samples.Lines.reserve(elements.size() + 1);
    for (const Xml_Element* element : elements) {
        QD_Sample sample;
        if (!Read_QD_Sample(sample_document, *element, sample, error)) return Fail(error);
        samples.Lines.append(QD_Sample_Line(sample));
        Sample_Step(samples.Lines.size());
    }
    samples.Lines.append(QString());
    sample_document = Xml_Document();

    Open_Progress(std::max<int>(1, static_cast<int>(report.Events.size())));
    QStringList event_lines;
    event_lines.reserve(report.Events.size());
    for (const QD_Event& event : report.Events) {
        event_lines.append(QD_Event_Line(event));
        Step();
    }

    // The serial of the report names the file: it must name one directly in the archive folder.
    // Without its report copies a cycle is not archived: it goes where the archive's refusals go.
    const QList<Archive_Block> blocks{header, samples, Section_Block(101, event_lines)};
    const auto cycle_file = Archive_File_Path(Archive_Kind::QD_Cycle, base_name);
    if (!cycle_file) error = QLatin1String(kBad_File_Name);
    else if (!copies_refused.isEmpty()) error = copies_refused;
    bool stored_before = false;
    const bool refused = !cycle_file || !copies_refused.isEmpty();
    if (refused || !Store_QD_Cycle_File(*cycle_file, blocks, error, &stored_before)) {
        // The notice names what the archive refused, or the archive folder that is missing.
        if (cycle_file && !QFileInfo(Commesse_Directory).isDir()) error = Missing_Folder_Text(*cycle_file);
        else if (!refused) error = Failure_Naming(*cycle_file, error);
        Keep_Refused_Download(Archive_Kind::QD_Cycle, base_name, blocks,
                              QD_Machine_Folder(machine_.Factory_Number).value_or(QString()));
        return Fail(error);
    }

    file_base_name = base_name;
    progress_.reset();
    // Offered again because its acknowledgement was lost: only the acknowledgement is repeated.
    return stored_before ? Download_Already_Stored : Download_Stored;
}

}  // namespace

int16_t Download_QD_Cycle(int16_t Machine, int32_t Cycle_Number, QString& File_Base_Name) {
    if (Machine < 1 || Machine > kMax_Machines) return Download_Failed;
    return Import(Machine, Cycle_Number).Run(File_Base_Name);
}

bool QD_Report_On_Share(int16_t Machine, int32_t Cycle_Number) {
    if (Machine < 1 || Machine > kMax_Machines) return false;
    QString path, error;
    return Share_Report(Sterilizers[Machine], Cycle_Number, path, error).has_value();
}

void Set_QD_Import_Clock(qint64 (*now_ms)()) { retry_clock.Set(now_ms); }

void Reset_QD_Imports() {
    cut_reports.clear();
    missing_reports_told.clear();
    retry_clock.Set(nullptr);
}
