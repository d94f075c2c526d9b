#include "core/archive/qd_import.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
#include "core/common/cycle_question.h"
#include "core/common/machine_questions.h"
#include "core/common/operator_notices.h"
#include "core/common/prompts.h"
#include "core/common/settable_clock.h"
#include "core/common/stop_asked.h"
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

Settable_Clock retry_clock;

constexpr char kSerial_Refused[] = "serial too long";

// By machine: the waits of imports whose caller keeps none.
std::map<int16_t, QD_Report_Wait> report_waits;
// The share not answering is told again after this long.
constexpr qint64 kShare_Told_Again_Ms = 24ll * 60 * 60 * 1000;
// By machine: the cycle whose refused serial has been logged.
std::map<int16_t, int32_t> serials_refused;
// By machine: the cycle whose missing report has been told about, for imports whose caller keeps none.
std::map<int16_t, std::optional<int32_t>> missing_reports_told;

// The question that ends the wait for a report, and its choices.
QString Wait_Topic(int32_t cycle) { return QD_Wait_Topic(cycle); }
enum class Wait_Answer { Wait, Give_Up, Store };

QString Numbers_Field(int32_t cycle) { return QString::number(cycle); }

bool Is_Absent_Error(const QString& error) { return error == QString::fromLocal8Bit(std::strerror(ENOENT)); }

// A read that failed because the machine or its share did not answer, not because of the file: what
// a share reached without a connection of its own (no user name set) tells of it.
bool Is_Share_Unreached_Error(const QString& error) {
    // What a Windows share answers for a machine it cannot reach.
    if (error == QLatin1String("The network path was not found.")) return true;
    for (const int code : {ENETDOWN, ENETUNREACH, EHOSTDOWN, EHOSTUNREACH, ETIMEDOUT, ECONNREFUSED})
        if (error == QString::fromLocal8Bit(std::strerror(code))) return true;
    return false;
}

// The report of a cycle on the machine's share, read quietly; nothing when the share does not
// deliver it.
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

// Why the files of a cycle could not be read into one.
struct Unread {
    QD_Report_Look Look = QD_Report_Look::Unreadable;
    QString What;   // the report, sample file or share named
    QString Error;
    bool Share = false;  // the share itself was not reached
    bool Left_Over = false;  // a whole report, left from before: it may be stored as it is
    bool Unproved = false;   // a whole report not proved new: it may be stored as it is, asked first
    QD_Report_Standing Standing{};
    bool Stopped = false;  // the program is stopping: not read, which proves nothing
};

// One import: the progress window it keeps open and the failure exit.
class Import {
public:
    Import(int16_t index, int32_t cycle, QD_Import_Hooks* hooks)
        : index_(index), machine_(Sterilizers[index]), cycle_(cycle), hooks_(hooks) {}

    int16_t Run(QString& file_base_name);
    QD_Report_Seen Look();

private:
    QD_Report_Wait& Wait() { return hooks_ && hooks_->Wait ? *hooks_->Wait : report_waits[index_]; }
    // The report is read, or its cycle given up: nothing waits for it, nor for an answer on it.
    void Forget_Report_Wait() {
        QD_Report_Wait& wait = Wait();
        if (wait.Cycle < 0) return;
        Drop_Machine_Question(QD_Question_Machine(index_), Wait_Topic(wait.Cycle));
        wait = QD_Report_Wait{};
    }
    // The question that ends the wait, with what it states, and how its choices are ordered.
    Machine_Question Wait_Question(const Unread& unread, const QD_Cycle_Identity* read) const;
    static Wait_Answer Answer_Meaning(const Unread& unread, int choice);
    // The share has not answered since the wait noted it: told once, and again once a day.
    void Tell_Share_Away(QD_Report_Wait& wait, const Unread& unread, qint64 now);
    // Told with the machine and the cycle it is about.
    int16_t Fail(const QString& message) {
        Show_Message(Cycle_Question(message), Icon_Critical);
        progress_.reset();
        return Download_Failed;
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
    // Reads a file of the share quietly; what could not be read, if anything. A report missing is
    // told when `tell_missing` (Tell_Missing_Report).
    std::optional<Unread> Read_File(const QString& path, QByteArray& bytes, bool tell_missing);
    // The same, then parsed as a document that messages name by `url`.
    std::optional<Unread> Read_Document(const QString& path, const QString& url, QByteArray& bytes,
                                        Xml_Document& document, bool tell_missing);
    // A serial longer than a cycle's name takes is refused, with a log line, before anything is kept.
    bool Serial_Refused();
    // Keeps the local copy of a share file (an older copy of other bytes is kept aside), asking
    // again while the operator wants; a copy that cannot be kept sets `copies_refused`.
    void Keep_Copy(const QString& share_path, const std::optional<QString>& local_path, const QByteArray& bytes,
                   QString& copies_refused);
    // The cycle file's blocks from the parsed files; false with `error` set.
    bool Build_Blocks(QString& error);
    // The report of this cycle is missing while the machine's last finished cycle's report is on
    // the share: the operator is told once, as the machine's later cycles wait for this one.
    void Tell_Missing_Report(const QString& share_path, const QString& error);

    // The files cannot be read into the new cycle yet: wait quietly, then ask. Nothing: the
    // operator chose to store the report read as it is.
    std::optional<int16_t> Not_Yet_Readable(const Unread& unread, const QD_Cycle_Identity* read = nullptr);

    const int16_t index_;
    const Sterilizer_Record& machine_;
    const int32_t cycle_;
    QD_Import_Hooks* const hooks_;
    std::unique_ptr<Progress_Window> progress_;
    QString share_report_, share_samples_;
    QByteArray report_bytes_, sample_bytes_;
    Xml_Document report_document_, sample_document_;
    QD_Report report_;
    QString base_name_;
    QList<Archive_Block> blocks_;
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
        if (!Ask_About_Cycle(Get_Text(509.5).replace(QLatin1String("%s"), *folder), Icon_Exclamation)) {
            refused = Missing_Folder_Text(*folder);
            return std::nullopt;
        }
    }
    return folder;
}

std::optional<Unread> Import::Read_File(const QString& path, QByteArray& bytes, bool tell_missing) {
    const QString share_folder = QD_Share_Folder(machine_.IP_Address);
    // A failure that a stop may have caused is no finding about the share or the file.
    Unread stopped{QD_Report_Look::Unreadable, path, QStringLiteral("stopping")};
    stopped.Stopped = true;
    if (Stop_Asked()) return stopped;
    {
        const Quiet_Link_Faults quiet;
        QString failure;
        if (Connect_to_Network_Resource(share_folder, QD_Share_User, QD_Share_Password, &failure) != 0)
            return Stop_Asked() ? stopped : Unread{QD_Report_Look::Unreadable, share_folder, failure, true};
    }
    QString error;
    if (Read_Share_File(path, bytes, error)) return std::nullopt;
    if (Stop_Asked()) return stopped;
    // A file is known missing only in a folder that is there: a share folder of this computer that
    // has gone is a share not reached.
    if ((!Is_UNC_Path(share_folder) && !QFileInfo(share_folder).isDir()) || Is_Share_Unreached_Error(error))
        return Unread{QD_Report_Look::Unreadable, share_folder, error, true};
    if (tell_missing && Is_Absent_Error(error)) Tell_Missing_Report(path, error);
    return Unread{Is_Absent_Error(error) ? QD_Report_Look::Absent : QD_Report_Look::Unreadable, path, error};
}

std::optional<Unread> Import::Read_Document(const QString& path, const QString& url, QByteArray& bytes,
                                            Xml_Document& document, bool tell_missing) {
    if (auto unread = Read_File(path, bytes, tell_missing)) return unread;
    QString error;
    if (!Active_Xml_Reader().Parse(bytes, url, document, error)) return Unread{QD_Report_Look::Cut, path, error};
    return std::nullopt;
}

bool Import::Serial_Refused() {
    if (report_.Serial.size() <= kQD_Most_Serial_Chars) return false;
    if (const auto told = serials_refused.find(index_); told != serials_refused.end() && told->second == cycle_) return true;
    serials_refused[index_] = cycle_;
    TraceLog_Always(machine_.Name + QStringLiteral(": cycle %1: the serial of '%2' is %3 characters long, past the %4 "
                                                   "a cycle's name takes: the report cannot be read")
                                        .arg(cycle_)
                                        .arg(share_report_)
                                        .arg(report_.Serial.size())
                                        .arg(kQD_Most_Serial_Chars));
    return true;
}

void Import::Keep_Copy(const QString& share_path, const std::optional<QString>& local_path, const QByteArray& bytes,
                       QString& copies_refused) {
    while (copies_refused.isEmpty()) {
        QString error;
        if (Keep_Local_Copy(*local_path, bytes, error)) return;
        // Names the copy that refused as well as the share's file.
        const QString question =
            Get_Text(293).arg(share_path, *local_path) + QStringLiteral(" (") + error + QStringLiteral("). ") + Get_Text(244);
        if (!Ask_About_Cycle(question, Icon_Exclamation)) copies_refused = Get_Text(245);
    }
}

bool Import::Build_Blocks(QString& error) {
    if (!Read_QD_Report(report_document_, ReportData_Tag_Name, report_, error)) return false;
    Step(5);

    base_name_ = QD_File_Base_Name(report_.Serial, report_.Cycle_Number);
    const Archive_Block header = Section_Block(100, QD_Header_Lines(report_, machine_.IP_Address, base_name_));
    Step(3);

    report_document_ = Xml_Document();
    const QList<const Xml_Element*> elements = Select_Nodes(sample_document_, QStringLiteral("/root/AI"));
    if (progress_) Open_Progress(static_cast<int>(std::min<qsizetype>(elements.size(), kMax_Sample_Steps)));
    Archive_Block samples;
    samples.Lines.reserve(elements.size() + 1);
    for (const Xml_Element* element : elements) {
        QD_Sample sample;
        if (!Read_QD_Sample(sample_document_, *element, sample, error)) return false;
        samples.Lines.append(QD_Sample_Line(sample));
        Sample_Step(samples.Lines.size());
    }
    samples.Lines.append(QString());
    sample_document_ = Xml_Document();

    if (progress_) Open_Progress(std::max<int>(1, static_cast<int>(report_.Events.size())));
    QStringList event_lines;
    event_lines.reserve(report_.Events.size());
    for (const QD_Event& event : report_.Events) {
        event_lines.append(QD_Event_Line(event));
        Step();
    }
    blocks_ = {header, samples, Section_Block(101, event_lines)};
    return true;
}

void Import::Tell_Missing_Report(const QString& share_path, const QString& error) {
    const int32_t latest = machine_.Last_Finished_Cycle;
    if (latest == cycle_) return;
    std::optional<int32_t>& told = hooks_ && hooks_->Missing_Told ? *hooks_->Missing_Told : missing_reports_told[index_];
    if (told == cycle_) return;
    QString latest_path, latest_error;
    if (!Share_Report(machine_, latest, latest_path, latest_error)) return;
    told = cycle_;
    Tell_Operator(Get_Text(668).arg(machine_.Name, QString::number(cycle_), share_path, error, QString::number(latest),
                                    latest_path),
                  Icon_Exclamation);
}

Machine_Question Import::Wait_Question(const Unread& unread, const QD_Cycle_Identity* read) const {
    Machine_Question question{QD_Question_Machine(index_), Wait_Topic(cycle_), QString(), {}, Icon_Exclamation,
                              0, {}};
    question.Fields[kField_Cycles] = Numbers_Field(cycle_);
    question.Fields[kField_Gives_Up] = Numbers_Field(cycle_);
    if (hooks_ && hooks_->Counted_Before) question.Fields[kField_Counted_Before] = QStringLiteral("1");
    if ((unread.Left_Over || unread.Unproved) && read) {
        question.Icon = Icon_Question;
        question.Fields[kField_Report_Start] = read->Start_Date + u' ' + read->Start_Time;
        question.Fields[kField_May_Be_Left] = QStringLiteral("1");
        if (unread.Standing.First_Seen_Ms)
            question.Fields[kField_First_Seen_Ms] = QString::number(*unread.Standing.First_Seen_Ms);
        if (unread.Unproved) {
            // It cannot be told: storing it is offered first.
            question.Text = Get_Text(unread.Standing.Seen_After_Count ? 696.5 : 696).arg(machine_.Name, QString::number(cycle_), unread.What, QD_Start_Text(*read),
                                                unread.Standing.First_Seen_Text);
            question.Choices = {Get_Text(704), Get_Text(703), Get_Text(703.5)};
        } else {
            question.Text = Get_Text(697).arg(machine_.Name, QString::number(cycle_), unread.What, QD_Start_Text(*read));
            question.Choices = {Get_Text(703), Get_Text(703.5), Get_Text(704)};
        }
        return question;
    }
    question.Fields[kField_Not_Readable] = QStringLiteral("1");
    question.Text = Get_Text(684.5).arg(machine_.Name, QString::number(cycle_), unread.What, unread.Error);
    question.Choices = Yes_No_Choices();
    return question;
}

Wait_Answer Import::Answer_Meaning(const Unread& unread, int choice) {
    if (unread.Unproved) return choice == 0 ? Wait_Answer::Store : choice == 1 ? Wait_Answer::Wait : Wait_Answer::Give_Up;
    return choice == 0 ? Wait_Answer::Wait : choice == 1 ? Wait_Answer::Give_Up : Wait_Answer::Store;
}

void Import::Tell_Share_Away(QD_Report_Wait& wait, const Unread& unread, qint64 now) {
    if (!wait.Share_Away_Since_Ms || now - *wait.Share_Away_Since_Ms < kQD_Report_Wait_Ms) return;
    if (wait.Share_Told_Ms && now - *wait.Share_Told_Ms < kShare_Told_Again_Ms) return;
    const qint64 wall_s = Wall_Clock_Ms() / 1000;
    std::optional<qint64>* kept = hooks_ ? hooks_->Share_Told_Wall_S : nullptr;
    // Told before a restart, where only the wall clock spans the gap: stepped either way, it tells
    // it again. Within a run the steady clock alone says when a day has passed.
    if (!wait.Share_Told_Ms && kept && *kept && std::abs(wall_s - **kept) * 1000 < kShare_Told_Again_Ms) return;
    wait.Share_Told_Ms = now;
    if (kept) *kept = wall_s;
    Tell_Operator(Get_Text(695.5).arg(machine_.Name, unread.What, wait.Share_Away_Since_Text, unread.Error),
                  Icon_Exclamation);
}

std::optional<int16_t> Import::Not_Yet_Readable(const Unread& unread, const QD_Cycle_Identity* read) {
    progress_.reset();
    // Nothing waited, asked or told on a read the stop cut short: the cycle stays offered.
    if (unread.Stopped) return Download_Out_Of_Step;
    const qint64 now = retry_clock.Now_Ms();
    QD_Report_Wait& wait = Wait();
    const bool fresh = wait.Cycle != cycle_;
    if (fresh) {
        if (wait.Cycle >= 0) Drop_Machine_Question(QD_Question_Machine(index_), Wait_Topic(wait.Cycle));
        // The share not answering is the machine's, not the cycle's: told once, whichever cycle waits.
        QD_Report_Wait next{cycle_, now};
        if (wait.Share_Away_Since_Ms) {
            next.Share_Away_Since_Text = wait.Share_Away_Since_Text;
            next.Share_Told_Ms = wait.Share_Told_Ms;
        }
        wait = next;
    }
    const QString trace = machine_.Name + QStringLiteral(": cycle %1: '").arg(cycle_) + unread.What +
                          QStringLiteral("' (") + unread.Error + u')';
    if (fresh) TraceLog(trace + QStringLiteral(" cannot be read yet; read again quietly at the next polls"));
    // While the share does not answer nothing is given up: the wait stands still, told once (a day).
    if (unread.Share) {
        if (!wait.Share_Away_Since_Ms) wait.Share_Away_Since_Ms = now;
        if (wait.Share_Away_Since_Text.isEmpty())
            wait.Share_Away_Since_Text =
                QDateTime::fromMSecsSinceEpoch(Wall_Clock_Ms()).toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
        Tell_Share_Away(wait, unread, now);
        return Download_Out_Of_Step;
    }
    if (wait.Share_Away_Since_Ms) wait.Since_Ms += now - *wait.Share_Away_Since_Ms;
    wait.Share_Away_Since_Ms.reset();
    wait.Share_Away_Since_Text.clear();
    wait.Share_Told_Ms.reset();
    // The answer counts only now, at this poll, with the report still not readable.
    if (const auto answer = Take_Machine_Answer(QD_Question_Machine(index_), Wait_Topic(cycle_))) {
        const Wait_Answer meaning = Answer_Meaning(unread, answer->Choice);
        if (answer->Choice == kNot_Answered) {
            wait.Asked = false;
        } else if (meaning == Wait_Answer::Wait) {
            // Waited for quietly again, and asked again at the end.
            wait = QD_Report_Wait{cycle_, now};
            if (hooks_) hooks_->Waited_On_By_Operator = true;
            TraceLog_Always(trace + QStringLiteral(": the operator waits for it; read again quietly, and asked again "
                                                   "in two minutes"));
            return Download_Out_Of_Step;
        } else if (meaning == Wait_Answer::Give_Up) {
            Forget_Report_Wait();
            if (hooks_) hooks_->Given_Up_By_Operator = true;
            return Download_Given_Up;
        } else if ((unread.Left_Over || unread.Unproved) && read && answer->Text == Wait_Question(unread, read).Text) {
            // Only the report the question named may be stored as it is.
            Forget_Report_Wait();
            TraceLog_Always(trace + QStringLiteral(": stored as it is, by the operator's choice"));
            return std::nullopt;
        }
        wait.Asked = false;  // left unanswered, or its report changed meanwhile: asked again
    }
    if (!QD_Report_Wait_Ended(wait, now) || wait.Asked || Link_Faults_Quiet()) return Download_Out_Of_Step;
    // The cycle stored already under this number, still there after the wait: offered again.
    if (unread.Look == QD_Report_Look::Held && read && hooks_ && hooks_->Offered_After_Wait &&
        hooks_->Offered_After_Wait(*read)) {
        Forget_Report_Wait();
        TraceLog_Always(machine_.Name + QStringLiteral(": cycle %1: its report is still that of the cycle stored "
                                                       "already under this number, two minutes on: that cycle "
                                                       "offered again; acknowledged, not stored again")
                                            .arg(cycle_));
        return Download_Already_Stored;
    }
    // The question does not hold the polls: this machine waits for the answer, the others go on.
    wait.Asked = Ask_Machine_Question(Wait_Question(unread, read));
    return Download_Out_Of_Step;
}

QD_Report_Seen Import::Look() {
    QD_Report_Seen seen;
    seen.Cycle.Cycle = cycle_;
    const QString share_folder = QD_Share_Folder(machine_.IP_Address);
    const auto share_report = QD_Share_File(share_folder, QD_XML_File_Name(cycle_, Report_Filename_Format));
    if (!share_report) return seen;
    share_report_ = *share_report;
    // The report alone tells the cycle: no sample file is opened to look.
    if (const auto unread = Read_Document(share_report_, share_report_, report_bytes_, report_document_, false)) {
        seen.Look = unread->Share ? QD_Report_Look::Share_Unreachable : unread->Look;
        return seen;
    }
    QString error;
    if (!Read_QD_Report(report_document_, ReportData_Tag_Name, report_, error)) {
        seen.Look = QD_Report_Look::Cut;
        return seen;
    }
    if (Serial_Refused()) return seen;
    base_name_ = QD_File_Base_Name(report_.Serial, report_.Cycle_Number);
    seen.Cycle = QD_Cycle_Identity{cycle_, base_name_, report_.Start_Date, report_.Start_Time};
    const QList<Archive_Block> header{Section_Block(100, QD_Header_Lines(report_, machine_.IP_Address, base_name_))};
    seen.Look = Find_Held_QD_Report(base_name_, header) ? QD_Report_Look::Held : QD_Report_Look::Readable;
    return seen;
}

int16_t Import::Run(QString& file_base_name) {
    const QString share_folder = QD_Share_Folder(machine_.IP_Address);
    const QString report_name = QD_XML_File_Name(cycle_, Report_Filename_Format);
    const QString sample_name = QD_XML_File_Name(cycle_, AI_Filename_Format);
    const bool waited_for = Wait().Cycle == cycle_;

    // A folder that cannot take the report copies does not end the import: its cycle file is then
    // handed over as one the archive refused, so that the cycle is never acknowledged with nothing
    // kept anywhere.
    QString copies_refused;
    const auto machine_folder = Copies_Folder(copies_refused);

    const auto share_report = QD_Share_File(share_folder, report_name);
    const auto share_samples = QD_Share_File(share_folder, sample_name);
    const std::optional<QString> local_report = machine_folder ? Path_In_Folder(*machine_folder, report_name) : std::nullopt;
    const std::optional<QString> local_samples = machine_folder ? Path_In_Folder(*machine_folder, sample_name) : std::nullopt;
    if (!share_report || !share_samples) return Fail(Refused_Name_Failure(share_folder, share_report ? sample_name : report_name));
    if (machine_folder && (!local_report || !local_samples))
        return Fail(Refused_Name_Failure(*machine_folder, local_report ? sample_name : report_name));
    share_report_ = *share_report;
    share_samples_ = *share_samples;

    // Messages name a document by its copy, or by the share file when no copy could be kept.
    const QString report_url = local_report.value_or(*share_report);
    const QString samples_url = local_samples.value_or(*share_samples);
    // Nothing is kept of reports not readable yet: the whole ones are copied once they parse. The
    // report alone tells whether the cycle is new: the sample file is read only for a cycle stored.
    if (const auto unread = Read_Document(share_report_, report_url, report_bytes_, report_document_, true))
        return *Not_Yet_Readable(*unread);
    QString error;
    const bool report_read = Read_QD_Report(report_document_, ReportData_Tag_Name, report_, error);
    // Refused before anything is kept: a report that cannot be read.
    if (report_read && Serial_Refused())
        return *Not_Yet_Readable(Unread{QD_Report_Look::Unreadable, *share_report, QLatin1String(kSerial_Refused)});
    const QString base_name = report_read ? QD_File_Base_Name(report_.Serial, report_.Cycle_Number) : QString();
    const QD_Cycle_Identity identity{cycle_, base_name, report_.Start_Date, report_.Start_Time};
    if (report_read) {
        if (hooks_) hooks_->Read = identity;
        // A cycle stored already: offered again, or an old report under the number of a new cycle.
        const QList<Archive_Block> header{Section_Block(100, QD_Header_Lines(report_, machine_.IP_Address, base_name))};
        if (const auto held = Find_Held_QD_Report(base_name, header)) {
            if (hooks_ && hooks_->Offered_Again && hooks_->Offered_Again(identity)) {
                Forget_Report_Wait();
                file_base_name = base_name;
                return Download_Already_Stored;
            }
            const auto waited =
                Not_Yet_Readable(Unread{QD_Report_Look::Held, *share_report, Get_Text(686.5).arg(*held)}, &identity);
            if (waited == Download_Already_Stored) file_base_name = base_name;
            return waited.value_or(Download_Out_Of_Step);
        }
        // A report left from before under the number of the new cycle, or one not proved new: waited
        // for as a late one.
        const QD_Report_Standing standing = hooks_ && hooks_->Standing ? hooks_->Standing(identity) : QD_Report_Standing{};
        if (standing.Is != QD_Report_Standing::New) {
            Unread left{QD_Report_Look::Readable, *share_report, Get_Text(697.5).arg(QD_Start_Text(identity))};
            left.Left_Over = standing.Is == QD_Report_Standing::Left_From_Before;
            left.Unproved = standing.Is == QD_Report_Standing::Unproved;
            left.Standing = standing;
            if (const auto waited = Not_Yet_Readable(left, &identity)) return *waited;
        }
    }
    if (const auto unread = Read_Document(share_samples_, samples_url, sample_bytes_, sample_document_, false))
        return *Not_Yet_Readable(*unread);

    if (!waited_for) Open_Progress(kHeader_Steps);
    Step(3);
    if (machine_folder) {
        Keep_Copy(*share_report, local_report, report_bytes_, copies_refused);
        Keep_Copy(*share_samples, local_samples, sample_bytes_, copies_refused);
    }
    report_bytes_.clear();
    sample_bytes_.clear();
    Step();
    if (!Build_Blocks(error)) return Fail(error);
    Forget_Report_Wait();
    if (hooks_ && hooks_->Before_Store) hooks_->Before_Store(identity);

    // The serial of the report names the file: it must name one directly in the archive folder.
    // Without its report copies a cycle is not archived: it goes where the archive's refusals go.
    const auto cycle_file = Archive_File_Path(Archive_Kind::QD_Cycle, base_name_);
    if (!cycle_file) error = Refused_Name_Failure(Commesse_Directory, base_name_ + Archive_Extension(Archive_Kind::QD_Cycle));
    else if (!copies_refused.isEmpty()) error = copies_refused;
    bool stored_before = false;
    const bool refused = !cycle_file || !copies_refused.isEmpty();
    if (refused || !Store_QD_Cycle_File(*cycle_file, blocks_, error, &stored_before)) {
        // The notice names what the archive refused, or the archive folder that is missing.
        if (cycle_file && !QFileInfo(Commesse_Directory).isDir()) error = Missing_Folder_Text(*cycle_file);
        else if (!refused) error = Failure_Naming(*cycle_file, error);
        Keep_Refused_Download(Archive_Kind::QD_Cycle, base_name_, blocks_,
                              QD_Machine_Folder(machine_.Factory_Number).value_or(QString()));
        return Fail(error);
    }

    file_base_name = base_name_;
    progress_.reset();
    return stored_before ? Download_Already_Stored : Download_Stored;
}

}  // namespace

int16_t Download_QD_Cycle(int16_t Machine, int32_t Cycle_Number, QString& File_Base_Name, QD_Import_Hooks* hooks) {
    if (Machine < 1 || Machine > kMax_Machines) return Download_Failed;
    return Import(Machine, Cycle_Number, hooks).Run(File_Base_Name);
}

QD_Report_Seen Look_At_QD_Report(int16_t Machine, int32_t Cycle_Number) {
    if (Machine < 1 || Machine > kMax_Machines) return {};
    return Import(Machine, Cycle_Number, nullptr).Look();
}

QString QD_Wait_Topic(int32_t Cycle_Number) { return QStringLiteral("report of cycle %1").arg(Cycle_Number); }

QString QD_Question_Machine(int16_t Machine) {
    const QString name = Machine >= 1 && Machine <= kMax_Machines ? Sterilizers[Machine].Name : QString();
    return QStringLiteral("%1 (sterilizer %2)").arg(name).arg(Machine);
}

bool QD_Report_Wait_Ended(const QD_Report_Wait& wait, qint64 now_ms) {
    return !wait.Share_Away_Since_Ms && now_ms - wait.Since_Ms >= kQD_Report_Wait_Ms;
}

void Set_QD_Import_Clock(qint64 (*now_ms)()) { retry_clock.Set(now_ms); }
qint64 QD_Import_Clock_Ms() { return retry_clock.Now_Ms(); }

QString QD_Start_Text(const QD_Cycle_Identity& cycle) {
    const QString date = cycle.Start_Date.trimmed();
    const QString time = cycle.Start_Time.trimmed();
    const auto pairs = [](const QString& text, QChar separator) {
        if (text.size() != 6) return text;
        return text.left(2) + separator + text.mid(2, 2) + separator + text.mid(4, 2);
    };
    return pairs(date, u'/') + u' ' + pairs(time, u':');
}

void Reset_QD_Imports() {
    report_waits.clear();
    missing_reports_told.clear();
    serials_refused.clear();
    retry_clock.Set(nullptr);
}
