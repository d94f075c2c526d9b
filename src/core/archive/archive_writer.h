#pragma once
// Writing a download into its cycle archive file: the section frame, the scrambled CR LF lines and
// the one append that puts every block of one download on disk at once.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/archive/archive_paths.h"

// Lines written together, in plain text; each non-empty line is scrambled when written and an
// empty line is stored empty (the empty lines that close a section are part of its block).
struct Archive_Block {
    QStringList Lines;
};

// "[" & Format(number, "000") & "-" & title & "]".
QString Section_Header_Line(int number, const QString& title);

// The title of a section in the current language: Text 347 for the data sections (050, 051, 053,
// 100), Text 347.5 for the events sections (052, 054, 101), Text 348.5 without its "&" for 055.
QString Section_Title(int number);

// Empty lines written after a section's block: two after 050, none after 100 (its header lines;
// the samples follow as a block of their own) and 101, one after every other section.
int Empty_Lines_After_Section(int number);

// A section's block: its section line, `lines`, and its closing empty lines.
Archive_Block Section_Block(int number, const QStringList& lines);

// The stored bytes of blocks: lines in the ANSI code page, each non-empty one scrambled, each
// followed by CR LF.
QByteArray Encode_Blocks(const QList<Archive_Block>& blocks);

// One synced append of the blocks to the file at `path` (created when missing, never through a
// link). A copy of the same cycle that a stop cut short at the file's end (at least its section
// line, factory number, address, start date and start time, and nothing after it) is taken off
// first, so that the file holds the cycle once, whole. A failure cuts the file back to its length
// before the append, that cut-short copy staying off (the blocks hold the whole cycle), and leaves
// no file when the append made it; only when the cut back fails, or other software wrote to the
// file meanwhile, is the file left longer, and `error` says so. false with `error` set.
bool Append_Blocks(const QString& path, const QList<Archive_Block>& blocks, QString& error);

// A ".VRK" file whose code does not begin with "ZZ": other software creates it, and a download
// must find it before appending.
bool Must_Exist_Before_Append(Archive_Kind kind, const QString& code);

// Stores every block of one download in the cycle file of `code`, in one synced write, and gives a
// Download_Result: Download_Stored once the bytes are on disk; Download_Already_Stored, writing
// nothing and asking nothing, when the cycle was stored already (offered again because its
// acknowledgement was lost): the work order's file or the code's file in UNSAVED holds these lines
// one after another anywhere, whatever was appended since, or a code without a work order stored
// them earlier in this run. Lines are compared as a reader gets them back, a section line by its
// number and any other line without its letters and blanks and without the marks that stand beside
// no digit, so that neither the line keys nor the language of the labels and texts make a repeat
// look new. Download_Failed when nothing was written (the download is handed to
// Keep_Refused_Download).
//
// The file of a "ZZ" or "MM" code holds only the last cycle of the code: it is replaced whole, and
// a failed replacement leaves the earlier cycle in it. Any other file is appended to.
// A ".VRK" file whose code does not begin with "ZZ" is created by other software and must exist:
// it is looked for ignoring case, and while it is missing the operator is asked Text 246 & ": '" &
// path & "'" & CR LF & Text 244; the append then extends the file that was found. A refused code
// and a failed write ask Text 351 & ": " & the failure & CR LF & Text 244, the failure naming the
// file as "'<path>': <reason>" (a refused code by Refused_Name_Failure, a missing folder by
// Missing_Folder_Text); what stands at the name and is refused (a link, a pipe, a device, a folder;
// also for a file that must exist) is the reason. Each question names the machine and the cycle
// asked about (Ask_About_Cycle).
// Yes tries everything again; No gives Download_Failed, after Text 247 unless a
// Refused_Download_Keeper took the download (it tells what became of the cycle). A failed write
// leaves the file as Append_Blocks or Replace_File_Whole says. A file replaced whole is stored once it is renamed into place: a failed
// sync of its folder after that is written to the trace log, not reported as failed.
int Append_Download(Archive_Kind kind, const QString& code, const QList<Archive_Block>& blocks);

// While it lives, `before_store` runs in every Append_Download once the archive is found not to
// hold the cycle already, before anything is written: a handshake puts on record which cycle is
// being stored, so that a stop after the store began finds it named.
class Store_Intent_Scope {
public:
    explicit Store_Intent_Scope(std::function<void()> before_store);
    ~Store_Intent_Scope();
    Store_Intent_Scope(const Store_Intent_Scope&) = delete;
    Store_Intent_Scope& operator=(const Store_Intent_Scope&) = delete;

private:
    std::function<void()> outer_;
};

// Forgets the cycles of codes without a work order stored in this run (a restart does the same).
void Reset_Archive_Writer();

// The save-data question of a writer whose block could not be built: Text 351 & ": " & `failure` &
// CR LF & Text 244 (critical icon, Yes/No). true for Yes.
bool Ask_Save_Data_Again(const QString& failure);

// Text 512.5 naming `path`: the folder meant to hold it does not exist.
QString Missing_Folder_Text(const QString& path);

// The operator gave up saving: Text 247 with the exclamation icon; always 1.
int Report_Cycle_Not_Saved();
