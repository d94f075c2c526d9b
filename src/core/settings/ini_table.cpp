/*
 * Holds a settings file as a fixed table of kIni_Max_Sections entries and writes it back. Load
 * clears the table, refuses an oversized regular file and takes the text lines with their cut
 * marks. It then stores each section line and its value lines in order, in entries filled from the
 * front, leaving blank and ";" lines out. Find, Put and Serialize treat an entry with an empty
 * name as free. Ini_Skip_Section, set by the functions at the end, decides which numbered sections
 * a load passes over.
 */
#include "core/settings/ini_table.h"

#include <QFileInfo>
#include <QSet>

#include "core/common/code_page.h"
#include "core/common/strings.h"
#include "core/common/text_file.h"
#include "core/common/texts.h"

std::array<int32_t, 3> Ini_Skip_Section = {0, 0, 0};
Ini_File_Image Ini_Table;

namespace {

constexpr double kText_Larger_Than = 689.5;

// 50 gives "050" and 0 gives "000", to compare with the three characters after "[".
QString Prefix_Of(int32_t number) { return QStringLiteral("%1").arg(number, 3, 10, QChar(u'0')); }

}  // namespace

Ini_File_Image::Ini_File_Image() : entries_(kIni_Max_Sections) {}

void Ini_File_Image::Clear() {
    // Assigning keeps all kIni_Max_Sections entries, now free, for Put to fill.
    entries_.assign(kIni_Max_Sections, Ini_Section{});
}

bool Fails_Load(Ini_Line_Fault fault) {
    return fault != Ini_Line_Fault::Section_Named_Twice && fault != Ini_Line_Fault::Line_Cut;
}

int Ini_File_Image::Load(const QString& path, const Ini_Note_Sink& notes, QString* unread) {
    Clear();
    if (const QFileInfo info(path); info.isFile() && info.size() > kIni_File_Most) {
        if (unread) *unread = Get_Text(kText_Larger_Than).arg(kIni_File_Most_MB);
        return 1;
    }
    QStringList lines;
    QList<int> cut_lines;
    QString error;
    const bool read = Read_Text_Lines(
        path, kIni_Line_Most,
        [&](Text_Line line) {
            // The index the line is about to take; these come in rising order, so the loop below
            // walks them with one cursor.
            if (line.Cut) cut_lines.append(static_cast<int>(lines.size()));
            lines.append(std::move(line.Text));
        },
        error);
    if (!read) {
        if (unread) *unread = error;
        return 1;
    }

    int result = 0;
    int count = 0;
    bool skipping = false;
    QSet<QString> names;
    // True when the load goes on past the line.
    const auto Note = [&](Ini_Line_Fault fault, const QString& section, qsizetype index) {
        if (Fails_Load(fault)) result = 1;
        if (notes) notes({fault, section, static_cast<int>(index + 1), lines[index]});
        // Without a sink, a failing fault ends the load with 1 at once, while Line_Cut and
        // Section_Named_Twice go on whatever this returns.
        return static_cast<bool>(notes);
    };
    const auto Current = [&] { return count > 0 ? entries_[count - 1].Name : QString(); };
    qsizetype next_cut = 0;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines[index];
        if (next_cut < cut_lines.size() && cut_lines[next_cut] == index) {
            ++next_cut;
            if (!line.startsWith(u';')) Note(Ini_Line_Fault::Line_Cut, Current(), index);
        }
        if (line.isEmpty() || line.startsWith(u';')) continue;
        // Read on as written, so that the lines after it are named in their own section: the load
        // fails, and no value of the file is used.
        if (line.contains(QChar(0)) && !Note(Ini_Line_Fault::Nul_Byte, Current(), index)) return 1;
        if (line.startsWith(u'[')) {
            if (line.size() == 1) {
                if (!Note(Ini_Line_Fault::Incomplete_Section_Line, Current(), index)) return 1;
                continue;
            }
            // "[050 Pumps]" gives "050"; until Init_Fixed_Texts all three numbers are 0, so only
            // "000" sections are skipped.
            const QString prefix = line.mid(1, 3);
            bool ignored = false;
            for (int32_t number : Ini_Skip_Section)
                if (prefix == Prefix_Of(number)) ignored = true;
            if (ignored) {
                skipping = true;
                continue;
            }
            // The text between the first and last character: "[Ports]" gives "Ports".
            const QString name = line.mid(1, line.size() - 2);
            if (count == kIni_Max_Sections) {
                if (!Note(Ini_Line_Fault::Too_Many_Sections, name, index)) return 1;
                skipping = true;
                continue;
            }
            // A repeated name is noted yet stored in its own entry, and Find keeps returning the
            // first; an empty name from "[]" stores an entry that looks free.
            if (!name.isEmpty() && names.contains(name)) Note(Ini_Line_Fault::Section_Named_Twice, name, index);
            names.insert(name);
            ++count;
            Ini_Section& entry = entries_[count - 1];
            entry.Name = name;
            entry.Header = line;
            entry.Header_File_Line = static_cast<int>(index + 1);
            skipping = false;
            continue;
        }
        // Value lines of a skipped section, or of one past the limit, are dropped.
        if (skipping) continue;
        if (count == 0) {
            if (!Note(Ini_Line_Fault::Before_First_Section, QString(), index)) return 1;
            continue;
        }
        entries_[count - 1].Lines.append(line);
        entries_[count - 1].File_Lines.append(static_cast<int>(index + 1));
    }
    return result;
}

const Ini_Section* Ini_File_Image::Find(const QString& name) const {
    for (const Ini_Section& entry : entries_)
        if (!entry.Name.isEmpty() && entry.Name == name) return &entry;
    return nullptr;
}

int Ini_File_Image::Put(const Ini_Section& section) {
    for (Ini_Section& entry : entries_) {
        if (entry.Name.isEmpty() || entry.Name == section.Name) {
            entry = section;
            return 0;
        }
    }
    return 1;
}

QByteArray Ini_File_Image::Serialize() const {
    QByteArray out;
    for (const Ini_Section& entry : entries_) {
        if (entry.Name.isEmpty()) continue;
        // The section line is rebuilt from Name rather than Header, and the read file's comments
        // never reached Lines, so the written file keeps none of them.
        out += To_Ansi(u'[' + entry.Name + u']') + kCrLf;
        for (const QString& line : entry.Lines)
            if (!line.isEmpty()) out += To_Ansi(line) + kCrLf;
        out += kCrLf;
    }
    return out;
}

int Ini_File_Image::Save(const QString& path, QString& error) const {
    return Write_File_Atomically(path, Serialize(), error) ? 0 : 1;
}

void Clear_Ini_Table() { Ini_Table.Clear(); }

int Load_Ini_File(const QString& path, const Ini_Note_Sink& notes, QString* unread) {
    return Ini_Table.Load(path, notes, unread);
}

int Get_Ini_Section(Ini_Section& section) {
    const Ini_Section* found = Ini_Table.Find(section.Name);
    if (!found) return 1;
    section = *found;
    return 0;
}

QString Get_Ini_Key(const QString& key, const Ini_Section& section) {
    for (const QString& line : section.Lines) {
        // Matched at the start of the line, case-sensitive; the first such line decides, giving ""
        // when it has no "=", and "COM1 = /dev/ttyUSB0" gives "/dev/ttyUSB0".
        if (!line.startsWith(key)) continue;
        const qsizetype eq = line.indexOf(u'=');
        return eq < 0 ? QString() : Trim_Blanks(line.mid(eq + 1));
    }
    return QString();
}

int Put_Ini_Section(const Ini_Section& section) { return Ini_Table.Put(section); }

int Save_Ini_File(const QString& path, QString& error) { return Ini_Table.Save(path, error); }

void Init_Fixed_Texts() { Ini_Skip_Section = {50, 51, 52}; }

void Reset_Ini_Table() {
    Ini_Table.Clear();
    Ini_Skip_Section = {0, 0, 0};
}
