#include "contact_logs.h"

#include "date_time.h"

namespace tarvex {

std::string DecodeDatagram(std::string_view bytes) {
    std::string text(bytes);
    for (char& c : text)
        if (static_cast<unsigned char>(c) > 127) c = '?';
    return text;
}

std::string RecordBoxText(std::string_view decoded) {
    return std::string(decoded.substr(0, decoded.find('\0')));
}

std::string CalcLogLine(const TQsoRecord& q) {
    const std::size_t slash = q.Heading.find('/');
    const std::string distance = slash == std::string::npos ? "" : q.Heading.substr(0, slash);
    return contest::FormatDisplayDateTime(q.zDTime) + "," + q.callSign + "," + q.Freq + "," +
           q.Band + "," + q.Mode + "," + q.WLctr + "," + q.rptSent + " " + q.nmbSent + "," +
           q.rptRcvd + " " + q.nmbRcvd + "," + q.Heading + "," + distance + "," + q.Points;
}

}  // namespace tarvex
