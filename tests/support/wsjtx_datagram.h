// WSJT-X's binary messages built byte by byte, as its message client sends
// them: magic number, schema, type and id, then the fields of the type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

// A big-endian 32-bit number.
inline std::string WsjtxNumber(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xff);
    return s;
}

// A byte string: its length, then its bytes.
inline std::string WsjtxBytes(std::string_view bytes) {
    return WsjtxNumber(static_cast<std::uint32_t>(bytes.size())) + std::string(bytes);
}

// A message of the type with the id "WSJT-X" and the given fields after it.
inline std::string WsjtxMessage(std::uint32_t type, std::string_view fields = {},
                                std::uint32_t schema = 3) {
    return WsjtxNumber(0xadbccbda) + WsjtxNumber(schema) + WsjtxNumber(type) +
           WsjtxBytes("WSJT-X") + std::string(fields);
}

// "Logged ADIF" (type 12): the record with the header WSJT-X puts before it.
inline std::string WsjtxLoggedAdif(std::string_view record) {
    return WsjtxMessage(12, WsjtxBytes("\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n" +
                                       std::string(record) + " <EOR>"));
}

// A heartbeat (type 0): maximum schema, version, revision.
inline std::string WsjtxHeartbeat() {
    return WsjtxMessage(0, WsjtxNumber(3) + WsjtxBytes("2.6.1") + WsjtxBytes("abc123"));
}

}  // namespace testing_support
