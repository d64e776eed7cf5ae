#include "wsjtx_message.h"

#include <optional>

#include "adif_parser.h"
#include "contact_logs.h"
#include "wsjtx_stream.h"

namespace tarvex {

Datagram ClassifyDatagram(std::string_view bytes) {
    Datagram d;
    WsjtxReader in(bytes);
    if (in.U32() == kWsjtxMagic) {
        const std::optional<std::uint32_t> schema = in.U32();
        const std::optional<std::uint32_t> type = in.U32();
        if (!schema || !type) {
            d.problem = "a WSJT-X message cut short";
            return d;
        }
        d.messageType = *type;
        if (*type != kWsjtxLoggedAdif) {
            d.kind = Datagram::Kind::WsjtxOther;
            return d;
        }
        const std::optional<std::string_view> id = in.Utf8();
        const std::optional<std::string_view> adif = id ? in.Utf8() : std::nullopt;
        if (!adif) {
            d.problem = "a WSJT-X \"Logged ADIF\" message cut short";
            return d;
        }
        d.kind = Datagram::Kind::LoggedAdif;
        d.text = DecodeDatagram(*adif);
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
