/*
 * Serves the panel calls named HKEtn_: Init sets a module-wide initialised flag, reads and writes
 * need it, and Close clears it. Each call stores its error code for HKEtn_GetLastError and returns
 * 1 on success, 0 on failure. Reads and writes consult and feed the poll's silence record under
 * the key "panel <address>". Words travel packed two to an int32 element, the first word in the
 * low half. By default each call is one exchange with the socket named after the panel's address;
 * Set_Panel_Transport may put another transport in its place.
 */
#include "platform/panel_service.h"

#include "platform/link_protocol.h"
#include "platform/link_silence.h"
#include "platform/link_socket.h"

namespace {

// The stand-in: every call is one exchange with the socket of the panel's address.
class Panel_Socket_Transport final : public Panel_Transport {
public:
    // The arguments are ignored and Init always succeeds.
    int32_t Init(int32_t, int32_t, int32_t, int32_t) override { return Link_Ok; }
    void Close() override {}

    int32_t Read_Words(const QString& ip_address, int32_t area, int32_t address, int32_t count, int32_t mode,
                       std::vector<int16_t>& words) override {
        const Link_Request request = Panel_Read_Request(area, address, count, mode);
        Link_Reply reply;
        const int32_t result = Exchange(ip_address, request, reply);
        if (result != Link_Ok) return result;
        words.clear();
        for (int32_t value : reply.Values)
            words.push_back(static_cast<int16_t>(value));
        return Link_Ok;
    }

    int32_t Write_Words(const QString& ip_address, int32_t area, int32_t address, const std::vector<int16_t>& words,
                        int32_t mode) override {
        const Link_Request request = Panel_Write_Request(area, address, words, mode);
        Link_Reply reply;
        return Exchange(ip_address, request, reply);
    }

private:
    static int32_t Exchange(const QString& ip_address, const Link_Request& request, Link_Reply& reply) {
        const auto name = Panel_Socket_Name(ip_address);
        // An address that yields no socket name is an argument error.
        if (!name) return Link_Error_Argument;
        const Link_Error error = Exchange_Link_Request(*name, request, reply);
        // A successful exchange still returns the panel's own status from the reply.
        return error != Link_Ok ? error : reply.Status;
    }
};

Panel_Socket_Transport socket_transport;
Panel_Transport* active = &socket_transport;
bool initialised = false;
int32_t last_error = Link_Ok;

// Stores the code and turns it into the 1/0 result of the calls.
int32_t Result(int32_t error) {
    last_error = error;
    return error == Link_Ok ? 1 : 0;
}

QString Machine_Key(const QString& ip_address) { return QStringLiteral("panel ") + ip_address; }

bool Count_Fits(int32_t word_count, size_t elements) {
    // Two words per element, rounded up: 5 words need 3 elements.
    return word_count >= 1 && word_count <= kPanel_Max_Words && static_cast<size_t>(word_count + 1) / 2 <= elements;
}

}  // namespace

Panel_Transport& Active_Panel_Transport() { return *active; }

void Set_Panel_Transport(Panel_Transport* transport) { active = transport ? transport : &socket_transport; }

void Reset_Panel_Service() {
    active = &socket_transport;
    initialised = false;
    last_error = Link_Ok;
}

int32_t HKEtn_Init(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t error = active->Init(a, b, c, d);
    // A failed Init clears the flag even after an earlier success.
    initialised = error == Link_Ok;
    return Result(error);
}

int32_t HKEtn_GetLastError() { return last_error; }

int32_t HKEtn_ReadInternalMemory2(std::span<int32_t> buffer, int32_t word_count, int32_t area, int32_t address,
                                  const QString& ip_address, int32_t mode) {
    if (!initialised) return Result(Link_Error_Not_Open);
    if (!Count_Fits(word_count, buffer.size())) return Result(Link_Error_Argument);
    const QString key = Machine_Key(ip_address);
    if (const int32_t silence = Link_Silence_Of(key); silence != Link_Ok) return Result(silence);
    std::vector<int16_t> words;
    const int32_t error = Note_Link_Result(key, active->Read_Words(ip_address, area, address, word_count, mode, words));
    if (error != Link_Ok) return Result(error);
    // A reply with another word count is treated as Dropped, leaving the buffer unchanged.
    if (words.size() != static_cast<size_t>(word_count)) return Result(Link_Error_Dropped);
    for (size_t k = 0; k < words.size(); k += 2) {
        // With an odd count the last element's high half keeps its old value: for 3 words, element
        // 0 gets words 0 and 1, and element 1 gets word 2 in its low half.
        auto bits = static_cast<uint32_t>(buffer[k / 2]);
        bits = (bits & 0xFFFF0000u) | static_cast<uint16_t>(words[k]);
        if (k + 1 < words.size())
            bits = (bits & 0xFFFFu) | (static_cast<uint32_t>(static_cast<uint16_t>(words[k + 1])) << 16);
        buffer[k / 2] = static_cast<int32_t>(bits);
    }
    return Result(Link_Ok);
}

int32_t HKEtn_WriteInternalMemory(std::span<const int32_t> buffer, int32_t word_count, int32_t area, int32_t address,
                                  const QString& ip_address, int32_t mode) {
    if (!initialised) return Result(Link_Error_Not_Open);
    if (!Count_Fits(word_count, buffer.size())) return Result(Link_Error_Argument);
    const QString key = Machine_Key(ip_address);
    if (const int32_t silence = Link_Silence_Of(key); silence != Link_Ok) return Result(silence);
    std::vector<int16_t> words(static_cast<size_t>(word_count));
    for (size_t k = 0; k < words.size(); ++k) {
        const auto bits = static_cast<uint32_t>(buffer[k / 2]);
        // Even words come from the low half, odd words from the high half, the reverse of the
        // read.
        words[k] = static_cast<int16_t>(k % 2 == 0 ? bits & 0xFFFF : bits >> 16);
    }
    return Result(Note_Link_Result(key, active->Write_Words(ip_address, area, address, words, mode)));
}

void HKEtn_Close() {
    // The transport is closed only if Init succeeded; the flag is cleared either way.
    if (initialised) active->Close();
    initialised = false;
}
