#include "adif_parser.h"

#include <algorithm>
#include <cstdint>

#include "band_plan.h"
#include "locator.h"
#include "text.h"

namespace tarvex {

using contest::Contains;
using contest::ConversionError;
using contest::Trim;
using contest::UpperCase;

namespace {

// The lookup on a record that is already upper case; `end` is its length
// without blanks and control characters at the very end.
std::string ValueOf(std::string_view record, std::size_t end, std::string_view upperTag) {
    const std::size_t p = record.find(upperTag);
    if (p == std::string_view::npos) return {};

    // The length text: up to three characters after the tag, ended by ">".
    const std::size_t after = p + upperTag.size();
    const std::string_view s =
        after < end ? record.substr(after, std::min<std::size_t>(3, end - after)) : "";
    const std::size_t gt = s.find('>');
    const std::string_view d = gt == std::string_view::npos ? "" : s.substr(0, gt);

    const std::int64_t n = contest::StrToInt64(d);
    if (n <= 0) return {};
    const std::size_t start = after + d.size() + 1;
    if (start >= record.size()) return {};
    return Trim(record.substr(start, static_cast<std::size_t>(n)));
}

// A record upper-cased once, for the many lookups of one parse.
class UpperRecord {
public:
    explicit UpperRecord(std::string_view text)
        : text_(UpperCase(text)), end_(contest::TrimRight(text_).size()) {}
    std::string operator()(std::string_view upperTag) const {
        return ValueOf(text_, end_, upperTag);
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::size_t end_;
};

}  // namespace

std::string ExtractAdifValue(std::string& record, std::string_view tag) {
    record = UpperCase(record);
    return ValueOf(record, contest::TrimRight(record).size(), UpperCase(tag));
}

std::string DeriveHomeSign(std::string_view callSign) {
    const std::size_t slash = callSign.find('/');
    if (slash == std::string_view::npos) return std::string(callSign);
    const double p = static_cast<double>(slash + 1);  // position counted from 1
    const double half = static_cast<double>(callSign.size()) / 2;
    if (p > half) return std::string(callSign.substr(0, slash));
    return std::string(callSign.substr(slash + 1));  // first half, or exactly half: the longer side
}

std::string MhzTextToKhzText(std::string_view mhz) {
    const auto fail = [&] {
        return ConversionError("'" + std::string(mhz) + "' is not a valid floating point value");
    };
    const std::string s = Trim(mhz);
    // A frequency is never negative: "-" is refused, so that the result is
    // always the plain digits that the band plan and the log expect.
    std::size_t i = 0;
    if (i < s.size() && s[i] == '+') ++i;
    std::string digits;  // every mantissa digit, decimal point removed
    long long pointAt = -1;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits += s[i];
        else if (s[i] == '.' && pointAt < 0)
            pointAt = static_cast<long long>(digits.size());
        else
            break;
    }
    if (digits.empty()) throw fail();
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::int64_t e = 0;
        const std::string expText = s.substr(i + 1);
        if (expText.empty() || expText.find(' ') != std::string::npos ||
            !contest::TryStrToInt64(expText, e) || e < -4000 || e > 4000)
            throw fail();
        exponent = e;
        i = s.size();
    }
    if (i != s.size()) throw fail();

    // Whole kHz: the digits before the point, moved three places further.
    const long long intDigits =
        (pointAt < 0 ? static_cast<long long>(digits.size()) : pointAt) + exponent + 3;
    std::string whole;
    if (intDigits > 0) {
        whole = digits.substr(
            0, static_cast<std::size_t>(std::min<long long>(intDigits, digits.size())));
        if (intDigits > static_cast<long long>(digits.size()))
            whole.append(static_cast<std::size_t>(intDigits - digits.size()), '0');
    }
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
    if (whole.size() > 18) throw fail();  // no band lies that high; keep it a 64-bit number
    return whole;
}

std::string ModeFamily(std::string_view mode, std::string_view submode) {
    std::string result(Contains(mode, "MFSK") ? submode : mode);
    for (const char* digital : {"FT", "MS", "FS", "Q6", "JT"})
        if (Contains(mode, digital)) return "DIG";
    return result;
}

namespace {

using contest::AllDigits;

contest::TDateTime ContactTime(const std::string& date, const std::string& time) {
    const std::string y = date.substr(0, 4), m = date.size() > 4 ? date.substr(4, 2) : "",
                      d = date.size() > 6 ? date.substr(6, 2) : "";
    if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d) ||
        !contest::IsValidDate(std::stoi(y), std::stoi(m), std::stoi(d)))
        throw ConversionError("'" + date + "' is not a valid date");
    const std::string h = contest::ExtractField(time, ':', 1),
                      n = contest::ExtractField(time, ':', 2),
                      sec = contest::ExtractField(time, ':', 3);
    if (!AllDigits(h) || !AllDigits(n) || !AllDigits(sec) ||
        !contest::IsValidTime(std::stoi(h), std::stoi(n), std::stoi(sec)))
        throw ConversionError("'" + time + "' is not a valid time");
    return contest::EncodeDate(std::stoi(y), std::stoi(m), std::stoi(d)) +
           contest::EncodeTime(std::stoi(h), std::stoi(n), std::stoi(sec));
}

}  // namespace

std::string ParseAdifRecord(std::string_view text, TQsoRecord& qso, TStationState& station,
                            contest::TDateTime localNow) {
    if (text.empty()) return {};
    qso.RejectNote.clear();
    ClearContact(qso, localNow);
    const UpperRecord x(Trim(text));

    std::string date = x("<QSO_DATE_OFF:");
    if (date.size() < 8) date = x("<QSO_DATE:");

    std::string u = x("<TIME_OFF:");
    if (u.size() < 6) u = x("<TIME_ON:");
    if (u.size() < 6) u = x("<TIME:");
    const std::string time = u.substr(0, 2) + ":" + (u.size() > 2 ? u.substr(2, 2) : "") + ":" +
                             (u.size() > 4 ? u.substr(4, 2) : "");

    qso.callSign = x("<CALL:");
    qso.homeSign = DeriveHomeSign(qso.callSign);

    const std::string grid = x("<GRIDSQUARE:");
    qso.WLctr = grid.substr(0, 6);
    qso.WLctr4 = grid.substr(0, 4);

    const std::string freq = x("<FREQ:");
    if (!freq.empty()) {
        qso.Freq = MhzTextToKhzText(freq);
        qso.Band = BandNameOf(qso.Freq);
        qso.iBand = BandNumberOf(qso.Freq);
    }

    const std::string mode = x("<MODE:");
    const std::string submode = Contains(mode, "MFSK") ? x("<SUBMODE:") : "";
    qso.Mode = ModeFamily(mode, submode);

    qso.rptSent = x("<RST_SENT:");
    qso.rptRcvd = x("<RST_RCVD:");
    x("<COMMENT:");  // read only for its length check

    const std::string stationCall = x("<STATION_CALLSIGN:");
    if (!stationCall.empty()) station.MyCall = stationCall;

    const std::string own = x("<MY_GRIDSQUARE:");
    qso.ALctr = own.substr(0, 6);
    qso.ALctr4 = own.substr(0, 4);
    if (!qso.ALctr.empty() && qso.WLctr.size() >= 4 && qso.ALctr != qso.WLctr)
        qso.Heading = ComputeHeading(qso.ALctr, qso.WLctr, station);

    qso.nmbSent = x("<STX:");
    if (qso.nmbSent.empty()) qso.nmbSent = x("<STX_STRING:");
    qso.nmbRcvd = x("<SRX:");
    if (qso.nmbRcvd.empty()) qso.nmbRcvd = x("<SRX_STRING:");

    qso.zDTime = ContactTime(date, time);
    return x.text();
}

void ClearContact(TQsoRecord& qso, contest::TDateTime localNow) {
    const bool writeAllowed = qso.WriteAllowed;
    const int points = qso.ContactPoints;
    std::string note = std::move(qso.RejectNote);
    qso = TQsoRecord{};
    qso.zDTime = localNow;
    qso.WriteAllowed = writeAllowed;
    qso.ContactPoints = points;
    qso.RejectNote = std::move(note);
}

}  // namespace tarvex
