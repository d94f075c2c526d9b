#pragma once
// A Saia PCD sterilizer on a serial line: handshake flags F900 to F904, live registers R900 to
// R925, the length of the last cycle's record in R2050 and the record in data blocks from 4100,
// which hold the last cycle that finished until the next one finishes.
// Nothing else answers: any other flag, register or block is refused.

#include <array>
#include <optional>
#include <vector>

#include "platform/sbus_telegram.h"
#include "sim/sterilizer_cycle.h"

inline constexpr int kPcd_First_Flag = 900;
inline constexpr int kPcd_Flag_Count = 5;
inline constexpr int kPcd_First_Register = 900;
inline constexpr int kPcd_Register_Count = 26;
inline constexpr int kPcd_Count_Register = 2050;
inline constexpr int kPcd_First_Block = 4100;
inline constexpr int kPcd_Block_Values = 96;
inline constexpr int kPcd_Block_Count = 342;

class Pcd_Sterilizer_Model final : public Sim_Machine {
public:
    Pcd_Sterilizer_Model(QString id, QString name, int number, bool handshake, const Machine_Timing& timing,
                         int com_number, int station);

    QString Kind_Name() const override { return QStringLiteral("PCD sterilizer"); }
    QString Link_Name() const override;
    int Com_Number() const { return com_number_; }
    int Station() const { return station_; }

    // One S-Bus request of the serial line addressed to this station. A data block read may
    // start anywhere in the block's 96 values but not run past them.
    Sim_Answer Serve(const Sbus_Request& request);

    // The values of the last cycle's record: R2050 gives their number, the data blocks hold them.
    const std::vector<int32_t>& Cycle_Store() const { return store_; }
    void Set_Cycle_Store(std::vector<int32_t> values);
    const Sterilizer_Cycle& Last_Cycle() const { return last_cycle_; }
    // The sterilizing temperatures of its programs, which its plateaus hold.
    void Set_Program_Temperatures(Program_Temperatures programs) { programs_ = std::move(programs); }
    // Puts a cycle into the data blocks as if the machine had just run it (tests give exact values).
    void Store_Cycle(const Sterilizer_Cycle& cycle);

    // How a controller writes its next record over the last one: its header (the values before
    // the trace records) first, then the trace records and at last the count R2050; or the trace
    // records and the count first and the header last.
    enum class Rewrite_Order { Header_First, Header_Last };
    // Starts writing `values` over the record once `after_requests` more requests of the line
    // have been served to this station, `values_per_request` values at each request served from
    // then on: a download that runs meanwhile meets the record half old, half new.
    void Rewrite_Record(std::vector<int32_t> values, Rewrite_Order order, int after_requests, int values_per_request);
    // Starts writing `values` over the record at the plant's present time, at the controller's own
    // pace: the header and the count R2050 at once, then the trace records in `chunks` equal parts
    // in order, the last one `seconds` later. A shorter record keeps the old values past its count
    // until it is done.
    void Rewrite_Record_Over(std::vector<int32_t> values, double seconds, int chunks);
    bool Rewriting() const { return rewrite_.has_value(); }
    // From now on each finished cycle's record is written so, header first, from the host's first
    // read of the finished flag, over `seconds` in chunks of about half a second; 0 (the default)
    // writes it whole as the cycle ends.
    void Set_Record_Pace(double seconds) {
        record_pace_ = std::max(seconds, 0.0);
        record_pieces_ = 0;
    }
    // From now on each finished cycle's record is written header first from the host's first read
    // of the finished flag: the header and the count at once, then the trace records in `pieces`
    // parts, each `pause` seconds after the one before.
    void Set_Record_Pause(double pause, int pieces) {
        record_pieces_ = std::max(pieces, 1);
        record_pace_ = std::max(pause, 0.0) * record_pieces_;
    }
    // From now on each finished cycle's record is written only up to the last data block of the one
    // before, which keeps that record's values and count: the previous record's tail stands in it.
    void Set_Record_Keeps_Tail(bool keeps) { keeps_tail_ = keeps; }

    std::optional<Sim_Address> Parse_Address(const QString& text) const override;
    std::optional<int32_t> Peek(const Sim_Address& where) const override;
    bool Poke(const Sim_Address& where, int32_t value) override;

protected:
    void On_Refused() override;
    void On_Accepted() override;
    void On_Second() override;
    void On_Finished(bool ok) override;
    bool Waiting_For_Host() const override;

private:
    Sim_Answer Answer(const Sbus_Request& request);
    int32_t& Flag(int number) { return flags_[static_cast<size_t>(number - kPcd_First_Flag)]; }
    int32_t& Register(int number) { return registers_[static_cast<size_t>(number - kPcd_First_Register)]; }
    void Put_Text(int first_register, int register_count, const QString& text);
    int32_t Record_Count() const;
    // Writes what is due of the rewrite: a request-paced one only at a request of the line.
    void Advance_Rewrite(bool on_request);

    struct Rewrite {
        std::vector<int32_t> Values;
        std::vector<int> Steps;  // value positions in writing order; -1: the count R2050
        size_t Done = 0;
        int Wait = 0;
        int Per_Request = 1;
        int32_t Count = 0;  // what R2050 reads while the rewrite runs
        // Paced by the plant's clock rather than by requests: the first `At_Once` steps at `Start`,
        // the rest in `Chunks` parts, the last at `Start` + `Seconds`.
        bool Timed = false;
        double Start = 0;
        double Seconds = 0;
        int Chunks = 1;
        size_t At_Once = 0;
    };

    int com_number_;
    int station_;
    std::array<int32_t, kPcd_Flag_Count> flags_{};
    std::array<int32_t, kPcd_Register_Count> registers_{};
    std::vector<int32_t> store_;
    Program_Temperatures programs_;
    Sterilizer_Cycle running_;
    Sterilizer_Cycle last_cycle_;
    std::optional<Rewrite> rewrite_;
    double record_pace_ = 0;
    int record_pieces_ = 0;  // 0: chunks of about half a second
    bool keeps_tail_ = false;
    // A finished cycle's record not yet begun: its flag has not been read raised.
    std::optional<std::vector<int32_t>> pending_record_;
};
