#pragma once
// The live windows' hidden service commands: asking the next poll of a machine to download its
// last cycle. Questions and notices go through Prompts.

#include <QString>
#include <cstdint>
#include <functional>

// Where a hidden download ended, for the windows' tests and traces.
enum class Download_Request_Outcome {
    Not_Offered,    // the machine cannot be asked now (busy panel link, disabled, unlinked kind)
    Declined,       // the operator answered No
    Unknown,        // the machine could not tell: "Unable to retrieve cycle result !"
    Running,        // a cycle runs: "Cycle is running. Download not possible !"
    Ok_Requested,
    Failed_Requested,
};

// The non-standard download of a sterilizer's (washer's) last cycle: asks, queries the machine how
// its last cycle ended, clears both requests and sets the one that fits.
Download_Request_Outcome Request_Sterilizer_Last_Cycle(int16_t machine);
Download_Request_Outcome Request_Washer_Last_Cycle(int16_t machine);

// The counter boxes of a network-attached sterilizer: when the last cycle finished on the machine
// has a number below the one last acknowledged, asks whether to download the last cycle and, on
// Yes, sets Download_Ok_Request. True when the question was asked.
bool Request_Cycle_Again(int16_t machine, const QString& finished, const QString& acknowledged);

// The query of a machine's last result (Get_Sterilizer_Last_Result or Get_Washer_Last_Result by
// family 'S' or 'L'); replaceable so that window tests can give every result. Empty: the real ones.
using Last_Result_Query = std::function<int32_t(char family, int16_t machine)>;
void Set_Last_Result_Query(Last_Result_Query query);

// The question of the hidden download.
QString Non_Standard_Download_Question();
