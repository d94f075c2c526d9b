/*
 * Reads the panel's handshake words and its live block through the panel service into the shared
 * word image, then decodes fields of that image: the alarm word, the operator's name and the
 * work-order code.
 */
#include "core/links/panel_live.h"

#include "core/common/strings.h"
#include "core/links/panel_words.h"
#include "platform/panel_service.h"

Panel_Handshake_Events Read_Panel_Handshake(const QString& ip_address, int32_t mode) {
    Panel_Handshake_Events events;
    if (HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), kPanel_Handshake_Words, kPanel_Live_Area_0,
                                  kPanel_Handshake_First_Word, ip_address, mode) != 1)
        return events;
    // Three elements split into six words at indexes 0 to 5, one per word from 950. The live block
    // is later copied over the same indexes, so the events have to be taken here, before that
    // read. A failed copy returns all events clear with Words_Read false.
    if (Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, 0, 1, kPanel_Handshake_Elements) != 0) return events;
    // Maps a panel word number to its image index, so word 951 is index 1. Only the exact value 1
    // counts as raised.
    const auto pending = [](int word) { return Panel_Words.Get(word - kPanel_Handshake_First_Word) == 1; };
    events = {pending(951), pending(952), pending(953), pending(954), true};
    return events;
}

int32_t Read_Panel_Live_Block(const QString& ip_address, int32_t word_count, int32_t element_count, int32_t mode) {
    const int32_t answer = HKEtn_ReadInternalMemory2(Panel_Read_Buffer.Elements(), word_count, kPanel_Live_Area_0,
                                                     kPanel_Live_First_Word, ip_address, mode);
    // A copy that does not fit the image turns a good answer into 0, so the caller treats that
    // poll as unread.
    if (answer == 1 && Copy_Longs_To_Words(Panel_Words, Panel_Read_Buffer, 0, 1, element_count) != 0) return 0;
    return answer;
}

int32_t Panel_Alarm_State(int16_t word) {
    switch (word) {
        case 2: return 1;
        case 1: return 2;
        default: return 0;
    }
}

QString Panel_Operator() { return Words_To_Text(18, 6) + u' ' + Words_To_Text(12, 6); }

QString Panel_Work_Order_Code() { return Strip_Blanks(Words_To_Text(24, 6)); }
