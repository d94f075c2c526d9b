#pragma once
// What the handshake tests share: cycle viewers that record what the polls ask of them, an
// operator that notes each box in the main window's log (so a test sees the boxes among the timer
// switches) and can act while a box is open, and helpers to set a machine's work-order code and
// read the archive.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "core/archive/archive_reader.h"
#include "core/common/texts.h"
#include "core/links/cycle_viewers.h"
#include "platform/sbus_telegram.h"
#include "support/links/link_plant.h"
#include "support/scripted_prompts.h"

// Lines as one text, so that a failed comparison shows them readably.
inline std::string Seen(const QStringList& lines) { return lines.join(u'\n').toStdString(); }
// What a poll showed, without the lamp, picture and repaint lines every poll writes.
inline std::string Seen_Without_Repaints(const QStringList& log) {
    QStringList seen;
    for (const QString& line : log)
        if (!line.startsWith("lamp") && !line.startsWith("picture") && !line.startsWith("views")) seen << line;
    return Seen(seen);
}

// Each viewer's work goes into `log` as "load Graph ZZ0100001" (or "load Graph file <path>"),
// "unload Graph", "print Graph", "print 240mm/h Graph", "print events Graph"; a print asked of a
// viewer still announcing its printouts ends in " (verbose)". A load finds nothing to show
// (Result_Code 1) when the file it names does not exist.
class Recording_Cycle_Viewers final : public Cycle_Viewers {
public:
    class Viewer final : public Cycle_Viewer {
    public:
        Viewer(QString name, QString extension, QStringList& log)
            : name_(std::move(name)), extension_(std::move(extension)), log_(log) {}
        bool Is_Loaded() const override { return loaded_; }
        void Load() override;
        void Unload() override;
        void Print_Command_Click() override { Print(QStringLiteral("print ")); }
        void Print_240mmh_Command_Click() override { Print(QStringLiteral("print 240mm/h ")); }
        void Print_Events_Command_Click() override { Print(QStringLiteral("print events ")); }

    private:
        void Print(const QString& what);
        QString name_;
        QString extension_;
        QStringList& log_;
        bool loaded_ = false;
    };

    explicit Recording_Cycle_Viewers(QStringList& log);
    ~Recording_Cycle_Viewers() override;
    Cycle_Viewer& Graph() override { return graph; }
    Cycle_Viewer& Washing_Graph() override { return washing_graph; }

    Viewer graph;
    Viewer washing_graph;
};

// Forwards every box to a scripted operator after noting it in `log` ("message: <first line>",
// "question: <text>", "notices: <first line of each>" joined by " | " for a window of notices);
// `during_box` runs while the box is open (for a window of notices, once per notice).
class Watching_Prompts final : public Prompts {
public:
    Watching_Prompts(Scripted_Prompts& script, QStringList& log);
    ~Watching_Prompts() override;
    void Show_Message(const QString& text, int icon) override;
    bool Ask_Yes_No(const QString& text, int icon, bool default_no) override;
    void Show_Notices(const QStringList& texts, int icon) override;
    std::unique_ptr<Progress_Window> Open_Progress(const QString& title, const QString& message, int steps, int icon,
                                                   int min_width) override;
    void Open_Machine_Question(int id, const Machine_Question& question) override;
    void Close_Machine_Question(int id) override;
    std::function<void(const QString& text)> during_box;

private:
    Scripted_Prompts& script_;
    QStringList& log_;
};

// The notices and the retry question of the handshake, as the operator reads them.
QString Work_Order_Notice(double title, const QString& code, const QString& machine_name);
QString Empty_Code_Notice();
// A question about the cycle of `machine_name` under work order `code`: the question, then the
// machine's name and the work order, each on a line of its own.
QString About_Cycle(const QString& question, const QString& machine_name, const QString& code);
// The same for a network-attached sterilizer's cycle, named by its number.
QString About_QD_Cycle(const QString& question, const QString& machine_name, int cycle);
QString Download_Retry_Question(const QString& machine_name, const QString& code);
QString Link_Wait_Question(const QString& machine_name, const QString& code);

// The work-order code a machine reports until its next simulated second: a PCD sterilizer's
// registers R919 to R921 (and values 5 to 7 of the cycle record it holds), a panel's live words 24
// to 29.
void Set_PCD_Code(Link_Plant& plant, const QString& id, const QByteArray& code);
// R919 to R921 alone: the record keeps the code of the cycle it holds (the operator has keyed in
// the next load, or the controller shows none).
void Set_PCD_Live_Code(Link_Plant& plant, const QString& id, const QByteArray& code);
// The S-Bus requests the program has put on the in-memory PCD line since `from` bytes of it, and
// whether they read a cycle record (its count, R2050).
std::vector<Sbus_Request> PCD_Requests_Since(Link_Plant& plant, qsizetype from);
bool Reads_PCD_Record(const std::vector<Sbus_Request>& requests);
// The result a PCD sterilizer's cycle record holds: the last value of its end-of-cycle record.
void Set_PCD_Record_Result(Link_Plant& plant, const QString& id, bool ok);
// The start time (hhmmss) in a PCD sterilizer's record header and the end time in its end-of-cycle
// record, as a controller writes them for its next cycle.
void Set_PCD_Record_Times(Link_Plant& plant, const QString& id, int32_t start, int32_t end);
void Set_Panel_Code(Link_Plant& plant, const QString& id, const QByteArray& code);

// Word or flag of a machine's memory ("0:952", "F902", "3269").
int32_t Peek(Link_Plant& plant, const QString& id, const QString& address);

// The plain lines of an archive file, and how many sections numbered `section` it holds.
QStringList Archive_Lines(const Link_Plant& plant, const QString& name);
int Section_Count(const QStringList& lines, int section);
// What the cycle viewer (the washing graph for a washer's file) shows on its acquired-data tab for
// the file at `path`; empty when it reads no cycle there.
QString Viewer_Data_Text(bool washer, const QString& path);
// Makes the archive folder, and a file in it holding `bytes`.
void Make_Archive(const Link_Plant& plant);
void Put_Archive_File(const Link_Plant& plant, const QString& name, const QByteArray& bytes);
QStringList Archive_Files(const Link_Plant& plant);
