#include "core/links/panel_handshake.h"

#include <map>
#include <tuple>
#include <utility>

#include "core/archive/hakko_download.h"
#include "core/archive/washer_download.h"
#include "core/common/trace_log.h"
#include "core/links/auto_print.h"
#include "core/links/hand_over.h"
#include "core/links/handshake_resets.h"
#include "core/links/repeat_window.h"
#include "core/settings/machine_tables.h"

namespace {

// What a panel's handshake must remember between polls so that a panel whose writes fail is not
// told about, or downloaded, at every poll.
struct Acknowledged_Cycle {
    Repeat_Window Window;  // open only while its reset is not known to have taken
    QString Code;          // the work-order code it was offered under
    QString Given_Up;  // the offered cycle when it was given up for good: its record waits for the reset
};

struct Panel_Memory {
    std::map<int16_t, QString> Told;     // word -> the code its notice was shown for, while it stays raised
    Acknowledged_Cycle Finished_Ok;      // the cycle acknowledged on word 952
    Acknowledged_Cycle Finished_Failed;  // and on word 953
};

std::map<std::pair<Machine_Family, int16_t>, Panel_Memory> panels;

// Takes in what this poll read of the words: a word read clear ends its notice and its window, and
// a poll that could not read them leaves no window open.
void Note_Words(Panel_Memory& memory, const Panel_Handshake_Events& events, qint64 now) {
    if (!events.Words_Read) {
        memory.Finished_Ok.Window.Broken();
        memory.Finished_Failed.Window.Broken();
        return;
    }
    const std::pair<bool, int16_t> words[] = {{events.Accepted, kHandshake_Word_Accepted},
                                              {events.Finished_Ok, kHandshake_Word_Finished_Ok},
                                              {events.Finished_Failed, kHandshake_Word_Finished_Failed},
                                              {events.Refused, kHandshake_Word_Refused}};
    for (const auto& [raised, word] : words)
        if (!raised) memory.Told.erase(word);
    for (auto [raised, window] : {std::pair{events.Finished_Ok, &memory.Finished_Ok.Window},
                                  std::pair{events.Finished_Failed, &memory.Finished_Failed.Window}}) {
        if (raised)
            window->Raised_Read(now);
        else
            window->Broken();
    }
}

// Whether the event of `word` under `code` is told now: once while its word stays raised.
bool First_Telling(Panel_Memory& memory, int16_t word, const QString& code) {
    const auto told = memory.Told.find(word);
    if (told != memory.Told.end() && told->second == code) return false;
    memory.Told[word] = code;
    return true;
}

// What differs between a panel sterilizer and a washer.
struct Panel_Kind {
    Machine_Family Family;
    Archive_Kind Archive;
    int16_t (*Reset_Word)(int16_t word, int16_t machine, int16_t area);
    int (*Download)(int16_t machine, bool cycle_ok);
    void (*Print)(const QString& codice_commessa);
};

const Panel_Kind kSterilizer{Machine_Family::Sterilizers, Archive_Kind::Sterilizer_Work_Order,
                             Reset_Hakko_Sterilizer_Word, Download_Hakko_Cycle, Auto_Print_Hakko_Cycle};
const Panel_Kind kWasher{Machine_Family::Washers, Archive_Kind::Washer_Work_Order, Reset_Hakko_Washer_Word,
                         Download_Washer_Cycle, Auto_Print_Washer_Cycle};

template <typename Record>
void Serve(Record& record, int16_t machine, const Panel_Handshake_Events& events, const Panel_Kind& kind) {
    const QString code = record.Codice_Commessa;
    Panel_Memory& memory = panels[{kind.Family, machine}];
    const qint64 now = Hand_Over_Clock_Ms();
    Note_Words(memory, events, now);
    if (events.Words_Read && !events.Finished_Ok && !events.Finished_Failed && !record.Download_Ok_Request &&
        !record.Download_Failed_Request)
        Forget_Offered_Cycle(kind.Family, machine);
    const auto reset = [&](int16_t word) { return kind.Reset_Word(word, machine, kHandshake_Word_Area); };

    // A finished word read raised at every poll since a reset that did not take, none far apart, and
    // under the same code (or none: a cycle cannot be filed under none), is the cycle dealt with
    // already: only the reset is tried again, without a download. A reset that took, or another
    // code, may be the next cycle: it is downloaded.
    Panel_Handshake_Events pending = events;
    for (auto [raised, word, acknowledged] :
         {std::tuple{&pending.Finished_Ok, kHandshake_Word_Finished_Ok, &memory.Finished_Ok},
          std::tuple{&pending.Finished_Failed, kHandshake_Word_Finished_Failed, &memory.Finished_Failed}}) {
        if (!*raised || (!code.isEmpty() && acknowledged->Code != code) || !acknowledged->Window.Is_Repeat(now))
            continue;
        *raised = false;
        record.Download_Ok_Request = false;
        record.Download_Failed_Request = false;
        TraceLog(record.Name + QStringLiteral(": word ") + QString::number(word) +
                 QStringLiteral(" still raised over the cycle dealt with; only its reset is tried again"));
        acknowledged->Window.Reset_Begun(now);
        const bool reset_done = reset(word) == 0;
        if (reset_done) acknowledged->Window.Broken();
        kind.Reset_Word(kPanel_Stored_Cycle_Word, machine, kPanel_Stored_Cycle_Area);
        if (acknowledged->Given_Up.isEmpty()) continue;
        Record_Given_Up({kind.Family, machine, record.Name, acknowledged->Given_Up}, reset_done);
        if (reset_done) acknowledged->Given_Up.clear();
    }

    if (code.isEmpty()) {
        // Reset at once, told after the poll (the timer runs meanwhile), once while the word stays
        // raised. The download requests wait for a code.
        const std::pair<bool, int16_t> told[] = {{pending.Accepted, kHandshake_Word_Accepted},
                                                 {pending.Finished_Ok, kHandshake_Word_Finished_Ok},
                                                 {pending.Finished_Failed, kHandshake_Word_Finished_Failed}};
        for (const auto& [raised, word] : told) {
            if (!raised) continue;
            reset(word);
            if (!First_Telling(memory, word, code)) continue;
            if (word != kHandshake_Word_Accepted)
                TraceLog_Always(record.Name + QStringLiteral(": a finished cycle offered without a work-order code (word ") +
                                QString::number(word) + QStringLiteral(") is acknowledged, stored nowhere"));
            Tell_Empty_Code_Event(record.Name);
        }
        if (events.Refused) reset(kHandshake_Word_Refused);
        return;
    }

    const auto notice = [&](int16_t word, double title) {
        // A reset that did not take raises the same event again: it is reset again, not told again.
        if (Is_No_Work_Order_Code(kind.Archive, code) || !First_Telling(memory, word, code)) {
            reset(word);
            return;
        }
        const Polling_Timer_Pause pause;
        reset(word);
        Show_Work_Order_Notice(title, code, record.Name);
    };
    const auto hand_over = [&](int16_t word, bool cycle_ok, bool word_raised) {
        const bool requested = cycle_ok ? record.Download_Ok_Request : record.Download_Failed_Request;
        record.Download_Ok_Request = false;
        record.Download_Failed_Request = false;
        Acknowledged_Cycle& acknowledged = cycle_ok ? memory.Finished_Ok : memory.Finished_Failed;
        const Polling_Timer_Pause pause;
        const Handing_Machine handing{
            kind.Family, machine, record.Name, Offered_Cycle(code, word), events.Words_Read, requested,
            Work_Order_Line(code)};
        const Hand_Over_End end =
            Hand_Over_Finished_Cycle(handing, [&] { return kind.Download(machine, cycle_ok); });
        if (end == Hand_Over_End::Kept_Offered) {
            // Stored nowhere: the words stay raised, or the operator's request stays pending.
            if (!word_raised) (cycle_ok ? record.Download_Ok_Request : record.Download_Failed_Request) = true;
            return;
        }
        // Stored, given up or stored already, the cycle is dealt with: the panel may go on. Only a
        // cycle archived now prints: a file of the work order would show an earlier cycle as this one.
        if (word_raised) {
            acknowledged.Window.Reset_Begun(Hand_Over_Clock_Ms());
            acknowledged.Code = code;
        }
        const bool reset_done = reset(word) == 0;
        if (reset_done) acknowledged.Window.Broken();
        kind.Reset_Word(kPanel_Stored_Cycle_Word, machine, kPanel_Stored_Cycle_Area);
        // A give-up whose acknowledgement failed is put on record once a repeated reset takes.
        acknowledged.Given_Up = end == Hand_Over_End::Given_Up_For_Good && !reset_done ? handing.Offered : QString();
        if (end == Hand_Over_End::Given_Up_For_Good) Record_Given_Up(handing, reset_done);
        if (end == Hand_Over_End::Archived) kind.Print(code);
    };

    if (pending.Accepted) notice(kHandshake_Word_Accepted, 343);
    if (pending.Finished_Ok || record.Download_Ok_Request)
        hand_over(kHandshake_Word_Finished_Ok, true, pending.Finished_Ok);
    if (pending.Finished_Failed || record.Download_Failed_Request)
        hand_over(kHandshake_Word_Finished_Failed, false, pending.Finished_Failed);
    if (pending.Refused) notice(kHandshake_Word_Refused, 344);
}

}  // namespace

void Serve_Hakko_Sterilizer_Handshake(int16_t machine, const Panel_Handshake_Events& events) {
    Serve(Sterilizers[machine], machine, events, kSterilizer);
}

void Serve_Hakko_Washer_Handshake(int16_t machine, const Panel_Handshake_Events& events) {
    Serve(Washers[machine], machine, events, kWasher);
}

void Note_Panel_Handshake_Unread(Machine_Family family, int16_t machine) {
    Note_Words(panels[{family, machine}], Panel_Handshake_Events{}, Hand_Over_Clock_Ms());
}

void Reset_Panel_Handshakes() { panels.clear(); }
