#pragma once
// The in-memory image of one INI file at a time: "QUENVAR.INI" at start-up, "PREFERENCES.INI"
// from then on. Sections keep their lines exactly as they stand in the file.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct Ini_Section {
    QString Name;
    QStringList Lines;  // value lines in file order; a section keeps all of them
    // Where each line stands in the file it was read from (1-based), for messages that point at it.
    QList<int> File_Lines;
    // The section line as it stands in the file and its line number; 0 when not read from a file.
    QString Header;
    int Header_File_Line = 0;

    // Line n (1-based) or "" beyond the stored lines.
    QString Line(int n) const { return n >= 1 && n <= Lines.size() ? Lines[n - 1] : QString(); }
    // The file's line number of line n, or 0 when the section was not read from a file.
    int File_Line(int n) const { return n >= 1 && n <= File_Lines.size() ? File_Lines[n - 1] : 0; }
};

inline constexpr int kIni_Max_Sections = 1000;

// What a load met that the file's writer should hear of.
enum class Ini_Line_Fault {
    Before_First_Section,    // a value line before any section line: fails the load
    Incomplete_Section_Line, // a section line of "[" alone: fails the load
    Too_Many_Sections,       // the section line after the 1000th: fails the load
    Section_Named_Twice,     // a later section of a name already read: loads, and the first one is used
    Line_Cut,                // a line longer than kIni_Line_Most: loads, as its first and last half of that
    Nul_Byte,                // a line holding a NUL byte, which would cut its value: fails the load
};

// Whether the load fails at a line of that fault.
bool Fails_Load(Ini_Line_Fault fault);

// A settings line is read up to this many bytes; nothing anyone writes is as long.
inline constexpr qsizetype kIni_Line_Most = 65536;
// A settings file larger than this is not read: real ones hold a few KB, and a damaged one must
// not cost the start-up its time and memory.
inline constexpr int kIni_File_Most_MB = 16;
inline constexpr qint64 kIni_File_Most = qint64{kIni_File_Most_MB} * 1024 * 1024;

struct Ini_Line_Note {
    Ini_Line_Fault Fault = Ini_Line_Fault::Before_First_Section;
    QString Section;  // the section the line stands in or names; "" before the first
    int File_Line = 0;
    QString Text;
};

// Receives each line a load names, in file order.
using Ini_Note_Sink = std::function<void(const Ini_Line_Note&)>;

// One INI image. The program's settings table is the single instance Ini_Table; a separate instance
// can read a file without disturbing it.
class Ini_File_Image {
public:
    Ini_File_Image();

    void Clear();
    // 0 = read to the end, 1 = failed (unreadable file or a structural fault); keeps what was
    // stored before the failing line. Given `notes`, the load names each line it cannot take, drops
    // it and goes on (still giving 1), so that every such line can be named and the sections after
    // it are read; it names every section named twice as well. A file that cannot be read, or is
    // larger than kIni_File_Most, sets `unread` to why.
    int Load(const QString& path, const Ini_Note_Sink& notes = {}, QString* unread = nullptr);
    // The first section of that name (case-sensitive), or nullptr.
    const Ini_Section* Find(const QString& name) const;
    // Stores a copy in the first entry with the same name or, failing that, the first free entry.
    int Put(const Ini_Section& section);
    // Writes the image whole; the old file is replaced atomically. 1 with `error` on failure.
    int Save(const QString& path, QString& error) const;
    // The bytes Save writes.
    QByteArray Serialize() const;

    const std::vector<Ini_Section>& Entries() const { return entries_; }

private:
    std::vector<Ini_Section> entries_;  // kIni_Max_Sections entries; "" names are free
};

// Section-number prefixes the loader ignores: 0,0,0 ("000") until the texts are armed, then 50, 51, 52.
extern std::array<int32_t, 3> Ini_Skip_Section;

// The settings table.
extern Ini_File_Image Ini_Table;

void Clear_Ini_Table();
int Load_Ini_File(const QString& path, const Ini_Note_Sink& notes = {}, QString* unread = nullptr);
// Copies the section named section.Name into `section`; 1 (section untouched) when missing.
int Get_Ini_Section(Ini_Section& section);
// Value of the first line beginning with `key`: the text after its first "=", blanks trimmed.
QString Get_Ini_Key(const QString& key, const Ini_Section& section);
int Put_Ini_Section(const Ini_Section& section);
int Save_Ini_File(const QString& path, QString& error);

// Arms the prefixes 050, 051 and 052 (called once at start-up, between the two settings files).
void Init_Fixed_Texts();

// Empty table and unarmed prefixes, as at start-up.
void Reset_Ini_Table();
