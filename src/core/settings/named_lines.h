#pragma once
// The lines of the settings files that their writer must hear of, and the one notice naming them.

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

#include "core/settings/ini_table.h"

// One reason for naming a line: a text number and what fills its %1, %2, %3.
struct Line_Reason {
    double Text = 0;
    QStringList Arguments;
};

// A line of a settings file that its writer must hear of: one the load could not take, or one it
// took otherwise than its writer surely meant (a baud rate the PCD line cannot run at, a section
// the program does not read, a folder that is not there, ...).
struct Named_Settings_Line {
    Named_Settings_Line() = default;
    Named_Settings_Line(QString section, int file_line, QString text, QList<Line_Reason> reasons = {},
                        bool refuses = false)
        : Section(std::move(section)),
          File_Line(file_line),
          Text(std::move(text)),
          Reasons(std::move(reasons)),
          Refuses(refuses) {}

    QString Section;  // "" before the first section
    int File_Line = 0;  // 0: the file as a whole
    QString Text;
    QList<Line_Reason> Reasons;
    bool Refuses = false;  // the load stops at it
    QString File;  // "" for the file the notice is about, else the other file's path
};

inline constexpr int kNamed_Lines_Shown = 20;
// A quoted text is cut to this many characters in a notice.
inline constexpr int kQuoted_Most = 200;

// The lines a load names: those that refuse the load first, then the others, each part in file
// order (the settings file before the installation's); the first kNamed_Lines_Shown are kept, the
// others only counted, so that a file of any number of faulty lines makes a short notice.
class Named_Lines {
public:
    void Add(Named_Settings_Line line);
    void Clear();
    const QList<Named_Settings_Line>& Shown() const { return shown_; }
    qsizetype Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

private:
    QList<Named_Settings_Line> shown_;
    qsizetype count_ = 0;
};

using Named_Line_Sink = std::function<void(Named_Settings_Line)>;

// The reason a load of a settings file names a line for.
double Ini_Fault_Text(Ini_Line_Fault fault);

// `text` as a notice quotes it: whole, or its first kQuoted_Most characters and a mark that it was
// cut.
QString Quoted(const QString& text);

// One named line as the notice shows it (its section, number, text and reasons).
QString Named_Line_Text(const Named_Settings_Line& line);

// The notice naming `lines` of the settings file at `path` (a heading per file), each line after
// `separator`; "" when there are none.
QString Named_Lines_Notice(const QString& path, const Named_Lines& lines, const QString& separator);

// The one name in `known` that `name` is closest to (case aside, at most 3 edits), or "" when
// none is that near or two are as near.
QString Nearest_Name(const QString& name, std::span<const QLatin1String> known);

// Names each section line of `image` that does not end in "]" or names a section not in `known`,
// once per name: both load as other sections, and their lines are never used.
void Name_Sections_Not_Read(const Ini_File_Image& image, std::span<const QLatin1String> known,
                            const Named_Line_Sink& add);

// A key a section is read for ("AI_Filename_Format") and what stands when no line gives it a value.
struct Read_Key {
    QLatin1String Key;
    QString Default;
};

// Names the lines of a section of "key=value" lines, read as Get_Ini_Key reads them (the first
// line beginning with the key), that give no key its value as written: a line without "=" or
// without a value, a line read for a key other than it names, a second line for a key, and a key
// nothing reads, with the nearest key read and the default that then stands.
void Name_Key_Lines(const Ini_Section& section, std::span<const Read_Key> keys, const Named_Line_Sink& add);
