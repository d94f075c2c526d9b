#pragma once
// The panel service calls the system makes (result 1 = success, HKEtn_Close without one). Behind
// them sits an exchangeable transport: the stand-in that reaches each simulated panel over a local
// socket named by its IP address, or in-process simulated machines in tests.

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/link_errors.h"

inline constexpr int32_t kPanel_Max_Words = 1000;  // per read or write

class Panel_Transport {
public:
    virtual ~Panel_Transport() = default;
    // Link_Ok when the service can be used, else a Link_Error.
    virtual int32_t Init(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    virtual void Close() = 0;
    // Link_Ok with exactly `count` words, else a Link_Error.
    virtual int32_t Read_Words(const QString& ip_address, int32_t area, int32_t address, int32_t count, int32_t mode,
                               std::vector<int16_t>& words) = 0;
    virtual int32_t Write_Words(const QString& ip_address, int32_t area, int32_t address,
                                const std::vector<int16_t>& words, int32_t mode) = 0;
};

Panel_Transport& Active_Panel_Transport();
void Set_Panel_Transport(Panel_Transport* transport);
// The stand-in again, not initialised, no error kept.
void Reset_Panel_Service();

int32_t HKEtn_Init(int32_t a, int32_t b, int32_t c, int32_t d);
// The Link_Error of the last call that failed (0 after a success).
int32_t HKEtn_GetLastError();
// Reads `word_count` words of `area` from `address` into `buffer` from its first element, two words
// per element, the lower-addressed word in the low half. Elements beyond the words read are left
// as they were. 1 = read; 0 = failed, and nothing was written (also when the buffer is too small).
int32_t HKEtn_ReadInternalMemory2(std::span<int32_t> buffer, int32_t word_count, int32_t area, int32_t address,
                                  const QString& ip_address, int32_t mode);
// Writes `word_count` words taken from `buffer` the same way. 1 = written.
int32_t HKEtn_WriteInternalMemory(std::span<const int32_t> buffer, int32_t word_count, int32_t area, int32_t address,
                                  const QString& ip_address, int32_t mode);
void HKEtn_Close();

class Scoped_Panel_Transport {
public:
    explicit Scoped_Panel_Transport(Panel_Transport& transport) { Set_Panel_Transport(&transport); }
    ~Scoped_Panel_Transport() { Reset_Panel_Service(); }
    Scoped_Panel_Transport(const Scoped_Panel_Transport&) = delete;
    Scoped_Panel_Transport& operator=(const Scoped_Panel_Transport&) = delete;
};
