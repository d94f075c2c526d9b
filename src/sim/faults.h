#pragma once
// Faults a simulated machine can be told to show, for tests: fail one call or every call, answer
// too late, drop the connection, refuse every write, or give a wrong value on one read only; on
// the PCD line also no answer, noise, a wrong CRC, an answer shortly before the time-out, noise or
// a wrong CRC followed by the answer late, or an answer held back to the line's next one.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

enum class Delivery {
    Now,     // the answer goes out at once
    Late,    // the answer goes out after the caller's time-out
    Drop,    // the connection is closed without an answer
    Silent,   // no answer at all (a station or panel that is not there)
    Near,     // the answer goes out shortly before the caller's time-out
    Garbage,  // noise on the line instead of the answer (elsewhere: a drop)
    Bad_Crc,  // the answer with a wrong CRC (elsewhere: a drop)
    // PCD line: noise holding the frame sync at once, then the answer late (elsewhere: a drop)
    Noise_Then_Late,
    // PCD line: a telegram with a wrong CRC at once, then the answer late (elsewhere: a drop)
    Bad_Crc_Then_Late,
    // PCD line: the answer held back as a buffering converter holds it, then sent back to back
    // with the line's next answer (elsewhere: late)
    Held,
};

enum class Call_Fault_Kind { Fail, Late, Drop, Silent, Garbage, Bad_Crc, Near_Late, Noise_Late, Bad_Crc_Late, Held };

// A place in a machine's memory: for a PCD sterilizer the type letter ("F" 70, "R" 82) or a data
// block number with the value's position in the block; for a panel the area; for a
// network-attached sterilizer unit 0 and the register number.
struct Sim_Address {
    int32_t Unit = 0;
    int32_t Address = 0;
    bool operator==(const Sim_Address&) const = default;
};

struct Corruption {
    Sim_Address Where;
    int32_t Value = 0;
};

class Fault_Plan {
public:
    // `call` counts the machine's calls from now: 1 = the next one; 0 = every call. With
    // `writes_only` only the writes are counted and hit (an acknowledgement or a reset).
    void Add_Call_Fault(Call_Fault_Kind kind, int call, bool writes_only = false);
    // Hits every `every`th call from now on (every `every`th write with `writes_only`): a reset
    // that does not reach the machine every second time, for instance.
    void Add_Repeating_Fault(Call_Fault_Kind kind, int every, bool writes_only = false);
    void Refuse_Writes() { refuse_writes_ = true; }
    void Add_Corruption(const Corruption& corruption) { corruptions_.push_back(corruption); }
    void Clear();

    // Counts one call and tells what happens to it: nothing, a failure, a late answer or a drop.
    std::optional<Call_Fault_Kind> Next_Call(bool write);
    bool Refuses_Writes() const { return refuse_writes_; }
    // The corrupted value for this place, once: the corruption is used up by the read.
    std::optional<int32_t> Take_Corruption(const Sim_Address& where);

private:
    struct Call_Fault {
        Call_Fault_Kind kind;
        int64_t at_call;  // 0 = every call
        bool writes_only;
        int64_t every = 0;  // repeating: at_call, then each `every` calls after it
    };
    std::vector<Call_Fault> call_faults_;
    std::vector<Corruption> corruptions_;
    bool refuse_writes_ = false;
    int64_t calls_ = 0;
    int64_t writes_ = 0;
};
