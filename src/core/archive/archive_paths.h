#pragma once
// Names of the cycle archive files. Every path into the archive is made here, from a base name that
// must name a file directly inside its folder: a work-order code or a serial comes from a
// controller or a report file, and must never reach a file anywhere else.

#include <QString>
#include <cstdint>
#include <optional>

enum class Archive_Kind {
    Sterilizer_Work_Order,  // code & ".VRK" (PCD and panel sterilizers)
    Washer_Work_Order,      // code & ".LAV"
    QD_Cycle,               // "ZZ" & serial & cycle & ".QD" (one network-attached sterilizer cycle)
};

// ".VRK", ".LAV" or ".QD".
QString Archive_Extension(Archive_Kind kind);

// True when `name` names an entry directly inside a folder: not empty, no "/" or "\", no ":" (a
// drive or a stream on the workstations that share the archive), neither "." nor "..", and no
// control character or NUL.
bool Is_Plain_Base_Name(const QString& name);

// What a refused name reports, as a file name the platform cannot open would.
inline constexpr char kBad_File_Name[] = "Bad file name or number";

// A refused name told as a failure naming it: "'<folder>/<name>': " & kBad_File_Name, each control
// character of the name shown as "\x" and two hex digits, so that the name is seen as it is.
QString Refused_Name_Failure(const QString& folder, const QString& name);

// `folder` joined with `name` by "/"; nothing when the folder is empty or the name fails
// Is_Plain_Base_Name. The one place where a path is built from outside text.
std::optional<QString> Path_In_Folder(const QString& folder, const QString& name);

// The folder of a network-attached sterilizer's report copies in QD_Archive_Directory: the folder
// named by its factory number, or the archive folder itself when the number is empty. Nothing
// when the number would name anything else.
std::optional<QString> QD_Machine_Folder(const QString& factory_number);

// The cycle file of a base name in Commesse_Directory; nothing when the name is refused.
std::optional<QString> Archive_File_Path(Archive_Kind kind, const QString& base_name);

// An existing cycle file of a code in Commesse_Directory, found as Find_File_Ignoring_Case finds
// it; nothing when the code is refused or no such file is there.
std::optional<QString> Find_Archive_File(Archive_Kind kind, const QString& code);

// The folder beside the settings (App_Dir) that keeps the cycles the archive refused; "" while
// App_Dir is not set.
inline constexpr char kUnsaved_Folder[] = "UNSAVED";
QString Unsaved_Folder();

// The name a code is kept under in UNSAVED, made from it reversibly so that every code has one that
// the workstations sharing the files (Windows among them) can open. The code is taken as bytes in
// the ANSI code page; a byte is written "%" and two upper-case hex digits when it is one of
// / \ : * ? < > | " % (the escape's own sign), a control byte (below 32, or 127) or a byte
// Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D hex); when it is the code's last byte and a "."
// or a space; when it is the first byte of a code Windows takes for a device (CON, PRN, AUX, NUL,
// COM0 to COM9 or LPT0 to LPT9, also with the digits written as superscripts 1 to 3, in any case,
// alone or before a "."); and every byte of a code "." or "..". Every other byte stands as its
// character (so a name is UTF-8 on disk: decode it by characters, not bytes). A name that, with
// `extension`, would be longer than `max_name_bytes` (on disk) is cut between whole characters and
// escapes and ends in "%~" and the first 8 hex digits of the SHA-256 of the whole code; a whole name
// never holds "%~". Made in time linear in the code's length. The empty code gives "".
QString Unsaved_Base_Name(const QString& code, const QString& extension, qsizetype max_name_bytes);

// The file of a code in Unsaved_Folder(): its Unsaved_Base_Name, cut to the longest name the file
// system of App_Dir takes, and the archive's extension. Nothing for an empty code or while App_Dir
// is not set.
std::optional<QString> Unsaved_File_Path(Archive_Kind kind, const QString& code);

// The base name of a network-attached sterilizer's cycle file: "ZZ", the serial with "0" put in
// front up to 4 characters, and the cycle number as "00000".
QString QD_File_Base_Name(const QString& serial, int32_t cycle_number);

// The name an earlier file takes when a different one comes to its path: "<name>~<n>.<extension>"
// beside it (for "ZZ000700057.QD" and n = 1, "ZZ000700057~1.QD"), so that it still begins with the
// name it had and ends in the extension every listing of the archive looks for. Nothing when
// `path` names no file in a folder or n < 1.
std::optional<QString> Kept_Aside_Path(const QString& path, int n);

// A file base name without the "~<n>" that Kept_Aside_Path put at its end: "ZZ000700057~1" gives
// "ZZ000700057"; any other name is returned as it stands.
QString Without_Kept_Aside_Mark(const QString& base_name);

// A cycle run without a work order: a sterilizer code beginning with "ZZ" or a washer code
// beginning with "MM", in exactly these capitals. Its file holds only the last cycle of the code.
bool Is_No_Work_Order_Code(Archive_Kind kind, const QString& code);

// Deletes the file of a "ZZ" or "MM" code before its cycle is downloaded, ignoring every error.
// Any other code, and a refused one, deletes nothing.
void Delete_No_Work_Order_File(Archive_Kind kind, const QString& code);

// A normal file (not hidden, not a device or pipe) directly in `folder` whose name equals
// `file_name` ignoring case; an exact match wins over the others. Files made by other software may
// be named "ab12.vrk" for the code "AB12". Nothing for a refused name or when none is found.
std::optional<QString> Find_File_Ignoring_Case(const QString& folder, const QString& file_name);
