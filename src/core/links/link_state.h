#pragma once
// State of the three controller links, kept for the whole run: the outcomes of opening them at
// start-up, the Modbus protocol handle and the values of the last PCD cycle read.

#include <cstdint>
#include <vector>

extern int32_t PCD_Link_Result;     // PcdComOpen at start-up; 0 = serial link open
extern int32_t Hakko_Link_Result;   // HKEtn_Init at start-up; 1 = panel service ready
extern int32_t Modbus_Protocol;     // protocol handle; 0 = none
extern int32_t Modbus_Link_Result;  // 1 = protocol created and its time-out set

// Values of a PCD sterilizer's last cycle, indexed from 0 (filled by the download and the query).
extern std::vector<int32_t> PCD_Download_Buffer;

// A sterilizer family whose link is up: the PCD line open, the panel service ready or the Modbus
// protocol object made, each counting only when machines of its kind are configured.
bool Sterilizer_Family_Link_Up();
// Washers are configured and the panel service is ready.
bool Washer_Family_Link_Up();

// A driver's or service's result code as the signed 16-bit value the link state keeps; codes beyond
// that range keep the nearest value it holds.
int16_t Clamp_Link_Code(int32_t code);

// Every link value, the Saia channel, what the PCD handshake learnt and the panel word image as at
// program start.
void Reset_Link_State();
