#include "core/links/panel_handshake.h"

#include "core/archive/hakko_download.h"
#include "core/archive/washer_download.h"
#include "core/links/auto_print.h"
#include "core/links/hand_over.h"
#include "core/links/handshake_resets.h"
#include "core/links/polling_window.h"
#include "core/settings/machine_tables.h"

namespace {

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
    if (events.Words_Read && !events.Finished_Ok && !events.Finished_Failed && !record.Download_Ok_Request &&
        !record.Download_Failed_Request)
        Forget_Offered_Cycle(kind.Family, machine);
    const auto reset = [&](int16_t word) { return kind.Reset_Word(word, machine, kHandshake_Word_Area); };

    if (code.isEmpty()) {
        // Told with the timer running: ticks meanwhile pass over the panel machines. The download
        // requests wait for a code.
        const std::pair<bool, int16_t> told[] = {{events.Accepted, kHandshake_Word_Accepted},
                                                 {events.Finished_Ok, kHandshake_Word_Finished_Ok},
                                                 {events.Finished_Failed, kHandshake_Word_Finished_Failed}};
        for (const auto& [raised, word] : told) {
            if (!raised) continue;
            Show_Empty_Code_Notice();
            reset(word);
        }
        if (events.Refused) reset(kHandshake_Word_Refused);
        return;
    }

    const auto notice = [&](int16_t word, double title) {
        if (Is_No_Work_Order_Code(kind.Archive, code)) {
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
        const Polling_Timer_Pause pause;
        const Handing_Machine handing{
            kind.Family, machine, record.Name, Offered_Cycle(code, word), events.Words_Read, requested};
        const Hand_Over_End end =
            Hand_Over_Finished_Cycle(handing, [&] { return kind.Download(machine, cycle_ok); });
        if (end == Hand_Over_End::Kept_Offered) {
            // Stored nowhere: the words stay raised, or the operator's request stays pending.
            if (!word_raised) (cycle_ok ? record.Download_Ok_Request : record.Download_Failed_Request) = true;
            return;
        }
        // Stored, given up or stored already, the cycle is dealt with: the panel may go on. Only a
        // cycle archived now prints: a file of the work order would show an earlier cycle as this one.
        const bool reset_done = reset(word) == 0;
        kind.Reset_Word(kPanel_Stored_Cycle_Word, machine, kPanel_Stored_Cycle_Area);
        if (end == Hand_Over_End::Given_Up_For_Good) Record_Given_Up(handing, reset_done);
        if (end == Hand_Over_End::Archived) kind.Print(code);
    };

    if (events.Accepted) notice(kHandshake_Word_Accepted, 343);
    if (events.Finished_Ok || record.Download_Ok_Request)
        hand_over(kHandshake_Word_Finished_Ok, true, events.Finished_Ok);
    if (events.Finished_Failed || record.Download_Failed_Request)
        hand_over(kHandshake_Word_Finished_Failed, false, events.Finished_Failed);
    if (events.Refused) notice(kHandshake_Word_Refused, 344);
}

}  // namespace

void Serve_Hakko_Sterilizer_Handshake(int16_t machine, const Panel_Handshake_Events& events) {
    Serve(Sterilizers[machine], machine, events, kSterilizer);
}

void Serve_Hakko_Washer_Handshake(int16_t machine, const Panel_Handshake_Events& events) {
    Serve(Washers[machine], machine, events, kWasher);
}
