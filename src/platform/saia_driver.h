#pragma once
// The Saia PCD driver calls the system makes, with their buffers and results (0 = success).
// Behind them sits an exchangeable transport: S-Bus on the serial ports (Sbus_Transport over the
// termios devices), which tests also run over an in-memory line to in-process machines.

#include <cstdint>
#include <span>
#include <vector>

#include "core/links/pcd_channel.h"
#include "platform/link_errors.h"

inline constexpr int32_t kPcd_Type_Flag = 70;      // "F"
inline constexpr int32_t kPcd_Type_Register = 82;  // "R"
inline constexpr int kPcd_Port_Count = 4;          // COM1 to COM4

// What travels on a serial line; the driver calls validate every argument and bound every copy
// before a transport sees a request.
enum class Pcd_Space { Flags, Registers, Data_Block };

class Saia_Transport {
public:
    virtual ~Saia_Transport() = default;
    // 0 when the port (0 to 3 for COM1 to COM4) can be used at the rate of `baud_index` (0 to 9
    // for 110 to 38400 baud), else a Link_Error.
    virtual int32_t Open_Port(int32_t port_index, int32_t baud_index) = 0;
    virtual void Close_Port(int32_t port_index) = 0;
    // Reads `count` items from `address` (for a data block: its number, read from its start) of a
    // station. 0 with `values` filled (a data block may deliver fewer than asked), else a
    // Link_Error and `values` as they were.
    virtual int32_t Read(int32_t port_index, int32_t station, Pcd_Space space, int32_t address, int32_t count,
                         std::vector<int32_t>& values) = 0;
    // Writes flags (each 0 or 1) from `first`. 0 when written, else a Link_Error.
    virtual int32_t Write_Flags(int32_t port_index, int32_t station, int32_t first,
                                const std::vector<int32_t>& values) = 0;
    // How many times the port's line has been found out of step (bytes on it that answer none of
    // the requests made); a transport that cannot tell says 0.
    virtual uint64_t Out_Of_Step_Count(int32_t) const { return 0; }
    // Waits until the port's line has been quiet for a moment after its last byte; what comes
    // meanwhile puts it out of step.
    virtual void Await_Quiet(int32_t) {}
};

// The active transport (S-Bus on the serial ports until another is installed).
Saia_Transport& Active_Saia_Transport();
void Set_Saia_Transport(Saia_Transport* transport);
// S-Bus on the serial ports again, with every port closed.
void Reset_Saia_Driver();

// Opens the port named by the channel's port index at its Baud_Index rate. Calls on a port not
// opened fail; so does every call to a station outside 0 to 253, before anything is sent.
int32_t PcdComOpen(PCD_Channel_Block& channel);
int32_t PcdComClose(PCD_Channel_Block& channel);
int32_t PcdComUnloadDrv(int32_t unused);
// Flags `first` .. `first` + `count` - 1 of the channel's station: one byte per flag, "1" = set.
int32_t PcdRdIOF(PCD_Channel_Block& channel, int32_t type, int32_t first, int32_t count, std::span<uint8_t> buffer);
// Writes `count` flags from `flag`, one byte each: "1" (or 1) sets, anything else clears.
int32_t PcdWrOF(PCD_Channel_Block& channel, int32_t type, int32_t flag, int32_t count, std::span<const uint8_t> buffer);
// Registers `first` .. `first` + `count` - 1, one signed 32-bit value each.
int32_t PcdRdRTC(PCD_Channel_Block& channel, int32_t type, int32_t first, int32_t count, std::span<int32_t> buffer);
// `count` values from the start of data block `block`; `count` comes back as the number delivered.
int32_t PcdRdDB(PCD_Channel_Block& channel, int32_t block, int32_t& count, std::span<int32_t> buffer);

// Whether the reads made on a channel's line from a moment on may be trusted: a line found out of
// step since then may have handed one station's late reply to another's request.
struct Pcd_Line_Mark {
    int32_t Port = -1;
    uint64_t Out_Of_Step = 0;
};
Pcd_Line_Mark Pcd_Mark_Line(const PCD_Channel_Block& channel);
// Waits until the line has been quiet for a moment after its last reply, then tells whether it
// stayed in step since `mark`.
bool Pcd_Line_In_Step_Since(const Pcd_Line_Mark& mark);

// Installs a transport for the lifetime of the object, then resets the driver.
class Scoped_Saia_Transport {
public:
    explicit Scoped_Saia_Transport(Saia_Transport& transport) { Set_Saia_Transport(&transport); }
    ~Scoped_Saia_Transport() { Reset_Saia_Driver(); }
    Scoped_Saia_Transport(const Scoped_Saia_Transport&) = delete;
    Scoped_Saia_Transport& operator=(const Scoped_Saia_Transport&) = delete;
};
