#pragma once
// The sterilizer and washer tables: configuration from the settings file and the live state the
// polls read. Machines are numbered from 1 in settings order; that index is a machine's identity.

#include <QString>
#include <array>
#include <cstdint>

inline constexpr int kMax_Machines = 10;
inline constexpr int kCycle_Count = 31;           // a sterilizer's programs 0 to 30
inline constexpr int kWasher_Program_Count = 65;  // a washer's programs 0 to 64
inline constexpr int kWasher_Step_Count = 24;     // a program's steps 0 to 23
inline constexpr int kMax_PCD_Station = 253;      // S-Bus station addresses run 0 to 253

// A fixed table indexed from 1, as the machine tables are; an index outside it is a programming error.
template <typename T, int N>
class One_Based_Table {
public:
    T& operator[](int index) { return items_.at(static_cast<size_t>(index - 1)); }
    const T& operator[](int index) const { return items_.at(static_cast<size_t>(index - 1)); }
    static constexpr int Size() { return N; }
    void Reset() { items_.fill(T{}); }

private:
    std::array<T, N> items_{};
};

// Sterilizer kind codes.
enum Sterilizer_Kind : int32_t {
    Kind_PCD = 0,       // Saia PCD on the serial line, addressed by station number
    Kind_Hakko = 1,     // operator panel on Ethernet ("STANDARD")
    Kind_QD = 2,        // network-attached: Modbus TCP and XML reports on its share
    Kind_Unlinked = 3,  // numbered 100 or more without an IP address: never polled
};

struct Cycle_Definition {
    QString Name = QStringLiteral("???");
    float Sterilizing_Temperature = 0;
};

struct Sterilizer_Record {
    QString Name;
    int16_t Number = 0;
    int16_t Station_Address = 0;
    QString IP_Address;
    int32_t Kind = 0;
    bool Handshake_Enabled = false;
    int32_t PCD_Status = 0;     // kind 0: 0 = answering
    int32_t Hakko_Status = 0;   // kind 1: 1 = answering
    int32_t Modbus_Status = 0;  // kind 2: 1 = answering
    bool Enabled = false;
    QString Factory_Number;
    int32_t Status_Code = 0;
    QString Operator;
    int32_t Program_Number = 0;
    QString Program_Name;
    int16_t Step_Code = 0;
    QString Step_Name;
    float Jacket_Temp = 0;
    float Chamber_Temp = 0;
    float Chamber_Pressure = 0;
    float Chamber_Temp_Recorder = 0;
    float Chamber_Pressure_Recorder = 0;
    float Jacket_Temp_Set = 0;
    float Chamber_Temp_Set = 0;
    float Chamber_Pressure_Set = 0;
    int32_t Alarm_State = 0;
    int32_t Alarm_State_2 = 0;
    QString Alarm_Text;
    QString Codice_Commessa;
    double Max_Time = 0;        // days
    double Remaining_Time = 0;  // days
    std::array<Cycle_Definition, kCycle_Count> Cycles{};
    bool Download_Ok_Request = false;
    bool Download_Failed_Request = false;
    int32_t Last_Finished_Cycle = 0;
    int32_t Last_Acknowledged_Cycle = 0;
};

struct Washer_Step {
    QString Name;
    int16_t Kind = 0;  // 1 pre-washing, 2 treatment, 3 discharge, 4 drying
};

struct Washer_Program {
    QString Name = QStringLiteral("???");
    std::array<Washer_Step, kWasher_Step_Count> Steps{};
};

struct Washer_Record {
    QString Name;
    int16_t Number = 0;
    QString IP_Address;
    bool Handshake_Enabled = false;
    int32_t Hakko_Status = 0;  // 1 = answering
    bool Enabled = false;
    QString Factory_Number;
    double Temperature_Factor = 0;
    int32_t Status_Code = 0;
    int32_t Cycle_Mode = 0;
    QString Operator;
    uint8_t Program_Number = 0;
    uint8_t Downloaded_Program = 0;
    uint8_t Step_Number = 0;
    float Tank_Temp_Set = 0;
    float Drying_Temp_Set = 0;
    float Boiler_Temp_Set = 0;
    float Tank_Temp = 0;
    float Tank_Temp_Recorder = 0;
    float Drying_Temp = 0;
    float Boiler_Temp = 0;
    float Impeller_Pressure = 0;
    float Basket_Pressure = 0;
    float Conductivity = 0;
    int32_t A0_Control = 0;
    int32_t A0_Recorder = 0;
    int32_t Alarm_State = 0;  // 1 alarm, 2 warning
    QString Codice_Commessa;
    double Max_Time = 0;        // days
    double Remaining_Time = 0;  // days
    std::array<Washer_Program, kWasher_Program_Count> Programs{};
    bool Programs_Loaded = false;
    bool Programs_Abandoned = false;
    bool Download_Ok_Request = false;
    bool Download_Failed_Request = false;
};

extern One_Based_Table<Sterilizer_Record, kMax_Machines> Sterilizers;
extern int16_t Sterilizer_Count;
extern One_Based_Table<Washer_Record, kMax_Machines> Washers;
extern int16_t Washer_Count;

extern bool Has_Sterilizers;
extern bool Has_PCD_Sterilizers;
extern bool Has_Hakko_Sterilizers;
extern bool Has_QD_Sterilizers;
extern bool Has_Unlinked_Sterilizers;
extern bool Has_Washers;

// Empty tables, counts 0 and flags false, as at start-up.
void Reset_Machine_Tables();
