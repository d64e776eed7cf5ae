#include "adif_parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "band_plan.h"
#include "callsign.h"
#include "locator.h"
#include "text.h"

namespace tarvex {

using contest::Contains;
using contest::ConversionError;
using contest::Trim;
using contest::UpperCase;

namespace {

// The fields the parser reads, by their upper-case ADIF names.
enum Field {
    kCall,
    kGridsquare,
    kFreq,
    kMode,
    kSubmode,
    kQsoDate,
    kQsoDateOff,
    kTimeOn,
    kTimeOff,
    kTime,
    kRstSent,
    kRstRcvd,
    kStationCallsign,
    kMyGridsquare,
    kStx,
    kStxString,
    kSrx,
    kSrxString,
    kFieldCount
};

constexpr std::string_view kFieldNames[kFieldCount] = {
    "CALL",    "GRIDSQUARE", "FREQ", "MODE",      "SUBMODE",  "QSO_DATE",         "QSO_DATE_OFF",
    "TIME_ON", "TIME_OFF",   "TIME", "RST_SENT",  "RST_RCVD", "STATION_CALLSIGN", "MY_GRIDSQUARE",
    "STX",     "STX_STRING", "SRX",  "SRX_STRING"};

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, std::string_view upperB) {
    if (a.size() != upperB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != upperB[i]) return false;
    return true;
}

int FieldOf(std::string_view name) {
    for (int f = 0; f < kFieldCount; ++f)
        if (SameName(name, kFieldNames[f])) return f;
    return -1;
}

std::string LowerName(Field f) {
    return contest::LowerCase(kFieldNames[f]);
}

// A value as a message shows it: at most 40 characters, control characters
// as "?".
std::string Shown(std::string_view value) {
    std::string s(value.substr(0, 40));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return value.size() > 40 ? s + "..." : s;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// True when the text at lt ("<...") reads as a tag: "<eor>" or "<eoh>" (any
// case), or "<name:length>" with an optional data type, the name starting
// with a letter. Text that merely holds a "<" ("<3", "a < b") is no tag.
bool TagAt(std::string_view text, std::size_t lt) {
    std::size_t i = lt + 1;
    const std::size_t nameStart = i;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    const std::string_view name = text.substr(nameStart, i - nameStart);
    if (name.empty() || !((name.front() >= 'A' && name.front() <= 'Z') ||
                          (name.front() >= 'a' && name.front() <= 'z')))
        return false;
    if (i < text.size() && text[i] == '>') return SameName(name, "EOR") || SameName(name, "EOH");
    if (i >= text.size() || text[i] != ':') return false;
    const std::size_t digitsStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digitsStart) return false;
    if (i < text.size() && text[i] == ':') {  // a data type
        ++i;
        while (i < text.size() && IsNameChar(text[i])) ++i;
    }
    return i < text.size() && text[i] == '>';
}

// The text between the end of a value and the next tag (or the end).
std::string_view TextAfter(std::string_view text, std::size_t valueEnd) {
    const std::size_t next = text.find('<', valueEnd);
    return text.substr(valueEnd, next == std::string_view::npos ? next : next - valueEnd);
}

// True when a value cut by its length took in text of the fields after it:
// it holds a whole tag, or it ends inside one (a ">" comes before the next
// "<" after it).
bool RunsIntoNextField(std::string_view text, std::size_t valueStart, std::size_t valueEnd) {
    for (std::size_t lt = text.find('<', valueStart); lt < valueEnd; lt = text.find('<', lt + 1))
        if (TagAt(text, lt)) return true;
    return TextAfter(text, valueEnd).find('>') != std::string_view::npos;
}

// The part of the text between a value and the next tag that can only be
// the rest of the value, a length too short having cut it: from the first
// to the last character that is printable ASCII. Blanks, line ends and
// other control characters separate fields; a "?" (what a byte beyond
// ASCII becomes) or such a byte may be the rest of a character that a log
// file holds in more bytes than its length counts.
std::string_view LeftOver(std::string_view between) {
    const auto stray = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 32 && byte < 127 && c != '?';
    };
    std::size_t first = 0;
    while (first < between.size() && !stray(between[first])) ++first;
    std::size_t last = between.size();
    while (last > first && !stray(between[last - 1])) --last;
    return between.substr(first, last - first);
}

// What one read field holds in the record.
struct FieldText {
    bool present = false;
    bool badLength = false;   // its length is no number: no value could be cut
    std::string_view value;   // the characters its length covers
    std::string_view length;  // the length text when it is no number
};

// The fields of the first record of a text, found by walking its tags in
// order: each value is cut by its length, so no tag inside a value is taken
// for one. A header ending in "<eoh>" is skipped; "<eor>" ends the record.
class RecordFields {
public:
    explicit RecordFields(std::string_view text) {
        std::size_t pos = 0;
        while (const std::optional<AdifTag> tag = NextAdifTag(text, pos)) {
            pos = tag->end;
            if (!tag->field) {
                if (tag->Is("EOH")) {  // what came before was the header
                    fields_ = {};
                    cuts_.clear();
                }
                if (tag->Is("EOR")) break;
                continue;
            }
            const std::string_view name = tag->name;
            const std::string_view length = tag->length;
            const int field = FieldOf(name);
            if (!contest::AllDigits(length)) {
                // No value can be cut: a field that is read is refused when
                // it is used, any other is passed over.
                if (field >= 0 && !fields_[field].present)
                    fields_[field] = {true, true, {}, length};
                continue;
            }
            std::size_t n = 0;
            for (char c : length) {
                n = n * 10 + static_cast<std::size_t>(c - '0');
                if (n > text.size()) break;  // past the end already; no overflow
            }
            if (n > text.size() - pos)
                throw AdifRecordError(contest::LowerCase(name), Shown(text.substr(pos)),
                                      "is shorter than its length of " + std::string(length) +
                                          ": the record is cut short or its length is wrong",
                                      callSoFar());
            // A length that is wrong takes in the fields after it, or leaves
            // part of its value before the next tag: the record is refused,
            // so that no field is read from the wrong characters.
            if (RunsIntoNextField(text, pos, pos + n))
                throw AdifRecordError(contest::LowerCase(name), Shown(text.substr(pos, n)),
                                      "runs into the fields after it: its length of " +
                                          std::string(length) + " is wrong",
                                      callSoFar());
            // A length shorter than its value (a program that counts
            // characters, not bytes, or miscounts): the value is taken as
            // counted, as every reader takes it, and the cut is told.
            if (const std::string_view rest = LeftOver(TextAfter(text, pos + n)); !rest.empty())
                cuts_.push_back(contest::LowerCase(name) + " '" + Shown(text.substr(pos, n)) +
                                "' taken as its length of " + std::string(length) +
                                " counts it, '" + Shown(rest) + "' after it left out");
            if (field >= 0 && !fields_[field].present)
                fields_[field] = {true, false, text.substr(pos, n), {}};
            pos += n;
        }
    }

    // The value: upper case, control characters removed, no blanks at the
    // ends. Throws when the field's length was no number.
    std::string operator()(Field f) const {
        const FieldText& t = fields_[f];
        if (t.badLength)
            throw AdifRecordError(LowerName(f), "<" + LowerName(f) + ":" + Shown(t.length) + ">",
                                  "has a length that is not a number", callSoFar());
        return Clean(t.value);
    }
    bool present(Field f) const { return fields_[f].present; }

    // The call as far as it is known, for the messages.
    std::string callSoFar() const {
        const FieldText& t = fields_[kCall];
        return t.present && !t.badLength ? Clean(t.value) : std::string();
    }

    static std::string Clean(std::string_view value) {
        std::string s;
        s.reserve(value.size());
        for (char c : value)
            if (static_cast<unsigned char>(c) >= 32 && c != 127) s += Upper(c);
        const std::size_t first = s.find_first_not_of(' ');
        if (first == std::string::npos) return {};
        return s.substr(first, s.find_last_not_of(' ') - first + 1);
    }

private:
    std::array<FieldText, kFieldCount> fields_{};
    std::vector<std::string> cuts_;  // values followed by part of themselves, told

public:
    // Each value whose length left part of it before the next field.
    const std::vector<std::string>& cuts() const { return cuts_; }
};

}  // namespace

AdifRecordError::AdifRecordError(std::string field, std::string value, std::string reason,
                                 std::string call)
    : ConversionError(field + " '" + value + "' " + reason),
      field_(std::move(field)),
      value_(std::move(value)),
      call_(std::move(call)) {}

namespace {

// Blanks and control characters cut off at both ends, as a view.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool AdifTag::Is(std::string_view upperName) const {
    return !field && SameName(name, upperName);
}

std::optional<AdifTag> NextAdifTag(std::string_view text, std::size_t pos) {
    const std::size_t lt = text.find('<', pos);
    if (lt == std::string_view::npos) return std::nullopt;
    const std::size_t gt = text.find('>', lt + 1);
    if (gt == std::string_view::npos) return std::nullopt;
    AdifTag tag;
    tag.start = lt;
    tag.end = gt + 1;
    const std::string_view inside = text.substr(lt + 1, gt - lt - 1);
    const std::size_t colon = inside.find(':');
    tag.field = colon != std::string_view::npos;
    tag.name = TrimView(inside.substr(0, colon));
    if (tag.field) {
        const std::string_view length = inside.substr(colon + 1);
        tag.length = TrimView(length.substr(0, length.find(':')));  // a data type may follow
    }
    return tag;
}

bool LooksLikeAdif(std::string_view text) {
    for (std::size_t lt = text.find('<'); lt != std::string_view::npos;
         lt = text.find('<', lt + 1)) {
        std::size_t i = lt + 1;
        while (i < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            ++i;
        if (i == lt + 1 || i >= text.size()) continue;
        const std::string_view name = text.substr(lt + 1, i - lt - 1);
        if (text[i] == '>' && (SameName(name, "EOR") || SameName(name, "EOH"))) return true;
        if (text[i] == ':' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
            return true;
    }
    return false;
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

// The contact's moment: the end of the contact when the record gives both
// its date and time, otherwise its start ("time" when there is no
// "time_on"). A date is YYYYMMDD, a time HHMMSS or HHMM.
contest::TDateTime ContactTime(const RecordFields& x) {
    const bool end = !x(kQsoDateOff).empty() && !x(kTimeOff).empty();
    const Field dateField = end ? kQsoDateOff : kQsoDate;
    const Field timeField =
        end ? kTimeOff : (x(kTimeOn).empty() && x.present(kTime) ? kTime : kTimeOn);
    const std::string date = x(dateField), time = x(timeField);
    const std::string call = x.callSoFar();

    if (!x.present(dateField) || date.empty())
        throw AdifRecordError(LowerName(dateField), date, "is missing: the record has no date",
                              call);
    if (date.size() != 8 || !AllDigits(date) ||
        !contest::IsValidDate(std::stoi(date.substr(0, 4)), std::stoi(date.substr(4, 2)),
                              std::stoi(date.substr(6, 2))))
        throw AdifRecordError(LowerName(dateField), Shown(date), "is not a date (YYYYMMDD)", call);

    if (!x.present(timeField) || time.empty())
        throw AdifRecordError(LowerName(timeField), time, "is missing: the record has no time",
                              call);
    if ((time.size() != 6 && time.size() != 4) || !AllDigits(time) ||
        !contest::IsValidTime(std::stoi(time.substr(0, 2)), std::stoi(time.substr(2, 2)),
                              time.size() == 6 ? std::stoi(time.substr(4, 2)) : 0))
        throw AdifRecordError(LowerName(timeField), Shown(time), "is not a time (HHMMSS)", call);

    return contest::EncodeDate(std::stoi(date.substr(0, 4)), std::stoi(date.substr(4, 2)),
                               std::stoi(date.substr(6, 2))) +
           contest::EncodeTime(std::stoi(time.substr(0, 2)), std::stoi(time.substr(2, 2)),
                               time.size() == 6 ? std::stoi(time.substr(4, 2)) : 0);
}

// The frequency as a message names it: the record's MHz without trailing
// zeros ("0.475700" gives "0.4757").
std::string FrequencyName(std::string mhz) {
    if (mhz.find('.') == std::string::npos) return mhz;
    while (!mhz.empty() && mhz.back() == '0') mhz.pop_back();
    if (!mhz.empty() && mhz.back() == '.') mhz.pop_back();
    return mhz;
}

// The date of a YYYYMMDD text; nothing when it is none.
std::optional<contest::TDateTime> DateOf(const std::string& date) {
    if (date.size() != 8 || !AllDigits(date)) return std::nullopt;
    const int y = std::stoi(date.substr(0, 4)), m = std::stoi(date.substr(4, 2)),
              d = std::stoi(date.substr(6, 2));
    if (!contest::IsValidDate(y, m, d)) return std::nullopt;
    return contest::EncodeDate(y, m, d);
}

}  // namespace

std::optional<contest::TDateTime> RecordDate(std::string_view record) {
    try {
        const RecordFields x(record);
        for (const Field f : {kQsoDateOff, kQsoDate}) {
            try {
                if (const auto day = DateOf(x(f))) return day;
            } catch (const AdifRecordError&) {
                // this date's length is no number: the other one may do
            }
        }
    } catch (const AdifRecordError&) {
        // a length runs past the end: no field can be trusted
    }
    return std::nullopt;
}

std::string ParseAdifRecord(std::string_view text, TQsoRecord& qso, TStationState& station,
                            contest::TDateTime localNow) {
    if (text.empty()) return {};
    qso.RejectNote.clear();
    ClearContact(qso, localNow);
    const RecordFields x(text);

    const std::string call = x(kCall);
    if (call.empty())
        throw AdifRecordError("call", "",
                              x.present(kCall)
                                  ? "is empty: a contact needs the other station's call"
                                  : "is missing: a contact needs the other station's call");
    if (const std::string fault = CallSignFault(call); !fault.empty())
        throw AdifRecordError("call", Shown(call), fault);
    qso.callSign = call;
    qso.homeSign = DeriveHomeSign(qso.callSign);

    const std::string grid = x(kGridsquare);
    qso.WLctr = grid.substr(0, 6);
    qso.WLctr4 = grid.substr(0, 4);

    const std::string freq = x(kFreq);
    qso.FreqMhz = FrequencyName(freq);
    if (!freq.empty()) {
        try {
            qso.Freq = MhzTextToKhzText(freq);
        } catch (const ConversionError&) {
            throw AdifRecordError("freq", Shown(freq), "is not a frequency in MHz", qso.callSign);
        }
        qso.Band = BandNameOf(qso.Freq);
        qso.iBand = BandNumberOf(qso.Freq);
    }

    const std::string mode = x(kMode);
    const std::string submode = Contains(mode, "MFSK") ? x(kSubmode) : "";
    qso.Mode = ModeFamily(mode, submode);
    qso.ModeName = submode.empty() ? mode : submode;

    qso.rptSent = x(kRstSent);
    qso.rptRcvd = x(kRstRcvd);

    const std::string stationCall = x(kStationCallsign);
    if (const std::string fault = stationCall.empty() ? "" : CallSignFault(stationCall);
        !fault.empty())
        throw AdifRecordError("station_callsign", Shown(stationCall), fault, qso.callSign);
    if (!stationCall.empty()) station.MyCall = stationCall;

    // A locator that is no Maidenhead square is kept as received, but gives
    // no distance or bearing: the contact counts as one without a locator.
    const std::string own = x(kMyGridsquare);
    qso.ALctr = own.substr(0, 6);
    qso.ALctr4 = own.substr(0, 4);
    std::vector<std::string> doubtful;
    const std::pair<const char*, const std::string*> locators[] = {{"locator ", &grid},
                                                                   {"my locator ", &own}};
    for (const auto& [named, locator] : locators)
        if (!locator->empty() && !IsMaidenhead(*locator))
            doubtful.push_back(named + Shown(*locator));
    std::vector<std::string> warnings = x.cuts();
    if (!doubtful.empty())
        warnings.push_back(doubtful.size() > 1
                               ? doubtful.front() + " and " + doubtful.back() +
                                     " are no locators, so no distance"
                               : doubtful.front() + " is no locator, so no distance");
    for (const std::string& w : warnings) qso.Warning += (qso.Warning.empty() ? "" : "; ") + w;
    if (doubtful.empty() && !qso.ALctr.empty() && qso.WLctr.size() >= 4 && qso.ALctr != qso.WLctr)
        qso.Heading = ComputeHeading(qso.ALctr, qso.WLctr, station);

    qso.nmbSent = x(kStx);
    if (qso.nmbSent.empty()) qso.nmbSent = x(kStxString);
    qso.nmbRcvd = x(kSrx);
    if (qso.nmbRcvd.empty()) qso.nmbRcvd = x(kSrxString);

    qso.zDTime = ContactTime(x);
    return UpperCase(Trim(text));
}

void ClearContact(TQsoRecord& qso, contest::TDateTime localNow) {
    const bool writeAllowed = qso.WriteAllowed, recovered = qso.Recovered;
    const int points = qso.ContactPoints;
    std::string note = std::move(qso.RejectNote);
    qso = TQsoRecord{};
    qso.zDTime = localNow;
    qso.WriteAllowed = writeAllowed;
    qso.Recovered = recovered;
    qso.ContactPoints = points;
    qso.RejectNote = std::move(note);
}

}  // namespace tarvex
