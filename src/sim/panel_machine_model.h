#pragma once
// What the panel sterilizer and the washer share: an operator panel at an IP address whose
// internal memory holds the handshake words 950 to 954 and the live block from 1800 (area 0), and
// word 32 and the cycle store (area 2). The machine raises a handshake word to 1 at its event and
// the host resets it by writing 0; a finished cycle also sets word 32 of area 2 until the host
// resets it after the download.

#include "platform/link_protocol.h"
#include "sim/panel_memory.h"
#include "sim/sim_machine.h"

inline constexpr int kPanel_Live_Area = 0;
inline constexpr int kPanel_Store_Area = 2;
inline constexpr int kPanel_First_Handshake = 950;
inline constexpr int kPanel_Word_Accepted = 951;
inline constexpr int kPanel_Word_Finished_Ok = 952;
inline constexpr int kPanel_Word_Finished_Failed = 953;
inline constexpr int kPanel_Word_Refused = 954;
inline constexpr int kPanel_First_Live = 1800;
inline constexpr int kPanel_Live_Words = 50;
inline constexpr int kPanel_Stored_Word = 32;  // area 2: a finished cycle waits for the download

class Panel_Machine_Model : public Sim_Machine {
public:
    Panel_Machine_Model(QString id, QString name, int number, bool handshake, const Machine_Timing& timing,
                        QString ip_address);

    QString Link_Name() const override { return ip_address_; }
    const QString& IP_Address() const { return ip_address_; }

    // One request addressed to this panel.
    Sim_Answer Serve(const Link_Request& request);

    Panel_Memory& Memory() { return memory_; }
    const Panel_Memory& Memory() const { return memory_; }

    // "area:address", such as "0:951" or "2:100016".
    std::optional<Sim_Address> Parse_Address(const QString& text) const override;
    std::optional<int32_t> Peek(const Sim_Address& where) const override;
    bool Poke(const Sim_Address& where, int32_t value) override;

protected:
    void On_Refused() override;
    void On_Accepted() override;
    void On_Finished(bool ok) override;
    bool Waiting_For_Host() const override;

    // Live word `offset` of the block from 1800.
    void Put_Live(int offset, int32_t value);
    // Text into `word_count` live words from `offset`, two characters a word, low byte first.
    void Put_Live_Text(int offset, int word_count, const QString& text);

private:
    QString ip_address_;
    Panel_Memory memory_;
};
