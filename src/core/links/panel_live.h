#pragma once
// What the panel sterilizer poll and the washer poll share: the handshake words 950 to 954 and the
// live block from 1800 of area 0, read into the word image (indexes 0 to 49 = offsets in the block).

#include <QString>
#include <cstdint>

inline constexpr int32_t kPanel_Live_Area_0 = 0;
inline constexpr int32_t kPanel_Handshake_First_Word = 950;
inline constexpr int32_t kPanel_Handshake_Words = 5;
inline constexpr int32_t kPanel_Handshake_Elements = 3;
inline constexpr int32_t kPanel_Live_First_Word = 1800;
// Mode of every panel sterilizer read, and of the washer's two live reads.
inline constexpr int32_t kPanel_Mode_Sterilizer = -1;
inline constexpr int32_t kPanel_Mode_Washer = 1;

// The work-order events the panel raised (a word exactly 1), as read at the start of a poll; all
// clear when the handshake is off or the words could not be read.
struct Panel_Handshake_Events {
    bool Accepted = false;         // word 951
    bool Finished_Ok = false;      // word 952
    bool Finished_Failed = false;  // word 953
    bool Refused = false;          // word 954
    bool Words_Read = false;       // the words were read (the handshake is on and the panel answered)
};

struct Panel_Live_Read {
    Panel_Handshake_Events Events;
    bool Live_Read = false;
};

// Reads the five handshake words of the panel at `ip_address`.
Panel_Handshake_Events Read_Panel_Handshake(const QString& ip_address, int32_t mode);

// Reads `word_count` live words and, when the service answers 1, copies `element_count` elements
// into the word image from index 0. Returns the service's answer (1 = read).
int32_t Read_Panel_Live_Block(const QString& ip_address, int32_t word_count, int32_t element_count, int32_t mode);

// The alarm word of a live block: 2 (alarm) gives 1, 1 (warning) gives 2, anything else 0.
int32_t Panel_Alarm_State(int16_t word);

// The operator signed on at the panel: words 18-23, a blank, words 12-17.
QString Panel_Operator();
// The work-order code of words 24-29, without blanks and NULs.
QString Panel_Work_Order_Code();
