// What a datagram on the listening port is: the plain text of an ADIF record
// (WSJT-X's "Secondary UDP Server" with its logged-contact ADIF broadcast),
// a message of WSJT-X's own binary protocol (its main "UDP Server"), or
// neither. Of the binary messages only "Logged ADIF" carries a contact.
// Pure functions on bytes; works with: adif_parser (what ADIF text is),
// wsjtx/ (the binary protocol).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "wsjtx_stream.h"

namespace tarvex {

struct Datagram {
    enum class Kind {
        AdifText,    // plain ADIF text
        LoggedAdif,  // WSJT-X's "Logged ADIF" message: text holds its ADIF
        WsjtxOther,  // any other WSJT-X message (heartbeat, status, decode...)
        Unknown,     // neither ADIF nor WSJT-X's protocol
    };
    Kind kind = Kind::Unknown;
    // AdifText and Unknown: the datagram as 7-bit text (every byte above 127
    // as "?").
    // LoggedAdif: the ADIF text of the message, decoded the same way, with
    // its line breaks as blanks so that it is one line of the reception log.
    std::string text;
    std::uint32_t messageType = 0;  // the WSJT-X message type, when there is one
    std::string problem;            // Unknown: what the bytes are not
};

Datagram ClassifyDatagram(std::string_view bytes);

}  // namespace tarvex
