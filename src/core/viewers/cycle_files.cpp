#include "core/viewers/cycle_files.h"

#include <QFileInfo>

#include <cmath>

#include "core/archive/archive_reader.h"
#include "core/common/texts.h"
#include "core/settings/settings.h"

namespace {
constexpr int kSeconds_Per_Day = 86400;
constexpr int kLargest_Clock_Change = 12 * 3600;
}  // namespace

QString Read_Failure_Message(Read_Outcome outcome, const QString& path_tried) {
    switch (outcome) {
        case Read_Outcome::Not_Opened: return Get_Text(248) + QStringLiteral(" (") + path_tried + u')';
        case Read_Outcome::No_Usable_Cycle: return Get_Text(249);
        default: return {};
    }
}

int Read_Failure_Icon(Read_Outcome outcome) {
    return outcome == Read_Outcome::Not_Opened ? Icon_Critical : Icon_Information;
}

Read_Outcome Open_Cycle_File(const Cycle_Request& request, Archive_Kind kind, QStringList& lines,
                             QString& path_tried, qint64& file_size) {
    lines.clear();
    file_size = 0;
    if (request.Source == 0) {
        const QString name = request.Codice_Commessa + Archive_Extension(kind);
        const auto path = Archive_File_Path(kind, request.Codice_Commessa);
        // A refused code names no file: the message shows what was asked for.
        path_tried = path ? *path : Commesse_Directory + u'/' + name;
        if (!path) return Read_Outcome::Not_Opened;
        if (const auto found = Find_File_Ignoring_Case(Commesse_Directory, name)) path_tried = *found;
    } else if (request.Source == 1) {
        path_tried = request.Filename;
    } else {
        return Read_Outcome::Source_Not_Valid;
    }
    const QFileInfo info(path_tried);
    if (!info.isFile()) return Read_Outcome::Not_Opened;
    QString error;
    if (!Read_Archive_Lines(path_tried, lines, error)) return Read_Outcome::Not_Opened;
    file_size = info.size();
    return Read_Outcome::Read;
}

Read_Progress::Read_Progress(qint64 file_size)
    : window_(Active_Prompts().Open_Progress(Get_Text(4), Get_Text(531), 100, Icon_Information, 6000)),
      file_size_(file_size) {}

void Read_Progress::Update() {
    if (!window_ || file_size_ <= 0) return;
    window_->Set_Percent(static_cast<int>(std::lround(100.0 * double(bytes_) / double(file_size_))));
}

int Sample_Time(QStringView text) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    qsizetype i = 0;
    while (count < 3) {
        const qsizetype start = i;
        int value = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - start < 2)
            value = value * 10 + (text[i++].unicode() - u'0');
        if (i == start) return -1;
        parts[count++] = value;
        if (i == text.size()) break;
        if (text[i] != u':') return -1;
        ++i;
    }
    if (i != text.size() || count < 2) return -1;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return -1;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

int Sample_Gap(int previous, int time) {
    const int gap = time - previous;
    if (gap >= 0) return gap;
    if (gap >= -kLargest_Clock_Change) return 1;
    return gap + kSeconds_Per_Day;
}
