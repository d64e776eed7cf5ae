// Seeded random mutations of realistic records: whatever arrives in a
// datagram, the parser either fills a consistent contact (with a call, no
// control characters, a heading only between two Maidenhead squares) or
// throws an ordinary exception with a message for the user.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "adif_parser.h"
#include "band_plan.h"
#include "contact_logs.h"
#include "locator.h"
#include "text.h"

namespace tarvex {
namespace {

const std::vector<std::string>& BaseRecords() {
    static const std::vector<std::string> records = {
        "<call:5>VK3AB <gridsquare:6>QF22LE <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
        "<qso_date:8>20240315 <time_on:6>031500 <qso_date_off:8>20240315 <time_off:6>031612 "
        "<band:3>20m <freq:9>14.075123 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD "
        "<tx_pwr:2>50 <stx:3>001 <srx:3>023 <eor>",
        "<call:8>ZL1ABC/P <gridsquare:4>RF72 <mode:6>MSK144 <rst_sent:3>+02 <rst_rcvd:3>-01 "
        "<qso_date:8>20231231 <time_on:6>235930 <qso_date_off:8>20240101 <time_off:6>000015 "
        "<band:2>6m <freq:6>50.260 <station_callsign:7>VK2XY/P <my_gridsquare:6>QF56OD "
        "<comment:12>tnx for QSO <eor>",
        "<call:6>vk4xyz <mode:4>MFSK <submode:4>FST4 <rst_sent:3>-15 <rst_rcvd:3>-20 "
        "<qso_date:8>20240601 <time_on:6>120000 <freq:6>7.0745 <my_gridsquare:4>qf56 <eor>",
        "<CALL:8>VK/G4ABC <GRIDSQUARE:8>io91wm12 <MODE:3>SSB <RST_SENT:2>59 <RST_RCVD:2>57 "
        "<QSO_DATE:8>20240315 <TIME_ON:6>041500 <FREQ:10>1296.20001 <MY_GRIDSQUARE:8>QF56od34 "
        "<STX_STRING:4>QF56 <SRX_STRING:3>R07 <EOR>",
        "<call:5>VK3AB <qso_date:8>20240229 <time:6>235959 <freq:7>432.065 <mode:3>Q65 "
        "<gridsquare:3>QF2 <my_gridsquare:6>QF56OD <eor>",
    };
    return records;
}

const char* const kTags[] = {"<call:",          "<gridsquare:",
                             "<freq:",          "<mode:",
                             "<submode:",       "<qso_date:",
                             "<qso_date_off:",  "<time_on:",
                             "<time_off:",      "<time:",
                             "<rst_sent:",      "<rst_rcvd:",
                             "<comment:",       "<station_callsign:",
                             "<my_gridsquare:", "<stx:",
                             "<srx:",           "<stx_string:",
                             "<srx_string:"};

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : rng_(seed) {}

    std::string Next() {
        std::string s = BaseRecords()[Below(BaseRecords().size())];
        const std::size_t steps = 1 + Below(4);
        for (std::size_t i = 0; i < steps; ++i) Mutate(s);
        return s;
    }

private:
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
    std::size_t Position(const std::string& s) { return Below(s.size() + 1); }

    char OddByte() {
        static const char odd[] = {'\0', '\x80', '\xff', '<',  '>', ':', '/', '.', '-',
                                   ' ',  '\r',   '\n',   '\t', '0', '9', 'E', 'a'};
        return Below(3) == 0 ? static_cast<char>(Below(256)) : odd[Below(sizeof odd)];
    }

    // A "<tag:length>value" field of s, as [begin, end).
    std::pair<std::size_t, std::size_t> AnyField(const std::string& s) {
        const std::size_t lt = s.find('<', Position(s));
        const std::size_t b = lt == std::string::npos ? s.find('<') : lt;
        if (b == std::string::npos) return {0, 0};
        const std::size_t next = s.find('<', b + 1);
        return {b, next == std::string::npos ? s.size() : next};
    }

    void Mutate(std::string& s) {
        switch (Below(10)) {
            case 0:  // flip a byte
                if (!s.empty()) s[Below(s.size())] = OddByte();
                break;
            case 1:  // insert bytes, NUL and bytes above 127 among them
                s.insert(Position(s), 1 + Below(3), OddByte());
                break;
            case 2:  // truncate
                s.resize(Below(s.size() + 1));
                break;
            case 3: {  // duplicate a field elsewhere
                const auto [b, e] = AnyField(s);
                s.insert(Position(s), s.substr(b, e - b));
                break;
            }
            case 4: {  // a three-digit (or longer) length
                const std::size_t colon = s.find(':', Position(s));
                if (colon != std::string::npos)
                    s.insert(colon + 1, std::to_string(100 + Below(900)));
                break;
            }
            case 5: {  // a tag without a value, here or at the very end
                const std::string tag = kTags[Below(std::size(kTags))];
                if (Below(2) == 0)
                    s += tag;
                else
                    s.insert(Position(s), tag + (Below(2) ? "" : std::to_string(Below(12)) + ">"));
                break;
            }
            case 6: {  // 8 KB of text
                std::string block(8192, ' ');
                const bool record = Below(2) == 0;
                for (std::size_t i = 0; i < block.size(); ++i)
                    block[i] =
                        record ? "<call:5>VK3AB "[i % 14] : static_cast<char>(32 + Below(95));
                s.insert(Position(s), block);
                break;
            }
            case 7: {  // delete a range
                const std::size_t b = Below(s.size() + 1);
                s.erase(b, Below(20));
                break;
            }
            case 8: {  // a different length digit or frequency text
                const std::size_t gt = s.find('>', Position(s));
                if (gt != std::string::npos && gt > 0)
                    s[gt - 1] = static_cast<char>('0' + Below(10));
                break;
            }
            default: {  // a random value for a known field
                static const char* const values[] = {
                    "1E5",  "-7.074", "1.2.3",  "",         "99999999999", ".",     "1E-9999",
                    "0X1F", "QF",     "235960", "20240231", "/",           "A/B/C", "\x01\x02"};
                const std::string v = values[Below(std::size(values))];
                s.insert(0,
                         kTags[Below(std::size(kTags))] + std::to_string(v.size()) + ">" + v + " ");
                break;
            }
        }
    }

    std::mt19937 rng_;
};

std::string Printable(const std::string& s) {
    std::string r;
    for (unsigned char c : s.substr(0, 300)) {
        if (c >= 32 && c < 127) {
            r += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            r += "\\x";
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return s.size() > 300 ? r + "..." : r;
}

bool DigitsOnly(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool HasLowerCase(const std::string& s) {
    for (char c : s)
        if (c >= 'a' && c <= 'z') return true;
    return false;
}

// What is wrong with one parse of `text`, or empty when nothing is; `parsed`
// tells whether it parsed.
std::string Problem(const std::string& text, TStationState& station, bool& parsed) {
    TQsoRecord q;
    std::string returned;
    parsed = false;
    try {
        returned = ParseAdifRecord(text, q, station, 45000.5);
        parsed = true;
    } catch (const std::exception& e) {
        return std::string(e.what()).empty() ? "an exception without a message" : "";
    } catch (...) {
        return "an exception that is not a std::exception";
    }
    if (!DigitsOnly(q.Freq)) return "Freq '" + q.Freq + "' is not digits only";
    if (q.Freq.size() > 1 && q.Freq[0] == '0') return "Freq '" + q.Freq + "' has a leading zero";
    if (q.Freq.empty()) {
        if (!q.Band.empty() || !q.iBand.empty()) return "band without a frequency";
    } else {
        if (q.Band != BandNameOf(q.Freq)) return "Band '" + q.Band + "' for " + q.Freq;
        if (q.iBand != BandNumberOf(q.Freq)) return "iBand '" + q.iBand + "' for " + q.Freq;
    }
    if (q.WLctr.size() > 6 || q.WLctr4 != q.WLctr.substr(0, 4)) return "worked locator fields";
    if (q.ALctr.size() > 6 || q.ALctr4 != q.ALctr.substr(0, 4)) return "own locator fields";
    if (!q.Heading.empty()) {
        const std::size_t slash = q.Heading.find('/');
        const std::string km = q.Heading.substr(0, slash);
        const std::string deg = slash == std::string::npos ? "" : q.Heading.substr(slash + 1);
        if (km.empty() || deg.empty() || !DigitsOnly(km) || !DigitsOnly(deg) ||
            std::stoi(deg) > 360 || km.size() > 5)
            return "Heading '" + q.Heading + "'";
    }
    for (const std::string* v : {&q.callSign, &q.homeSign, &q.Mode, &q.rptSent, &q.rptRcvd,
                                 &q.nmbSent, &q.nmbRcvd, &q.WLctr, &q.ALctr, &station.MyCall}) {
        if (HasLowerCase(*v)) return "lower case in '" + *v + "'";
        for (unsigned char c : *v)
            if (c < 32 || c == 127) return "control character in '" + *v + "'";
    }
    if (!text.empty() && q.callSign.empty()) return "a contact without a call";
    // A heading only between two Maidenhead squares; a warning for any other.
    if (!q.Heading.empty() && (!IsMaidenhead(q.WLctr) || !IsMaidenhead(q.ALctr)))
        return "Heading between '" + q.ALctr + "' and '" + q.WLctr + "'";
    if (q.Warning.empty() && ((!q.WLctr.empty() && !IsMaidenhead(q.WLctr)) ||
                              (!q.ALctr.empty() && !IsMaidenhead(q.ALctr))))
        return "no warning for '" + q.ALctr + "' or '" + q.WLctr + "'";
    if (returned != contest::UpperCase(contest::Trim(text))) return "returned text";
    return {};
}

TEST(ParserFuzz, MutatedRecordsParseConsistentlyOrThrowWithAMessage) {
    int failures = 0, parsed = 0, runs = 0;
    for (const std::uint32_t seed : {1u, 2u, 3u, 20240315u}) {
        Mutator mutator(seed);
        TStationState station{"VK2SET", "QF56", "RF72"};  // carried from record to record
        for (int i = 0; i < 1000 && failures < 10; ++i) {
            const std::string text = mutator.Next();
            // As typed into the record box, and as the intake hands a datagram over.
            for (const std::string& input : {text, RecordBoxText(DecodeDatagram(text))}) {
                ++runs;
                bool ok = false;
                const std::string problem = Problem(input, station, ok);
                parsed += ok;
                if (!problem.empty()) {
                    ++failures;
                    ADD_FAILURE() << problem << " (seed " << seed << ", case " << i
                                  << "): " << Printable(input);
                }
            }
        }
    }
    // The mutations must leave enough records whole for the checks above to
    // see successful parses, and break enough to see errors.
    EXPECT_GT(parsed, runs / 10);
    EXPECT_LT(parsed, runs);
}

TEST(ParserFuzz, IntakeDecodesHighBytesAndCutsTheBoxTextAtNul) {
    const std::string datagram = std::string(
                                     "<call:5>VK\xe9"
                                     "AB <eor>") +
                                 '\0' + "tail\x80";
    const std::string decoded = DecodeDatagram(datagram);
    EXPECT_EQ(decoded, std::string("<call:5>VK?AB <eor>") + '\0' + "tail?");
    EXPECT_EQ(RecordBoxText(decoded), "<call:5>VK?AB <eor>");
    EXPECT_EQ(RecordBoxText("no nul"), "no nul");
    EXPECT_EQ(RecordBoxText(std::string(1, '\0')), "");
}

}  // namespace
}  // namespace tarvex
