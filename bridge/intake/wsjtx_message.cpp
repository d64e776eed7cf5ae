#include "wsjtx_message.h"

#include <optional>

#include "adif_parser.h"
#include "contact_logs.h"
#include "wsjtx_decodes.h"

namespace tarvex {

Datagram ClassifyDatagram(std::string_view bytes) {
    Datagram d;
    WsjtxReader in(bytes);
    if (in.U32() == kWsjtxMagic) {
        WsjtxReader whole(bytes);
        const std::optional<WsjtxHeader> header = ReadWsjtxHeader(whole);
        if (!header) {
            d.problem = "a WSJT-X message cut short";
            return d;
        }
        d.messageType = header->type;
        if (header->type != kWsjtxLoggedAdif) {
            d.kind = Datagram::Kind::WsjtxOther;
            return d;
        }
        const std::optional<WsjtxLoggedAdif> logged = ReadWsjtxLoggedAdif(bytes);
        if (!logged) {
            d.problem = "a WSJT-X \"Logged ADIF\" message cut short";
            return d;
        }
        d.kind = Datagram::Kind::LoggedAdif;
        d.text = DecodeDatagram(logged->adif);
        for (char& c : d.text)
            if (c == '\r' || c == '\n') c = ' ';
        return d;
    }
    d.text = DecodeDatagram(bytes);
    if (LooksLikeAdif(d.text)) {
        d.kind = Datagram::Kind::AdifText;
        return d;
    }
    d.problem = "neither an ADIF record nor a WSJT-X message";
    return d;
}

}  // namespace tarvex
