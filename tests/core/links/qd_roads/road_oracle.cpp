/*
 * Judges a road from the simulated machines' truth: their counts, reads and writes of 3269 and
 * 3268, and the files under each report name, against what the program stored in the archive
 * folders and what it asked or told the person. After_Poll runs after each poll of a machine: it
 * records the poll, the share's state, the wall clock and the reports looked at, rescans the
 * stored files, then checks the writes, the fetches and the questions, in that order. Program,
 * Link and Share record the times the checks use as starting points. At_End checks the notices,
 * then requires every cycle that stood readable through the settling time to be held by exactly
 * one file. Flag keeps one finding per machine, kind and cause.
 */
#include "core/links/qd_roads/road_oracle.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

#include "core/archive/archive_paths.h"
#include "core/archive/archive_reader.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"

namespace {

// The late-report wait: how long after its count a cycle's report may still arrive, used by the
// fetch, question and write checks.
constexpr int64_t kReport_Wait_S = 120;
// A number counts as at or below another only when it lies at most this far behind it, modulo
// 65536.
constexpr int kCounting_Distance = 1000;
// A cycle whose report stood readable this long at the end of a quiet settling time is held.
constexpr int64_t kSettled_S = 900;
constexpr int64_t kTen_Minutes_S = 600;

// Distance from `low` up to `high` on the 16-bit wrap, always 0 to 65535: Ahead(2, 65535) is
// (-65533 + 65536) % 65536 = 3.
int Ahead(int high, int low) { return ((high - low) % 65536 + 65536) % 65536; }
// At_Or_Below(65535, 2) holds across the wrap (Ahead is 3); At_Or_Below(5, 3) does not, since
// Ahead(3, 5) is 65534.
bool At_Or_Below(int number, int high) { return Ahead(high, number) <= kCounting_Distance; }

// "DDMMYY hhmmss" of the cycle a QD cycle file holds; empty when it holds none.
QString Key_Of_File(const QString& path) {
    QStringList lines;
    QString error;
    // An unreadable file, or one with no cycle or no date or time, yields an empty key, which
    // every caller treats as holding no cycle.
    if (!Read_Archive_Lines(path, lines, error)) return {};
    const std::array<int, 1> data{100};
    const auto cycle = First_Cycle(lines, data);
    if (!cycle) return {};
    const auto date = Header_Value(cycle->Data, 3, Value_Marker::Colon_Blank);
    const auto time = Header_Value(cycle->Data, 4, Value_Marker::Colon_Blank);
    if (!date || !time) return {};
    return date->trimmed() + u' ' + time->trimmed();
}

QList<int> Numbers_In(const QString& list) {
    QList<int> numbers;
    // Any part that is not a number reads as 0.
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) numbers.append(part.trimmed().toInt());
    return numbers;
}

// The cycle numbers a question's text names, where it carries no fields: "5", "5 and 6", "5 to 9";
// numbers inside paths and addresses are not cycle numbers.
QList<int> Numbers_In_Text(const QString& text) {
    QList<int> numbers;
    // The look-behind and look-ahead reject digits touching a letter, digit, underscore, dot,
    // slash, backslash or colon, so numbers inside names, paths and addresses are skipped.
    static const QRegularExpression number(QStringLiteral("(?<![\\w.\\\\/:])(\\d+)(?:\\s+to\\s+(\\d+))?(?![\\w.\\\\/:])"));
    for (auto it = number.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const int first = match.captured(1).toInt();
        const int last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
        // A range walks on the wrap, so "65534 to 1" gives 65534, 65535, 0, 1. The whole list
        // stops at 2000 numbers, which also ends a range whose end lies far round the wrap.
        for (int n = first; numbers.size() < 2000 && n != (last + 1) % 65536; n = (n + 1) % 65536) numbers.append(n);
    }
    return numbers;
}

// The arguments %1, %2, ... of text `id` as `shown` fills them in; none when it is another text.
QMap<int, QString> Arguments_Of(double id, const QString& shown) {
    // Turns the text's pattern into an anchored expression: the literal pieces are escaped and
    // each %n becomes a lazy group, while `order` records which argument each group fills. For a
    // pattern "Cycle %1 of %2" and the shown "Cycle 5 of A", the result is {1: "5", 2: "A"}. Only
    // one-digit markers are recognised; any other "%" stays literal.
    const QString pattern = Get_Text(id);
    static const QRegularExpression marker(QStringLiteral("%(\\d)"));
    QString expression = QStringLiteral("^");
    QList<int> order;
    qsizetype from = 0;
    for (auto it = marker.globalMatch(pattern); it.hasNext();) {
        const auto match = it.next();
        expression += QRegularExpression::escape(pattern.mid(from, match.capturedStart() - from)) + QStringLiteral("(.*?)");
        order << match.captured(1).toInt();
        from = match.capturedEnd();
    }
    expression += QRegularExpression::escape(pattern.mid(from)) + u'$';
    const auto match = QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption).match(shown);
    QMap<int, QString> arguments;
    // A shown text that does not match gives an empty map, which the callers read as another text.
    if (match.hasMatch())
        for (qsizetype i = 0; i < order.size(); ++i) arguments[order[i]] = match.captured(static_cast<int>(i + 1));
    return arguments;
}

}  // namespace

Road_Checks Road_Checks::From_Environment() {
    Road_Checks checks;
    // Each check is on unless its variable is exactly "0"; unset counts as on.
    checks.Fields = qEnvironmentVariable("QD_ROADS_FIELDS") != QLatin1String("0");
    checks.Share_Use = qEnvironmentVariable("QD_ROADS_SHARE_USE") != QLatin1String("0");
    return checks;
}

QStringList Road_Oracle::Kinds() const {
    QStringList kinds;
    for (const QString& finding : findings_) {
        // The kind is the text between the leading '[' and the first ']', as Flag writes it; kinds
        // come in the order first found, each once.
        const QString kind = finding.section(u']', 0, 0).mid(1);
        if (!kinds.contains(kind)) kinds << kind;
    }
    return kinds;
}

void Road_Oracle::Flag(size_t machine, const QString& kind, const QString& cause, const QString& text) {
    Machine_State& s = state_[machine];
    // The kind and cause are joined into one key per machine, so a later finding with the same key
    // is dropped even when its text differs.
    if (s.flagged.contains(kind + cause)) return;
    s.flagged.insert(kind + cause);
    findings_ << QStringLiteral("[%1] %2: %3").arg(kind, machines_[machine].Name, text);
}

void Road_Oracle::Program(bool running, int64_t at, bool memory_lost) {
    running_ = running;
    // Every start is kept with whether memory was lost, for the notice check to find the run a
    // notice fell in.
    if (running) runs_.emplace_back(at, memory_lost);
    if (running) {
        run_start_ = at;
        memory_lost_ = memory_lost;
        // After a memory loss, looks made before the start no longer count as proof that a report
        // is new (see Proved_New).
        if (memory_lost) looks_kept_from_ = at;
    }
}

void Road_Oracle::Link(size_t machine, bool up, int64_t at) {
    state_[machine].link_up = up;
    // link_back marks the last time the link came up; the fetch and write checks measure from it.
    if (up) state_[machine].link_back = at;
}

void Road_Oracle::Share(size_t machine, bool up, int64_t at) {
    // An outage is recorded only on a change from up to down, so repeated downs add one entry;
    // At_End counts outages from these times.
    if (!up && state_[machine].share_up) state_[machine].share_lost.push_back(at);
    state_[machine].share_up = up;
    if (up) state_[machine].share_back = at;
}

// Searches backwards from `index` for the nearest earlier count of the same life whose number is
// one lower on the wrap (65535 below 0). It returns null for the first count of a life.
const QD_Truth_Count* Road_Oracle::Below(size_t machine, size_t index) const {
    const auto& counts = machines_[machine].Model->Truth().Counts();
    const QD_Truth_Count& c = counts[index];
    for (size_t j = index; j-- > 0;)
        if (counts[j].Life == c.Life && counts[j].Number == (c.Number + 65535) % 65536) return &counts[j];
    return nullptr;
}

// Returns the earliest time the number below this count was dealt with: its cycle first held, or
// the first taken 3269 write in the list, of the same life, at or after the count below, at or
// past that number. With no count below, the first read of the life acknowledging at or past it
// counts instead. No such event gives nothing.
std::optional<int64_t> Road_Oracle::Lower_Dealt_With(size_t machine, size_t index) const {
    const Machine_State& s = state_[machine];
    const QD_Truth& truth = machines_[machine].Model->Truth();
    const QD_Truth_Count& c = truth.Counts()[index];
    const QD_Truth_Count* below = Below(machine, index);
    std::optional<int64_t> dealt;
    if (below && !below->Key.isEmpty() && s.held_at.contains(below->Key)) dealt = s.held_at[below->Key];
    const int below_number = (c.Number + 65535) % 65536;
    const int64_t below_at = below ? below->Counted_At : 0;
    for (const QD_Truth_Write& w : truth.Writes())
        if (w.Taken && w.Life == c.Life && w.At >= below_at && At_Or_Below(below_number, w.Value)) {
            dealt = std::min(dealt.value_or(w.At), w.At);
            break;
        }
    // The first of a counter life: 3269 read at or past the number below it.
    for (const QD_Truth_Read& read : truth.Reads())
        if (!below && read.Life == c.Life && At_Or_Below(below_number, read.Acknowledged)) {
            dealt = std::min(dealt.value_or(read.At), read.At);
            break;
        }
    return dealt;
}

// True only when the report under the cycle's number holds this cycle at `at` and the program
// looked at that name after the starting point and before the report took its current content, so
// it saw the name change. The starting point is the later of the memory-loss start and the count
// below, or the life's first read when there is no count below.
bool Road_Oracle::Proved_New(size_t machine, size_t index, int64_t at) const {
    const QD_Sterilizer_Model& model = *machines_[machine].Model;
    const QD_Truth_Count& c = model.Truth().Counts()[index];
    const QString report = model.Report_Name(c.Number);
    int64_t came = 0;
    if (model.Truth().Holds(report, at, &came) != c.Key) return false;
    int64_t from = looks_kept_from_;
    if (const QD_Truth_Count* below = Below(machine, index)) {
        from = std::max(from, below->Counted_At);
    } else {
        for (const QD_Truth_Read& read : model.Truth().Reads())
            if (read.Life == c.Life) {
                from = std::max(from, read.At);
                break;
            }
    }
    // Looks are keyed by upper-case name, as After_Poll stores them.
    const auto looks = state_[machine].report_looks.find(report.toUpper());
    return looks != state_[machine].report_looks.end() &&
           std::any_of(looks->second.begin(), looks->second.end(), [&](int64_t look) { return look >= from && look < came; });
}

// True when a taken 3269 write moved past this count after it was counted and before `since`, the
// time it stood readable, under rule 2's exceptions. A later life passes every number; the same
// life passes numbers at or below the value.
bool Road_Oracle::Passed_Before_Readable(size_t machine, const QD_Truth_Count& count, int64_t since,
                                         bool own_report_away) const {
    const QD_Sterilizer_Model& model = *machines_[machine].Model;
    for (const QD_Truth_Write& w : model.Truth().Writes()) {
        // Past it: a later number of its life, or any number once the counter went back after it.
        const bool past = w.Life > count.Life || (w.Life == count.Life && At_Or_Below(count.Number, w.Value));
        if (!w.Taken || !past || w.At < count.Counted_At || w.At >= since) continue;
        // No whole report under its number then (rule 2 (b)); or another one that the write took for
        // the cycle offered again, and this report came more than ten minutes later (rule 2 (c)).
        const QString held = model.Truth().Holds(model.Report_Name(count.Number), w.At);
        // At the end the oracle asks whether the report was away when passed, so a write made
        // while this very report stood is not counted.
        if (own_report_away && held == count.Key) continue;
        // The name holding nothing, or a value starting with "cut:", counts as no whole report. A
        // report arriving more than 600 s after the write also counts: written at 1000 and
        // readable from 1700, the cycle was passed.
        if (held.isEmpty() || held.startsWith(QLatin1String("cut:")) || since > w.At + kTen_Minutes_S) return true;
        // Counted before the counter went back, its own report not there when 3269 passed it (rule 2 (b)).
        if (w.Life > count.Life && held != count.Key) return true;
    }
    return false;
}

// Used to excuse an old report stored in place of a newer cycle of the same number. It returns
// true when the old cycle started later than the latest stored cycle numbered just below, and no
// look by `at` found the newer cycle under the report name. The program could then take the old
// report for the next cycle by its start.
bool Road_Oracle::New_By_Start(size_t machine, const QD_Truth_Count& real, const QD_Truth_Count& newer, int64_t at) const {
    const Machine_State& s = state_[machine];
    const QD_Sterilizer_Model& model = *machines_[machine].Model;
    const int below = (newer.Number + 65535) % 65536;
    const Held_File* held_below = nullptr;
    // Among held files numbered one below, keeps the one first seen last.
    for (const auto& [path, file] : s.files)
        if (file.Number == below && !file.Key.isEmpty() && (!held_below || file.First_Seen > held_below->First_Seen))
            held_below = &file;
    // "DDMMYY hhmmss" as "YYMMDDhhmmss", which orders.
    const auto ordered = [](const QString& key) { return key.mid(4, 2) + key.mid(2, 2) + key.left(2) + key.mid(7); };
    if (!held_below || ordered(real.Key) <= ordered(held_below->Key)) return false;
    const QString report = model.Report_Name(newer.Number);
    const auto looks = s.report_looks.find(report.toUpper());
    // With no look at the name at all, the program never saw the newer cycle there.
    if (looks == s.report_looks.end()) return true;
    return std::none_of(looks->second.begin(), looks->second.end(), [&](int64_t look) {
        return look <= at && model.Truth().Holds(report, look) == newer.Key;
    });
}

// Only for a count of an earlier life, and only when no read in that life after its count finished
// at or past it. It then walks down the life's lower numbers: the first with no key excuses the
// count, and a held one, or the chain's end, does not.
bool Road_Oracle::Above_Look_Ends_Below(size_t machine, size_t index) const {
    const QD_Truth& truth = machines_[machine].Model->Truth();
    const auto& counts = truth.Counts();
    const QD_Truth_Count& c = counts[index];
    if (c.Life >= truth.Life()) return false;
    for (const QD_Truth_Read& read : truth.Reads())
        if (read.Life == c.Life && read.At >= c.Counted_At && At_Or_Below(c.Number, read.Finished)) return false;
    for (const QD_Truth_Count* below = Below(machine, index); below;
         below = Below(machine, static_cast<size_t>(below - counts.data()))) {
        if (below->Key.isEmpty()) return true;
        if (state_[machine].held_at.contains(below->Key)) return false;
    }
    return false;
}

int Road_Oracle::Polls_After(size_t machine, int64_t at) const {
    const auto& polls = state_[machine].polls;
    // Counts the polls strictly after `at`; the list is in time order because After_Poll appends
    // as time moves on.
    return static_cast<int>(polls.end() - std::upper_bound(polls.begin(), polls.end(), at));
}

// Both the report and the sample file must hold this cycle's key at `at`, and the share must be up
// now. The result is the latest of when each took its content and when the share came back: report
// since 100, samples since 130, share back since 50 gives 130.
std::optional<int64_t> Road_Oracle::Readable_Since(size_t machine, const QD_Truth_Count& count, int64_t at) const {
    const Machine_State& s = state_[machine];
    if (!s.share_up || count.Key.isEmpty()) return std::nullopt;
    const QD_Sterilizer_Model& model = *machines_[machine].Model;
    int64_t report_since = 0, samples_since = 0;
    if (model.Truth().Holds(model.Report_Name(count.Number), at, &report_since) != count.Key) return std::nullopt;
    if (model.Truth().Holds(model.Samples_Name(count.Number), at, &samples_since) !=
        count.Key)
        return std::nullopt;
    return std::max({report_since, samples_since, s.share_back});
}

// Readable at `to` with content unchanged since `from` or earlier, as Holds gives the start of the
// current content.
bool Road_Oracle::Readable_Throughout(size_t machine, const QD_Truth_Count& count, int64_t from, int64_t to) const {
    const auto since = Readable_Since(machine, count, to);
    return since && *since <= from;
}

// Known to the program when counted after its first read, or when still unacknowledged at that
// read: in the first read's life, 1 to 1000 ahead of what it acknowledged. With 10 acknowledged,
// 11 to 1010 are known and 10 is not.
bool Road_Oracle::Known_To_Program(size_t machine, const QD_Truth_Count& count) const {
    const Machine_State& s = state_[machine];
    if (!s.first_read) return false;
    if (count.Counted_At > *s.first_read) return true;
    return count.Life == s.first_life && Ahead(count.Number, s.first_acknowledged) >= 1 &&
           Ahead(count.Number, s.first_acknowledged) <= kCounting_Distance;
}

// Looks only at this machine's questions answered by `by`. With a gives-up field, any choice but
// the default gives up the listed numbers, and a request gives them up with any choice. Without
// fields, a request answered with choice 0 gives up the numbers in its text, and any other
// question answered with choice 1 gives up those in its topic.
bool Road_Oracle::Given_Up_Named(size_t machine, int number, int64_t by) const {
    for (const Road_Question& q : person_.questions) {
        if (q.Question.Machine != machines_[machine].Question_Machine || !q.Answered_At || *q.Answered_At > by)
            continue;
        QList<int> given_up;
        if (q.Question.Fields.contains(kField_Gives_Up)) {
            // Every answer but waiting gives these up; the fields say which numbers.
            if (q.Choice != q.Question.Default_Choice || q.Question.Topic.startsWith(QLatin1String("request")))
                given_up = Numbers_In(q.Question.Fields.value(kField_Gives_Up));
        } else if (q.Question.Topic.startsWith(QLatin1String("request"))) {
            if (q.Choice == 0) given_up = Numbers_In_Text(q.Question.Text);
        } else if (q.Choice == 1) {
            given_up = Numbers_In_Text(q.Question.Topic);
        }
        if (given_up.contains(number)) return true;
    }
    return false;
}

void Road_Oracle::Scan_Held(size_t machine, int64_t at, QStringList& new_keys) {
    Machine_State& s = state_[machine];
    const QString prefix = QStringLiteral("ZZ") + machines_[machine].Factory;
    // A file gone holds nothing any more.
    for (auto it = s.files.begin(); it != s.files.end();) {
        if (QFileInfo::exists(it->first)) {
            ++it;
            continue;
        }
        if (!it->second.Key.isEmpty()) --s.held_count[it->second.Key];
        it = s.files.erase(it);
    }
    // Only names starting with "ZZ" and the factory, in the archive folder and the unsaved folder,
    // are stored cycle files.
    for (const QString& folder : {Commesse_Directory, Unsaved_Folder()}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({prefix + QStringLiteral("*")}, QDir::Files)) {
            const QString path = dir.filePath(name);
            const QFileInfo info(path);
            const auto known = s.files.find(path);
            if (known != s.files.end()) {
                // Same size and modification time: taken as unchanged, so its key is not read
                // again and it raises no finding twice.
                if (known->second.Size == info.size() && known->second.Modified_Ms == info.lastModified().toMSecsSinceEpoch())
                    continue;
                // Another cycle at the name (the earlier one kept aside under another).
                if (!known->second.Key.isEmpty()) --s.held_count[known->second.Key];
            }
            Held_File file;
            file.Key = Key_Of_File(path);
            // The five characters after the prefix give the number; anything not a number reads as
            // 0.
            file.Number = name.mid(prefix.size(), 5).toInt();
            file.First_Seen = at;
            file.Size = info.size();
            file.Modified_Ms = info.lastModified().toMSecsSinceEpoch();
            s.files[path] = file;
            if (file.Key.isEmpty()) continue;
            ++s.held_count[file.Key];
            const bool first_held = !s.held_at.contains(file.Key);
            if (first_held) {
                // held_at keeps the first time a cycle was seen stored, from which the write,
                // fetch, question and end checks measure.
                s.held_at[file.Key] = at;
                new_keys << file.Key;
            }
            // Stored as the cycle it is, once, and not a report left from before in place of a new one.
            const auto& counts = machines_[machine].Model->Truth().Counts();
            const auto real = std::find_if(counts.begin(), counts.end(),
                                           [&](const QD_Truth_Count& c) { return c.Key == file.Key; });
            if (s.held_count[file.Key] > 1)
                Flag(machine, "twice", file.Key, QStringLiteral("cycle %1 (started %2) is held by %3 files")
                                                     .arg(file.Number).arg(file.Key).arg(s.held_count[file.Key]));
            if (real == counts.end()) {
                Flag(machine, "not-what-it-is", file.Key,
                     QStringLiteral("%1 holds a cycle (started %2) the machine never counted").arg(name, file.Key));
                continue;
            }
            // A first stored report of an older life is flagged when a later cycle under the same
            // number, counted by now and known to the program, is stored nowhere. Numbers the
            // person chose to store as they are, and a mix-up the program could not see
            // (New_By_Start), are excused.
            for (const QD_Truth_Count& newer : counts)
                if (first_held && newer.Number == real->Number && newer.Life > real->Life && newer.Counted_At <= at &&
                    !newer.Key.isEmpty() && !s.held_at.contains(newer.Key) && !s.store_as_is.contains(newer.Number) &&
                    Known_To_Program(machine, newer) && !New_By_Start(machine, *real, newer, at))
                    Flag(machine, "not-what-it-is", file.Key,
                         QStringLiteral("the report of cycle %1 left from before (started %2) stored while the cycle "
                                        "counted since under that number (started %3) is held nowhere")
                             .arg(real->Number)
                             .arg(real->Key, newer.Key));
        }
    }
}

// Both loops resume where the last call stopped (reads_checked, writes_checked), so each read and
// each write is judged once, in the order the truth recorded them.
void Road_Oracle::Check_Writes(size_t machine, bool requested) {
    Machine_State& s = state_[machine];
    const QD_Truth& truth = machines_[machine].Model->Truth();
    const auto& reads = truth.Reads();
    for (; s.reads_checked < reads.size(); ++s.reads_checked) {
        const QD_Truth_Read& read = reads[s.reads_checked];
        // The first read fixes what the program knew at the start, which Known_To_Program and the
        // question checks use.
        if (!s.first_read) {
            s.first_read = read.At;
            s.first_acknowledged = read.Acknowledged;
            s.first_finished = read.Finished;
            s.first_life = read.Life;
        }
        // The program read the counter gone back, or reads it in a new life after a gap: a new
        // counter life numbers its cycles anew.
        if ((s.last_finished && Ahead(*s.last_finished, read.Finished) >= 1 &&
             Ahead(*s.last_finished, read.Finished) <= kCounting_Distance) ||
            (s.last_life && *s.last_life != read.Life))
            s.read_back.clear();
        s.last_finished = read.Finished;
        s.last_life = read.Life;
        // 3269 moves up only through the numbers after it up to 3268: read anywhere else (0 after
        // a power cut, across the wrap too), it has gone below the number it held.
        for (auto it = s.read_back.begin(); it != s.read_back.end();) {
            // A value stays read back while the acknowledgement is at most 1000 ahead of it and
            // itself at or below Finished; 0 after a power cut drops every value above 0.
            const bool above = Ahead(read.Acknowledged, *it) <= kCounting_Distance &&
                               At_Or_Below(read.Acknowledged, read.Finished);
            if (!above) it = s.read_back.erase(it);
            else ++it;
        }
        // Takes only the last write before this read's poll: when it was taken and the read
        // acknowledges its value, that value counts as read back.
        for (size_t w = truth.Writes().size(); w-- > 0;) {
            const QD_Truth_Write& write = truth.Writes()[w];
            if (write.Poll >= read.Poll) continue;
            if (write.Taken && write.Value == read.Acknowledged) s.read_back.insert(write.Value);
            break;
        }
    }
    const auto& writes = truth.Writes();
    for (; s.writes_checked < writes.size(); ++s.writes_checked) {
        const QD_Truth_Write& w = writes[s.writes_checked];
        // A requested poll may write the same value again, so the rewrite checks skip it.
        if (!requested) {
            for (const QD_Truth_Read& read : reads)
                if (read.Poll == w.Poll && read.Acknowledged == w.Value)
                    Flag(machine, "rewrite", QStringLiteral("same %1 %2").arg(w.Value).arg(w.Poll),
                         QStringLiteral("3269 written with %1, the number read from it in the same poll (at %2)")
                             .arg(w.Value)
                             .arg(w.At));
            if (s.read_back.contains(w.Value))
                Flag(machine, "rewrite", QStringLiteral("back %1").arg(w.Value),
                     QStringLiteral("3269 written with %1 again (at %2) after it was read back, with no read below "
                                    "it since")
                         .arg(w.Value)
                         .arg(w.At));
        }
        // A write that did not take moves no counter, so it cannot pass a cycle.
        if (!w.Taken) continue;
        for (const QD_Truth_Count& c : truth.Counts()) {
            // Each cycle known, counted by the write, not stored by then and at or below the
            // written value (or in any earlier life) is passed over unless given up in a question
            // naming it, or excused below.
            if (c.Key.isEmpty() || c.Counted_At > w.At || !Known_To_Program(machine, c)) continue;
            if (s.held_at.contains(c.Key) && s.held_at[c.Key] <= w.At) continue;
            const bool past = c.Life < w.Life || (c.Life == w.Life && At_Or_Below(c.Number, w.Value));
            if (!past || Given_Up_Named(machine, c.Number, w.At)) continue;
            if (c.Life < w.Life && Above_Look_Ends_Below(machine, static_cast<size_t>(&c - truth.Counts().data()))) continue;
            const bool readable = Readable_Throughout(machine, c, c.Counted_At + kReport_Wait_S, w.At);
            // Counted before the counter went back, or after a gap: passed over only when its report
            // was not readable when its late-report wait ended.
            const bool gap = c.Life < w.Life || s.link_back > c.Counted_At || run_start_ > c.Counted_At;
            if (gap && !readable) continue;
            Flag(machine, "past", c.Key,
                 QStringLiteral("3269 written with %1 at %2 past cycle %3 (counted at %4, started %5, life %6 of "
                                "%7), held nowhere, not given up in a question naming it%8")
                     .arg(w.Value)
                     .arg(w.At)
                     .arg(c.Number)
                     .arg(c.Counted_At)
                     .arg(c.Key)
                     .arg(c.Life)
                     .arg(w.Life)
                     .arg(readable ? QStringLiteral("; its report stood readable") : QString()));
        }
    }
}

void Road_Oracle::Check_Fetch(size_t machine, int64_t at) {
    Machine_State& s = state_[machine];
    const QD_Truth& truth = machines_[machine].Model->Truth();
    const QString& asker = machines_[machine].Question_Machine;
    // Each question of the machine: the numbers it names, when it closed, and whether it says the
    // report may be left from before.
    struct Asked {
        QList<int> named;
        std::optional<int64_t> closed;
        bool may_be_left;
        const Road_Question* q;
    };
    std::vector<Asked> asked;
    for (const Road_Question& q : person_.questions) {
        if (q.Question.Machine != asker) continue;
        // A question names its cycles by its cycles field, or else by the numbers in its topic.
        asked.push_back({q.Question.Fields.contains(kField_Cycles) ? Numbers_In(q.Question.Fields.value(kField_Cycles))
                                                                   : Numbers_In_Text(q.Question.Topic),
                         q.Closed_At, q.Question.Fields.value(kField_May_Be_Left) == QLatin1String("1"), &q});
    }
    const auto& counts = truth.Counts();
    for (size_t i = 0; i < counts.size(); ++i) {
        const QD_Truth_Count& c = counts[i];
        if (c.Life != truth.Life() || c.Key.isEmpty() || c.Counted_At > at || s.held_at.contains(c.Key) ||
            !Known_To_Program(machine, c) || Given_Up_Named(machine, c.Number, at))
            continue;
        // A question stands: the machine's cycles wait for the answer. One about this cycle's report
        // that could not be read, or about another report under its number, closes itself once this
        // report stands readable; the request, or a doubt about this very report, waits for the answer.
        int64_t questions_closed = 0;
        bool standing = false;
        bool doubted = false;
        // A question naming this cycle counts only when it doubts this very report: while open it
        // holds the cycle until a look proves it new, and once closed it delays the fetch like any
        // other. Any open question of the machine that does not name this cycle, and any open
        // request, holds every cycle.
        for (const auto& [named, closed, may_be_left, q] : asked) {
            if (named.contains(c.Number) && !q->Question.Topic.startsWith(QLatin1String("request"))) {
                const bool doubts_this_report =
                    may_be_left && q->Question.Fields.value(kField_Report_Start).trimmed() == c.Key;
                if (!doubts_this_report) continue;
                if (!closed) {
                    doubted = true;
                    continue;
                }
            }
            if (!closed) standing = true;
            else questions_closed = std::max(questions_closed, *closed);
        }
        // A question saying its report may be left from before holds the cycle for the answer, unless
        // a look proved the report new.
        if (standing || (doubted && !Proved_New(machine, i, at))) continue;
        const auto since = Readable_Since(machine, c, at);
        if (!since) continue;
        if (Passed_Before_Readable(machine, c, *since)) continue;
        // Every lower number dealt with: the one below stored, or 3269 written with it.
        const QD_Truth_Count* below = Below(machine, i);
        const int64_t below_at = below ? below->Counted_At : 0;
        const std::optional<int64_t> dealt = Lower_Dealt_With(machine, i);
        if (!dealt) continue;
        // The fetch is owed from the latest of these times. Readable since 500, dealt with by 480,
        // counted at 450 and all else 0 gives 500; two polls after 500 with the link up and it
        // must be stored.
        int64_t from = std::max({*since, *dealt, c.Counted_At, run_start_, s.link_back, s.share_back, questions_closed});
        // A report that stood before its count, or one the program met first after a stop, may be
        // unproved: it waits the late-report wait first.
        const bool unproved = *since < c.Counted_At || run_start_ > below_at || memory_lost_;
        if (unproved) from += kReport_Wait_S;
        if (!s.link_up || Polls_After(machine, from) < (unproved ? 3 : 2)) continue;
        Flag(machine, "fetch", c.Key,
             QStringLiteral("cycle %1 (started %2) readable since %3, every lower number dealt with by %4, no "
                            "question standing: not stored at %5, %6 polls later")
                 .arg(c.Number)
                 .arg(c.Key)
                 .arg(*since)
                 .arg(*dealt)
                 .arg(at)
                 .arg(Polls_After(machine, from)));
    }
}

void Road_Oracle::Check_Questions(size_t machine, int64_t at) {
    const Road_Machine_View& view = machines_[machine];
    const QD_Truth& truth = view.Model->Truth();
    for (qsizetype index = 0; index < person_.questions.size(); ++index) {
        const Road_Question& q = person_.questions[index];
        // A question with no machine is still taken as this machine's when its text names it, so
        // one that names its machine wrongly is caught below.
        const bool mine = q.Question.Machine == view.Question_Machine ||
                          (q.Question.Machine.isEmpty() && q.Question.Text.contains(view.Name));
        if (!mine) continue;
        // Questions are checked once each, by their place in the list, which relies on questions
        // only being appended.
        if (!questions_checked_.contains(index)) {
            questions_checked_.insert(index);
            const QString cause = QStringLiteral("q%1").arg(index);
            if (q.Question.Machine != view.Question_Machine || !q.Question.Text.contains(view.Name))
                Flag(machine, "question", cause, QStringLiteral("a question does not name its machine: ") + q.Question.Text);
            if (q.Question.Fields.isEmpty()) {
                if (checks_.Fields)
                    Flag(machine, "fields", q.Question.Topic,
                         QStringLiteral("a question carries no fields (%1): %2").arg(q.Question.Topic, q.Question.Text));
            } else {
                const auto& f = q.Question.Fields;
                const QList<int> named = Numbers_In(f.value(kField_Cycles));
                // "Counted before the counter went back": in any earlier life, as a cycle owed from
                // before stays owed when the counter goes back again.
                const int life = f.value(kField_Counted_Before) == QLatin1String("1") ? 0 : truth.Life();
                for (const int n : named) {
                    // Counted since the truth began, or before it, at or below what the first read found.
                    const Machine_State& s = state_[machine];
                    const bool counted =
                        std::any_of(truth.Counts().begin(), truth.Counts().end(), [&](const auto& c) {
                            return c.Number == n && c.Life >= life && c.Counted_At <= q.Opened_At;
                        }) ||
                        (s.first_read && life <= s.first_life && At_Or_Below(n, s.first_finished));
                    if (!counted)
                        Flag(machine, "question-false", cause,
                             QStringLiteral("a question names cycle %1, not counted in that counter life: %2")
                                 .arg(n)
                                 .arg(q.Question.Text));
                }
                for (const int n : Numbers_In(f.value(kField_Gives_Up)))
                    if (!named.contains(n))
                        Flag(machine, "question-false", cause,
                             QStringLiteral("a question's answer gives up cycle %1 it does not name: %2").arg(n).arg(q.Question.Text));
                if (f.value(kField_Not_Readable) == QLatin1String("1") && !named.isEmpty()) {
                    const auto& counts = truth.Counts();
                    for (const QD_Truth_Count& c : counts)
                        if (c.Number == named.first() && c.Life == truth.Life() && state_[machine].share_up &&
                            Readable_Since(machine, c, q.Opened_At) &&
                            *Readable_Since(machine, c, q.Opened_At) + kReport_Wait_S < q.Opened_At)
                            Flag(machine, "question-false", cause,
                                 QStringLiteral("a question says the report of cycle %1 cannot be read; it stood "
                                                "readable since %2: %3")
                                     .arg(c.Number)
                                     .arg(*Readable_Since(machine, c, q.Opened_At))
                                     .arg(q.Question.Text));
                }
                if (f.contains(kField_Report_Start) && !named.isEmpty()) {
                    const auto& states = truth.Files();
                    const auto file = states.find(view.Model->Report_Name(named.first()));
                    // Checks the report name's recorded contents for the stated start at or before
                    // the question opened.
                    const bool stood = file != states.end() && std::any_of(file->second.begin(), file->second.end(), [&](const auto& st) {
                                           return st.Holds == f.value(kField_Report_Start) && st.At <= q.Opened_At;
                                       });
                    if (!stood)
                        Flag(machine, "question-false", cause,
                             QStringLiteral("a question says a report started %1 stood under cycle %2; none did: %3")
                                 .arg(f.value(kField_Report_Start))
                                 .arg(named.first())
                                 .arg(q.Question.Text));
                }
                // When it was first seen, on the wall clock the program read at a look that saw it.
                const QMap<int, QString> said = Arguments_Of(696, q.Question.Text);
                if (said.contains(5) && !named.isEmpty() && Wall_S) {
                    const QString report = view.Model->Report_Name(named.first());
                    const auto looks = state_[machine].report_looks.find(report.toUpper());
                    const bool seen = looks != state_[machine].report_looks.end() &&
                                      std::any_of(looks->second.begin(), looks->second.end(), [&](int64_t look) {
                                          return look <= q.Opened_At && truth.Holds(report, look) == f.value(kField_Report_Start) &&
                                                 Wall_Text_At(look) == said[5];
                                      });
                    if (!seen)
                        Flag(machine, "question-false", cause,
                             QStringLiteral("a question says the report of cycle %1 was first seen %2; no look saw "
                                            "it then: %3")
                                 .arg(named.first())
                                 .arg(said[5], q.Question.Text));
                }
            }
        }
        // A question about a report closes itself within two turns of its cause ending: its cycle
        // stored. (The request's question stands for the request, the failed write's for the write.)
        if (q.Closed_At || !q.Question.Topic.startsWith(QLatin1String("report"))) continue;
        const QList<int> named = q.Question.Fields.contains(kField_Cycles)
                                     ? Numbers_In(q.Question.Fields.value(kField_Cycles))
                                     : Numbers_In_Text(q.Question.Topic);
        for (const QD_Truth_Count& c : truth.Counts()) {
            if (c.Life != truth.Life() || !named.contains(c.Number) || !state_[machine].held_at.contains(c.Key)) continue;
            if (Polls_After(machine, state_[machine].held_at[c.Key]) >= 2)
                Flag(machine, "question-stays", QStringLiteral("q%1").arg(index),
                     QStringLiteral("the question about cycle %1 still stands at %2, its cycle held since %3: %4")
                         .arg(c.Number)
                         .arg(at)
                         .arg(state_[machine].held_at[c.Key])
                         .arg(q.Question.Text));
        }
    }
}

void Road_Oracle::After_Poll(size_t machine, int64_t at, int poll_id, bool requested, const Road_Share::Poll_Use& use) {
    Machine_State& s = state_[machine];
    // The poll, share state and wall time are recorded first, so the checks below and the end's
    // notice check can find this poll.
    s.polls.push_back(at);
    s.share_up_at[at] = s.share_up;
    if (Wall_S) wall_at_[at] = Wall_S();
    for (const QString& name : use.Reports) s.report_looks[name.toUpper()].push_back(at);
    // "Store it as it is", in a question whose fields say the report may be left from before: the
    // choice is known by its text, as the questions order their choices differently.
    for (const Road_Question& q : person_.questions)
        if (q.Answered_At && q.Question.Machine == machines_[machine].Question_Machine &&
            q.Question.Fields.value(kField_May_Be_Left) == QLatin1String("1") &&
            q.Question.Choices.value(q.Choice) == Get_Text(704))
            for (const int n : Numbers_In_Text(q.Question.Topic)) s.store_as_is.insert(n);
    QStringList new_keys;
    // Scanning comes before the checks so cycles stored in this poll count as held in them.
    Scan_Held(machine, at, new_keys);
    Check_Writes(machine, requested);
    Check_Fetch(machine, at);
    Check_Questions(machine, at);
    if (!checks_.Share_Use) return;
    // More than one connection, or more than 50 report files, in one poll is flagged.
    if (use.Connections > 1)
        Flag(machine, "share-use", "connections",
             QStringLiteral("a poll connected to the share %1 times (poll %2 at %3)").arg(use.Connections).arg(poll_id).arg(at));
    if (use.Reports.size() > 50)
        Flag(machine, "share-use", "reports",
             QStringLiteral("a poll opened %1 report files (poll %2 at %3)").arg(use.Reports.size()).arg(poll_id).arg(at));
    // The sample file of the cycle stored, or of the one next in line that the poll tried to store
    // (the number after 3269, or 3268 on the request).
    const QD_Sterilizer_Model& model = *machines_[machine].Model;
    // Allowed sample files: those of cycles first stored in this poll, the one after each
    // acknowledgement read in this poll, and on a request the finished number.
    QStringList allowed;
    for (const QD_Truth_Count& c : model.Truth().Counts())
        if (new_keys.contains(c.Key)) allowed << model.Samples_Name(c.Number);
    for (const QD_Truth_Read& read : model.Truth().Reads())
        if (read.Poll == poll_id) {
            allowed << model.Samples_Name((read.Acknowledged + 1) % 65536);
            if (requested) allowed << model.Samples_Name(read.Finished);
        }
    // Or of the one cycle the poll fetched after numbers it passed over: the only sample file it
    // opened, with its report.
    const QSet<QString> samples(use.Samples.begin(), use.Samples.end());
    if (samples.size() == 1) {
        const QString name = *samples.begin();
        bool number_ok = false;
        // Strips every non-digit to get the number; the name must be that number's sample file and
        // its report must have been opened in the same poll.
        const int number = QString(name).remove(QRegularExpression(QStringLiteral("\\D"))).toInt(&number_ok);
        if (number_ok && name.compare(model.Samples_Name(number), Qt::CaseInsensitive) == 0 &&
            std::any_of(use.Reports.begin(), use.Reports.end(),
                        [&](const QString& report) { return report.compare(model.Report_Name(number), Qt::CaseInsensitive) == 0; }))
            allowed << name;
    }
    // A write of 3269 that failed and is tried again at the poll: the number after it is next in line.
    for (const QD_Truth_Write& w : model.Truth().Writes())
        if (w.Poll == poll_id) allowed << model.Samples_Name((w.Value + 1) % 65536);
    for (const QString& name : use.Samples)
        if (!allowed.contains(name)) {
            Flag(machine, "share-use", "samples",
                 QStringLiteral("a poll opened sample file %1, neither of the cycle it stored nor of the next in "
                                "line (poll %2 at %3)")
                     .arg(name)
                     .arg(poll_id)
                     .arg(at));
            // One finding per poll is enough, and as the cause is fixed, once per machine.
            break;
        }
}

void Road_Oracle::Box_Held_The_Polls(size_t machine, const QString& text) {
    // The box's text is the cause, so each different box is flagged once per machine.
    Flag(machine, "modal", text, QStringLiteral("a box held every poll: ") + text);
}

// Empty when no poll was recorded at that second or no wall clock was set; Qt shows the seconds in
// local time.
QString Road_Oracle::Wall_Text_At(int64_t at) const {
    const auto wall = wall_at_.find(at);
    if (wall == wall_at_.end()) return {};
    return QDateTime::fromSecsSinceEpoch(wall->second).toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
}

void Road_Oracle::Check_Share_Notices() {
    if (!Wall_S) return;
    std::vector<std::optional<int64_t>> told(machines_.size());
    for (const QString& notice : person_.notices) {
        // Notices are stored as "<time> <text>" by the operator, so the first word is the road
        // time.
        const int64_t at = notice.section(u' ', 0, 0).toLongLong();
        const QMap<int, QString> said = Arguments_Of(695.5, notice.section(u' ', 1));
        if (!said.contains(3)) continue;
        for (size_t m = 0; m < machines_.size(); ++m) {
            if (said[1] != machines_[m].Name) continue;
            const Machine_State& s = state_[m];
            int64_t run = 0;
            bool memory_lost_since = false;
            // `run` ends as the latest start at or before the notice, as runs_ are in start order;
            // a memory loss at any start since the last notice is noted.
            for (const auto& [start, lost] : runs_)
                if (start <= at) {
                    if (told[m] && start > *told[m]) memory_lost_since = memory_lost_since || lost;
                    run = start;
                }
            // The time a notice names must be the wall text of a poll in this run, up to the
            // notice itself, that found the share down.
            const bool since_read = std::any_of(s.share_up_at.lower_bound(run), s.share_up_at.upper_bound(at),
                                                [&](const auto& poll) { return !poll.second && Wall_Text_At(poll.first) == said[3]; });
            if (!since_read)
                Flag(m, "notice-false", QStringLiteral("since %1").arg(at),
                     QStringLiteral("the share's notice at %1 names since %2, a time the program did not read while the "
                                    "share did not answer: %3")
                         .arg(at)
                         .arg(said[3], notice));
            if (told[m]) {
                const int64_t before = *told[m];
                // Polls strictly between the two notices; any that found the share up would make a
                // new outage.
                const bool answered_between = std::any_of(s.share_up_at.upper_bound(before), s.share_up_at.lower_bound(at),
                                                          [](const auto& poll) { return poll.second; });
                const bool restarted = run > before;
                const bool wall_moved_a_day =
                    wall_at_.count(at) && wall_at_.count(before) && std::abs(wall_at_.at(at) - wall_at_.at(before)) >= 86400;
                // A repeat within a day is allowed only after the share answered, lost memory, or
                // a restart with the wall clock moved a day.
                if (!answered_between && at - before < 86400 && !memory_lost_since && !(restarted && wall_moved_a_day))
                    Flag(m, "notice-again", QStringLiteral("share %1").arg(at),
                         QStringLiteral("the share's notice told again at %1, %2 s after it was told, the share not "
                                        "answering between: %3")
                             .arg(at)
                             .arg(at - before)
                             .arg(notice));
            }
            told[m] = at;
        }
    }
}

void Road_Oracle::At_End(int64_t at, int64_t settled_from) {
    Check_Share_Notices();
    // What a person must act on is shown once (again at most daily while it lasts). The same words
    // in another counter life of the machine are another event (cycle 1 lost again).
    QMap<QString, QList<int64_t>> shown;
    for (const QString& notice : person_.notices) {
        const int64_t at_s = notice.section(u' ', 0, 0).toLongLong();
        QString key = notice.section(u' ', 1);
        for (size_t m = 0; m < machines_.size(); ++m)
            if (key.contains(machines_[m].Name)) {
                // The life is the number of changes to 3268 by then that did not move up within
                // 1000, so the same words after the counter went back count as another event.
                int life = 0;
                for (const QD_Truth_Change& change : machines_[m].Model->Truth().Changes())
                    if (change.Register == 3268 && change.At <= at_s && Ahead(change.To, change.From) > kCounting_Distance)
                        ++life;
                key.prepend(QStringLiteral("%1|").arg(life));
                // The share's notice names since when it is away, on the wall clock, which a road
                // hardly moves: each outage is another event.
                const QString text = Get_Text(695.5).arg(machines_[m].Name);
                // A notice containing the share notice's words around %2 and %3 is keyed by
                // outage: the number of outages begun by its time.
                if (key.contains(text.section(QStringLiteral("%2"), 0, 0)) &&
                    key.contains(text.section(QStringLiteral("%2"), 1).section(QStringLiteral("%3"), 0, 0))) {
                    const auto& lost = state_[m].share_lost;
                    key.prepend(QStringLiteral("outage %1|").arg(std::upper_bound(lost.begin(), lost.end(), at_s) - lost.begin()));
                }
                break;
            }
        shown[key].append(at_s);
    }
    // Three showings of the same key within an hour are flagged: shown at 0, 1000 and 3500 gives
    // 3500 - 0 < 3600.
    for (auto it = shown.begin(); it != shown.end(); ++it)
        for (qsizetype i = 2; i < it->size(); ++i)
            if ((*it)[i] - (*it)[i - 2] < 3600)
                for (size_t m = 0; m < machines_.size(); ++m)
                    if (it.key().contains(machines_[m].Name)) {
                        Flag(m, "notice-again", it.key(),
                             QStringLiteral("a notice shown %1 times, three within an hour: %2").arg(it->size()).arg(it.key()));
                        break;
                    }
    for (size_t m = 0; m < machines_.size(); ++m) {
        QStringList new_keys;
        // The final scan makes the held counts match the files on disk at the end.
        Scan_Held(m, at, new_keys);
        const auto& counts = machines_[m].Model->Truth().Counts();
        for (size_t i = 0; i < counts.size(); ++i) {
            const QD_Truth_Count& c = counts[i];
            // Only cycles counted at least 900 s before the end and known to the program are
            // judged.
            if (c.Key.isEmpty() || c.Counted_At > at - kSettled_S || !Known_To_Program(m, c)) continue;
            // Ten minutes readable after every lower number was dealt with, and two turns more.
            const auto dealt = Lower_Dealt_With(m, i);
            // In the current life, every lower number must have been dealt with at least 600 s
            // plus two turns before the end.
            if (c.Life == machines_[m].Model->Truth().Life() &&
                (!dealt || *dealt > at - kTen_Minutes_S - 2 * turn_seconds_))
                continue;
            // Readability is required from the latest of 900 s before the end, the settling start
            // and the time the lower numbers were dealt with.
            const int64_t from = std::max({at - kSettled_S, settled_from, dealt.value_or(0)});
            if (!Readable_Throughout(m, c, from, at)) continue;
            if (Given_Up_Named(m, c.Number, at) || Above_Look_Ends_Below(m, i)) continue;
            // Rule 2's exceptions passed it before it stood readable.
            if (const auto since = Readable_Since(m, c, at); since && Passed_Before_Readable(m, c, *since, true)) continue;
            const int held = state_[m].held_count.value(c.Key);
            // Exactly one file must hold it: none or two and more are both flagged.
            if (held != 1)
                Flag(m, "held", c.Key,
                     QStringLiteral("cycle %1 (started %2, counted at %3, life %4), its report readable through the "
                                    "settling time, is held by %5 files at the end (%6)")
                         .arg(c.Number)
                         .arg(c.Key)
                         .arg(c.Counted_At)
                         .arg(c.Life)
                         .arg(held)
                         .arg(at));
        }
    }
}
