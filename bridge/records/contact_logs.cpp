#include "contact_logs.h"

#include <optional>

#include "adif_parser.h"
#include "date_time.h"
#include "log_row.h"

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
    const std::optional<int> km = contest::DistanceOf(q.Heading);
    const std::string distance = km ? std::to_string(*km) : "";
    return contest::FormatDisplayDateTime(q.zDTime) + "," + q.callSign + "," + q.Freq + "," +
           q.Band + "," + q.Mode + "," + q.WLctr + "," + q.rptSent + " " + q.nmbSent + "," +
           q.rptRcvd + " " + q.nmbRcvd + "," + q.Heading + "," + distance + "," + q.Points +
           (q.Recovered ? ",recovered" : "");
}

std::string ContactLabel(std::string_view record) {
    TQsoRecord qso;
    TStationState station;
    try {
        ParseAdifRecord(record, qso, station, 0);
    } catch (const std::exception&) {
        return "?";
    }
    const std::string time = contest::FormatIsoDateTime(qso.zDTime);  // yyyy-mm-dd hh:nn:ss
    return (qso.callSign.empty() ? "?" : qso.callSign) + " " + time.substr(11, 2) +
           time.substr(14, 2);
}

}  // namespace tarvex
