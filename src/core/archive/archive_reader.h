#pragma once
// What every reader of the cycle archive files shares: the unscrambled lines of a file, sections
// found by their first five characters ("[" & three digits & "-"; titles are in the writer's
// language and never compared), the first cycle of a file, and header values by position.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>

// Data sections that open a cycle in each kind of file.
inline constexpr std::array<int, 3> kSterilizer_Data_Sections = {50, 51, 100};
inline constexpr std::array<int, 1> kWasher_Data_Sections = {53};

// The plain lines of stored bytes: split at CR LF (a lone LF or CR also ends a line), every line
// unscrambled (an empty one stays empty) and read in the ANSI code page.
QStringList Unscramble_Lines(const QByteArray& bytes);

// The plain lines of an archive file. false with `error` set when the file cannot be read.
bool Read_Archive_Lines(const QString& path, QStringList& lines, QString& error);

// The number of a section line (its first five characters are "[", three digits and "-"), or -1.
int Section_Number(const QString& line);

struct Archive_Section {
    int Number = -1;
    qsizetype Line_Index = -1;  // the section line's index in the file's lines
    // The lines after the section line, empty ones included, up to the next line that begins
    // with "[" or the end of the file. Header line n (from 1) is Lines[n - 1].
    QStringList Lines;
};

// The sections a download writes right after data section `data_section`, in their order.
QList<int> Sections_After(int data_section);

// A cycle as one download wrote it: its data section and the sections that follow it directly
// and belong to it (051: 052; 053: 054, 055; 100: 101; 050 has none), in file order.
struct Archive_Cycle {
    Archive_Section Data;
    QList<Archive_Section> Following;

    // A section of the cycle by number (the data section included), or nullptr.
    const Archive_Section* Section(int number) const;
};

// The section that starts at line `index` (a section line), up to the next "[" line.
Archive_Section Section_At(const QStringList& lines, qsizetype index);

// The first cycle of a file: the first section whose number is one of `data_sections`, and the
// sections right after it that belong to it. Later cycles in the same file are not read. Nothing
// when the file holds no such section.
std::optional<Archive_Cycle> First_Cycle(const QStringList& lines, std::span<const int> data_sections);

// The last cycle of a file (a work-order file holds its cycles in the order they were downloaded).
std::optional<Archive_Cycle> Last_Cycle(const QStringList& lines, std::span<const int> data_sections);

// Where a header line's value starts.
enum class Value_Marker {
    Colon,        // after the first ":" and the character that follows it
    Colon_Blank,  // after the first ": "
};

// The value of header line `position` (from 1): the text after the first ":" and the blank that
// follows it (or after the first ": "). Nothing when the section has no such line or the line has
// no marker.
std::optional<QString> Header_Value(const Archive_Section& section, int position,
                                    Value_Marker marker = Value_Marker::Colon);
