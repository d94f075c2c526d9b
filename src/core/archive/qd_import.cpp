#include "core/archive/qd_import.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

#include "core/archive/archive_paths.h"
#include "core/archive/archive_writer.h"
#include "core/archive/qd_cycle_file.h"
#include "core/archive/qd_report.h"
#include "core/archive/qd_share.h"
#include "core/archive/qd_sources.h"
#include "core/archive/unsaved_cycles.h"
#include "core/common/prompts.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"
#include "core/settings/machine_tables.h"
#include "core/settings/settings.h"

namespace {

// The window's steps up to the header block: connection, two copies, loading, reading, the block.
constexpr int kHeader_Steps = 12;
constexpr int kMax_Sample_Steps = 32000;
constexpr int kSamples_Per_Repaint = 100;
constexpr int kProgress_Icon = 3;
constexpr int kProgress_Min_Width = 6000;

QString Missing_Folder_Text(const QString& folder) { return Get_Text(512.5).replace(QLatin1String("%s"), folder); }

// One import: the progress window it keeps open and the failure exit.
class Import {
public:
    Import(const Sterilizer_Record& machine, int32_t cycle) : machine_(machine), cycle_(cycle) {}

    int16_t Run(QString& file_base_name);

private:
    int16_t Fail(const QString& message) {
        Show_Message(message, Icon_Critical);
        progress_.reset();
        return 1;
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
    // Replaces the local copy of a share file (an older copy of other bytes is kept aside), asking
    // again while the operator wants.
    bool Copy(const QString& share_path, const QString& local_path);

    const Sterilizer_Record& machine_;
    const int32_t cycle_;
    std::unique_ptr<Progress_Window> progress_;
};

bool Import::Copy(const QString& share_path, const QString& local_path) {
    for (;;) {
        QString error;
        if (Copy_Share_File(share_path, local_path, error)) return true;
        const QString question = Get_Text(293) + QStringLiteral(" '") + share_path + QStringLiteral("' (") + error +
                                 QStringLiteral("). ") + Get_Text(244);
        if (!Ask_Yes_No(question, Icon_Exclamation, false)) return false;
    }
}

int16_t Import::Run(QString& file_base_name) {
    const QString share_folder = QD_Share_Folder(machine_.IP_Address);
    const QString report_name = QD_XML_File_Name(cycle_, Report_Filename_Format);
    const QString sample_name = QD_XML_File_Name(cycle_, AI_Filename_Format);

    if (QD_Archive_Directory.isEmpty() || !QFileInfo(QD_Archive_Directory).isDir())
        return Fail(Missing_Folder_Text(QD_Archive_Directory));

    // The factory number names a folder of the archive: it must not reach anywhere else.
    const auto machine_folder = QD_Machine_Folder(machine_.Factory_Number);
    if (!machine_folder) return Fail(Missing_Folder_Text(QD_Archive_Directory + u'/' + machine_.Factory_Number));
    while (!QFileInfo(*machine_folder).isDir()) {
        if (QDir().mkdir(*machine_folder)) break;
        if (!Ask_Yes_No(Get_Text(509.5).replace(QLatin1String("%s"), *machine_folder), Icon_Exclamation, false))
            return Fail(Missing_Folder_Text(*machine_folder));
    }

    Open_Progress(kHeader_Steps);

    if (Connect_to_Network_Resource(share_folder, QD_Share_User, QD_Share_Password) != 0)
        return Fail(QStringLiteral("Cannot connect to '") + machine_.Name + QStringLiteral("' data folder !"));
    Step();

    const auto share_report = QD_Share_File(share_folder, report_name);
    const auto share_samples = QD_Share_File(share_folder, sample_name);
    const auto local_report = Path_In_Folder(*machine_folder, report_name);
    const auto local_samples = Path_In_Folder(*machine_folder, sample_name);
    if (!share_report || !share_samples || !local_report || !local_samples) return Fail(QLatin1String(kBad_File_Name));
    if (!Copy(*share_report, *local_report)) return Fail(Get_Text(245));
    Step();
    if (!Copy(*share_samples, *local_samples)) return Fail(Get_Text(245));
    Step();

    QString error;
    Xml_Document document;
    if (!Active_Xml_Reader().Load(*local_report, document, error))
        return Fail(QStringLiteral("Error parsing file '") + *local_report + u'\'');
    Step();
    QD_Report report;
    if (!Read_QD_Report(document, ReportData_Tag_Name, report, error)) return Fail(error);
    Step(5);

    const QString base_name = QD_File_Base_Name(report.Serial, report.Cycle_Number);
    const Archive_Block header = Section_Block(100, QD_Header_Lines(report, machine_.IP_Address, base_name));
    Step(3);

    document = Xml_Document();
    if (!Active_Xml_Reader().Load(*local_samples, document, error))
        return Fail(QStringLiteral("Error parsing file '") + *local_samples + u'\'');
    const QList<const Xml_Element*> elements = Select_Nodes(document, QStringLiteral("/root/AI"));
    Open_Progress(static_cast<int>(std::min<qsizetype>(elements.size(), kMax_Sample_Steps)));
    Archive_Block samples;
    samples.Lines.reserve(elements.size() + 1);
    for (const Xml_Element* element : elements) {
        QD_Sample sample;
        if (!Read_QD_Sample(document, *element, sample, error)) return Fail(error);
        samples.Lines.append(QD_Sample_Line(sample));
        Sample_Step(samples.Lines.size());
    }
    samples.Lines.append(QString());
    document = Xml_Document();

    Open_Progress(std::max<int>(1, static_cast<int>(report.Events.size())));
    QStringList event_lines;
    event_lines.reserve(report.Events.size());
    for (const QD_Event& event : report.Events) {
        event_lines.append(QD_Event_Line(event));
        Step();
    }

    // The serial of the report names the file: it must name one directly in the archive folder.
    const QList<Archive_Block> blocks{header, samples, Section_Block(101, event_lines)};
    const auto cycle_file = Archive_File_Path(Archive_Kind::QD_Cycle, base_name);
    if (!cycle_file) error = QLatin1String(kBad_File_Name);
    if (!cycle_file || !Write_File_Atomically(*cycle_file, Encode_Blocks(blocks), error)) {
        Keep_Refused_Download(Archive_Kind::QD_Cycle, base_name, blocks);
        return Fail(error);
    }

    file_base_name = base_name;
    progress_.reset();
    return 0;
}

}  // namespace

int16_t Download_QD_Cycle(int16_t Machine, int32_t Cycle_Number, QString& File_Base_Name) {
    if (Machine < 1 || Machine > kMax_Machines) return 1;
    return Import(Sterilizers[Machine], Cycle_Number).Run(File_Base_Name);
}
