#include "adif_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "band_plan.h"
#include "date_time.h"
#include "text.h"

namespace tarvex {
namespace {

using contest::ConversionError;
using contest::FormatIsoDateTime;
using namespace std::string_literals;

constexpr contest::TDateTime kLocalNow = 45000.5;  // 2023-03-15 12:00:00, the "clock"

// One ADIF field as WSJT-X writes it: "<name:length>value ".
std::string Field(std::string_view name, std::string_view value) {
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + std::string(value) +
           " ";
}

std::string Record(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string r;
    for (const auto& [name, value] : fields) r += Field(name, value);
    return r + "<eor>";
}

// A record as WSJT-X sends it, in its field order; tests change single fields.
std::vector<std::pair<std::string, std::string>> Ft8Fields() {
    return {{"call", "VK3AB"},
            {"gridsquare", "QF22LE"},
            {"mode", "FT8"},
            {"rst_sent", "-10"},
            {"rst_rcvd", "-12"},
            {"qso_date", "20240315"},
            {"time_on", "031500"},
            {"qso_date_off", "20240315"},
            {"time_off", "031612"},
            {"band", "20m"},
            {"freq", "14.075123"},
            {"station_callsign", "VK2XY"},
            {"my_gridsquare", "QF56OD"},
            {"tx_pwr", "50"},
            {"stx", "001"},
            {"srx", "023"}};
}

std::string Ft8Record() {
    return Record(Ft8Fields());
}

std::string With(std::string name, std::string value) {
    auto fields = Ft8Fields();
    for (auto& f : fields)
        if (f.first == name) f.second = value;
    return Record(fields);
}

std::string Without(std::string_view name) {
    auto fields = Ft8Fields();
    std::erase_if(fields, [&](const auto& f) { return f.first == name; });
    return Record(fields);
}

struct Parsed {
    TQsoRecord qso;
    TStationState station{"VK2SET", "QF56", "RF72"};  // as the settings left them
    std::string returned;
};

Parsed Parse(std::string_view text) {
    Parsed p;
    p.returned = ParseAdifRecord(text, p.qso, p.station, kLocalNow);
    return p;
}

// ---------------------------------------------------------------------------
// Whole records

// Realistic records and the contact each gives, every field. A wrong tag, a
// wrong length window, a lost upper-casing or a field mixed up with its
// neighbour shows here.
TEST(ParseAdifRecord, RealisticRecordsGiveTheWholeContact) {
    struct Expected {
        const char* what;
        std::string record;
        const char* time;
        const char *callSign, *homeSign, *WLctr, *WLctr4, *Freq, *Band, *iBand, *Mode;
        const char *rptSent, *rptRcvd, *nmbSent, *nmbRcvd, *ALctr, *ALctr4, *Heading;
        const char *myCall, *myGrid, *otherGrid;
    } cases[] = {
        {"FT8 on 20 m, the end of the contact",
         "<call:5>VK3AB <gridsquare:6>QF22LE <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
         "<qso_date:8>20240315 <time_on:6>031500 <qso_date_off:8>20240315 <time_off:6>031612 "
         "<band:3>20m <freq:9>14.075123 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD "
         "<tx_pwr:2>50 <stx:3>001 <srx:3>023 <eor>",
         "2024-03-15 03:16:12",
         "VK3AB",
         "VK3AB",
         "QF22LE",
         "QF22",
         "14075",
         "20 m",
         "14",
         "DIG",
         "-10",
         "-12",
         "001",
         "023",
         "QF56OD",
         "QF56",
         "715/230",
         "VK2XY",
         "QF56OD",
         "QF22LE"},
        {"MSK144 on 6 m, portable call, 4-character worked locator",
         "<call:8>ZL1ABC/P <gridsquare:4>RF72 <mode:6>MSK144 <rst_sent:3>+02 <rst_rcvd:3>-01 "
         "<qso_date:8>20231231 <time_on:6>235930 <qso_date_off:8>20240101 <time_off:6>000015 "
         "<band:2>6m <freq:6>50.260 <station_callsign:7>VK2XY/P <my_gridsquare:6>QF56OD "
         "<tx_pwr:3>100 <stx:2>12 <srx:3>345 <eor>",
         "2024-01-01 00:00:15",
         "ZL1ABC/P",
         "ZL1ABC",
         "RF72",
         "RF72",
         "50260",
         "6 m",
         "50",
         "DIG",
         "+02",
         "-01",
         "12",
         "345",
         "QF56OD",
         "QF56",
         "2098/109",
         "VK2XY/P",
         "QF56OD",
         "RF72"},
        {"lower-case tags and values, MFSK with an FST4 submode, no worked locator",
         "<call:6>vk4xyz <mode:4>MFSK <submode:4>FST4 <rst_sent:3>-15 <rst_rcvd:3>-20 "
         "<qso_date:8>20240601 <time_on:6>120000 <freq:6>7.0745 <my_gridsquare:4>qf56 <eor>",
         "2024-06-01 12:00:00",
         "VK4XYZ",
         "VK4XYZ",
         "",
         "",
         "7074",
         "40 m",
         "7",
         "DIG",
         "-15",
         "-20",
         "",
         "",
         "QF56",
         "QF56",
         "",
         "VK2SET",
         "QF56",
         "RF72"},
        {"SSB on 2 m, 8-character locators, serials as strings",
         "<CALL:5>VK3AB <GRIDSQUARE:8>qf22le12 <MODE:3>SSB <RST_SENT:2>59 <RST_RCVD:2>57 "
         "<QSO_DATE:8>20240315 <TIME_ON:6>041500 <FREQ:7>144.200 <STATION_CALLSIGN:5>VK2XY "
         "<MY_GRIDSQUARE:8>QF56od34 <STX_STRING:4>QF56 <SRX_STRING:3>R07 <EOR>",
         "2024-03-15 04:15:00",
         "VK3AB",
         "VK3AB",
         "QF22LE",
         "QF22",
         "144200",
         "2 m",
         "144",
         "SSB",
         "59",
         "57",
         "QF56",
         "R07",
         "QF56OD",
         "QF56",
         "715/230",
         "VK2XY",
         "QF56OD",
         "QF22LE"},
        {"CW on 160 m, prefixed call, no own locator, no station callsign",
         "<call:8>VK/G4ABC <gridsquare:4>IO91 <mode:2>CW <rst_sent:3>599 <rst_rcvd:3>579 "
         "<qso_date:8>20240102 <time_on:6>101010 <freq:5>1.840 <eor>",
         "2024-01-02 10:10:10",
         "VK/G4ABC",
         "G4ABC",
         "IO91",
         "IO91",
         "1840",
         "160 m",
         "1",
         "CW",
         "599",
         "579",
         "",
         "",
         "",
         "",
         "",
         "VK2SET",
         "QF56",
         "RF72"},
        {"Q65 on 70 cm, both locators the same",
         "<call:6>VK2ZZZ <gridsquare:6>QF56OD <mode:3>Q65 <qso_date:8>20240229 "
         "<time_on:6>235959 <freq:7>432.065 <my_gridsquare:6>QF56OD <eor>",
         "2024-02-29 23:59:59",
         "VK2ZZZ",
         "VK2ZZZ",
         "QF56OD",
         "QF56",
         "432065",
         "70 cm",
         "420",
         "DIG",
         "",
         "",
         "",
         "",
         "QF56OD",
         "QF56",
         "",
         "VK2SET",
         "QF56",
         "RF72"},
        {"JT65 on 23 cm, stx preferred to stx_string, no frequency",
         "<call:5>VK3AB <gridsquare:3>QF2 <mode:4>JT65 <qso_date:8>20240315 <time_on:6>000000 "
         "<my_gridsquare:6>QF56OD <stx:2>05 <stx_string:2>XX <srx:0> <srx_string:2>YY <eor>",
         "2024-03-15 00:00:00",
         "VK3AB",
         "VK3AB",
         "QF2",
         "QF2",
         "",
         "",
         "",
         "DIG",
         "",
         "",
         "05",
         "YY",
         "QF56OD",
         "QF56",
         "",
         "VK2SET",
         "QF56",
         "RF72"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.record);
        const TQsoRecord& q = p.qso;
        EXPECT_EQ(FormatIsoDateTime(q.zDTime), c.time);
        EXPECT_EQ(q.callSign, c.callSign);
        EXPECT_EQ(q.homeSign, c.homeSign);
        EXPECT_EQ(q.WLctr, c.WLctr);
        EXPECT_EQ(q.WLctr4, c.WLctr4);
        EXPECT_EQ(q.Freq, c.Freq);
        EXPECT_EQ(q.Band, c.Band);
        EXPECT_EQ(q.iBand, c.iBand);
        EXPECT_EQ(q.Mode, c.Mode);
        EXPECT_EQ(q.rptSent, c.rptSent);
        EXPECT_EQ(q.rptRcvd, c.rptRcvd);
        EXPECT_EQ(q.nmbSent, c.nmbSent);
        EXPECT_EQ(q.nmbRcvd, c.nmbRcvd);
        EXPECT_EQ(q.ALctr, c.ALctr);
        EXPECT_EQ(q.ALctr4, c.ALctr4);
        EXPECT_EQ(q.Heading, c.Heading);
        // Fields the parser does not fill are left empty.
        for (const std::string* other : {&q.Country, &q.Contnt, &q.Multpl, &q.Points, &q.nPref,
                                         &q.nCtry, &q.Name, &q.nALctr, &q.nWLctr, &q.Seq})
            EXPECT_EQ(*other, "");
        EXPECT_EQ(p.station.MyCall, c.myCall);
        EXPECT_EQ(p.station.MyGrid, c.myGrid);
        EXPECT_EQ(p.station.OtherGrid, c.otherGrid);
        EXPECT_EQ(p.returned, contest::UpperCase(contest::Trim(c.record)));
        EXPECT_EQ(q.Warning.empty(), std::string(c.WLctr) != "QF2") << q.Warning;
    }
}

TEST(ParseAdifRecord, EmptiesThePreviousContactButKeepsTheWorkingFields) {
    TQsoRecord q;
    q.Country = "VK";
    q.Points = "3";
    q.Heading = "1/1";
    q.RejectNote = "earlier note";
    q.WriteAllowed = false;
    q.ContactPoints = 7;
    TStationState station;
    const std::string returned =
        ParseAdifRecord("  \t" + Without("gridsquare") + " \r\n", q, station, kLocalNow);
    EXPECT_EQ(q.Country, "");
    EXPECT_EQ(q.Points, "");
    EXPECT_EQ(q.Heading, "");
    EXPECT_EQ(q.RejectNote, "");
    EXPECT_FALSE(q.WriteAllowed);
    EXPECT_EQ(q.ContactPoints, 7);
    EXPECT_EQ(returned, contest::UpperCase(Without("gridsquare")));
}

TEST(ParseAdifRecord, EmptyTextChangesNothing) {
    TQsoRecord q;
    q.callSign = "VK3AB";
    q.RejectNote = "note";
    q.zDTime = 1;
    TStationState station{"VK2XY", "QF56OD", "QF22LE"};
    EXPECT_EQ(ParseAdifRecord("", q, station, kLocalNow), "");
    EXPECT_EQ(q.callSign, "VK3AB");
    EXPECT_EQ(q.RejectNote, "note");
    EXPECT_EQ(q.zDTime, 1);
}

// ---------------------------------------------------------------------------
// Real records as WSJT-X sends them

// The two ways WSJT-X hands over a logged contact: the secondary server's
// plain record (ending " <eor>"), and the "Logged ADIF" message's text with
// its header. Both as its logbook writes them, field for field.
const std::string kSecondaryServerRecord =
    "<call:6>VK3ABC <gridsquare:4>QF22 <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
    "<qso_date:8>20240427 <time_on:6>010203 <qso_date_off:8>20240427 <time_off:6>010245 "
    "<band:3>20m <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD "
    "<tx_pwr:3>100 <eor>";
const std::string kLoggedAdifText =
    "\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n"
    "<call:6>VK3ABC <gridsquare:4>QF22 <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
    "<qso_date:8>20240427 <time_on:6>010203 <qso_date_off:8>20240427 <time_off:6>010245 "
    "<band:3>20m <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD "
    "<tx_pwr:3>100 <EOR>";

// Records that earlier readers refused or misread; each must give its contact.
TEST(ParseAdifRecord, RealRecordsOfEveryFormGiveTheirContact) {
    const std::string longComment(117, 'c');  // a three-digit length
    struct Case {
        const char* what;
        std::string record;
        const char *callSign, *time, *freq, *mode, *modeName, *nmbRcvd;
    } cases[] = {
        {"secondary server", kSecondaryServerRecord, "VK3ABC", "2024-04-27 01:02:45", "14075",
         "DIG", "FT8", ""},
        {"Logged ADIF message, header before the record", kLoggedAdifText, "VK3ABC",
         "2024-04-27 01:02:45", "14075", "DIG", "FT8", ""},
        {"comment of 117 characters",
         "<call:5>VK3AB <mode:3>FT8 <qso_date:8>20240427 <time_on:6>010203 <freq:8>7.074512 "
         "<comment:117>" +
             longComment + " <eor>",
         "VK3AB", "2024-04-27 01:02:03", "7074", "DIG", "FT8", ""},
        {"630 m FST4 as WSJT-X 2.6.1 logs it",
         "<call:6>VK2XYZ <gridsquare:4>QF56 <mode:4>MFSK <submode:4>FST4 <rst_sent:3>-20 "
         "<rst_rcvd:3>-18 <qso_date:8>20240427 <time_on:6>113000 <qso_date_off:8>20240427 "
         "<time_off:6>113200 <band:4>630m <freq:8>0.475700 <station_callsign:5>VK2XY "
         "<my_gridsquare:6>QF56OD <eor>",
         "VK2XYZ", "2024-04-27 11:32:00", "475", "DIG", "FST4", ""},
        {"data-type indicators and upper-case tags",
         "<CALL:5:S>VK3AB <MODE:3:E>SSB <QSO_DATE:8:D>20240427 <TIME_ON:6:T>010203 "
         "<FREQ:7:N>144.200 <SRX:3:N>042 <EOR>",
         "VK3AB", "2024-04-27 01:02:03", "144200", "SSB", "SSB", "042"},
        {"contest exchange with a comma",
         "<call:5>VK3AB <mode:3>FT8 <qso_date:8>20240427 <time_on:6>010203 <freq:6>14.074 "
         "<srx:6>59,042 <eor>",
         "VK3AB", "2024-04-27 01:02:03", "14074", "DIG", "FT8", "59,042"},
        {"a comment holding \"<\" and \">\" that are no tag",
         "<comment:20><3 a<b c>d <x> <:5> <call:5>VK3AB <mode:2>CW "
         "<qso_date:8>20240427 <time_on:4>0102 <freq:5>3.573 <eor>",
         "VK3AB", "2024-04-27 01:02:00", "3573", "CW", "CW", ""},
        {"a portable call in lower case", With("call", "vk2/g4xyz/p"), "VK2/G4XYZ/P",
         "2024-03-15 03:16:12", "14075", "DIG", "FT8", "023"},
        {"a name whose last letter a log file holds in two bytes",
         "<call:5>VK3AB <name:4>Jos?? <mode:2>CW <qso_date:8>20240427 <time_on:4>0102 "
         "<freq:5>3.573 <eor>",
         "VK3AB", "2024-04-27 01:02:00", "3573", "CW", "CW", ""},
        {"a second record in the datagram is not read",
         "<call:5>VK3AB <mode:2>CW <qso_date:8>20240427 <time_on:6>010203 <freq:5>3.573 <eor>"
         "<call:5>ZL1AA <srx:3>999 <eor>",
         "VK3AB", "2024-04-27 01:02:03", "3573", "CW", "CW", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.record);
        EXPECT_EQ(p.qso.callSign, c.callSign);
        EXPECT_EQ(FormatIsoDateTime(p.qso.zDTime), c.time);
        EXPECT_EQ(p.qso.Freq, c.freq);
        EXPECT_EQ(p.qso.Mode, c.mode);
        EXPECT_EQ(p.qso.ModeName, c.modeName);
        EXPECT_EQ(p.qso.nmbRcvd, c.nmbRcvd);
        EXPECT_EQ(p.qso.Warning, "");
    }
    EXPECT_EQ(Parse(kLoggedAdifText).qso.Heading, Parse(kSecondaryServerRecord).qso.Heading);
    EXPECT_EQ(Parse(kLoggedAdifText).qso.FreqMhz, "14.075234");
}

// What is no contact is refused with the field and the value received, and
// the call when it was read.
TEST(ParseAdifRecord, RecordsThatAreNoContactAreRefusedNamingFieldAndValue) {
    const std::string rest = "<mode:3>FT8 <qso_date:8>20240427 <time_on:6>010203 <freq:6>14.074";
    struct Case {
        const char* what;
        std::string record;
        const char* field;
        std::string message;
        const char* call;
    } cases[] = {
        {"length running past the record", "<call:99>VK4B03 <gridsquare:6>QF22LC " + rest, "call",
         "call 'VK4B03 <gridsquare:6>QF22LC <mode:3>FT8 ...' is shorter than its length "
         "of 99: the record is cut short or its length is wrong",
         ""},
        {"a later field running past the record", "<call:5>VK3AB " + rest + " <comment:40>hi",
         "comment",
         "comment 'hi' is shorter than its length of 40: the record is cut short or "
         "its length is wrong",
         "VK3AB"},
        {"call length taking in the fields after it, record longer than it",
         "<call:40>VK4B03 <gridsquare:6>QF22LC <mode:3>FT8 <rst_sent:3>-10 " + rest, "call",
         "call 'VK4B03 <gridsquare:6>QF22LC <mode:3>FT8 ' runs into the fields after it: its "
         "length of 40 is wrong",
         ""},
        {"call length taking in the end of the record", "<call:11>VK3AB <eor> " + rest + " <eor>",
         "call", "call 'VK3AB <eor>' runs into the fields after it: its length of 11 is wrong", ""},
        {"a later length ending inside the next tag",
         "<call:5>VK3AB <gridsquare:9>QF22LC <mo" + rest.substr(3), "gridsquare",
         "gridsquare 'QF22LC <m' runs into the fields after it: its length of 9 is wrong", "VK3AB"},
        {"a comment that takes in the call", "<comment:30><call:5>WRONG <eoh> <eor>xxxxx " + rest,
         "comment",
         "comment '<call:5>WRONG <eoh> <eor>xxxxx' runs into the fields after it: its length of "
         "30 is wrong",
         ""},
        {"call with a comma", "<call:9>VK4,COMMA " + rest, "call",
         "call 'VK4,COMMA' is not a callsign: it holds \",\" (a callsign holds letters, digits "
         "and \"/\" only)",
         ""},
        {"call with a blank", "<call:9>vk4 blank " + rest, "call",
         "call 'VK4 BLANK' is not a callsign: it holds a blank (a callsign holds letters, "
         "digits and \"/\" only)",
         ""},
        {"call of SQL", "<call:26>X'); DROP TABLE contLog;-- " + rest, "call",
         "call 'X'); DROP TABLE CONTLOG;--' is not a callsign: it holds \"'\" (a callsign holds "
         "letters, digits and \"/\" only)",
         ""},
        {"call of 99 bytes beyond ASCII", "<call:99>" + std::string(99, '?') + " " + rest, "call",
         "call '" + std::string(40, '?') +
             "...' is not a callsign: it holds \"?\" (a callsign holds letters, digits and "
             "\"/\" only)",
         ""},
        {"call with an empty part", "<call:6>VK4//P " + rest, "call",
         "call 'VK4//P' is not a callsign: it has an empty part before or after a \"/\"", ""},
        {"call of a lone slash", "<call:1>/ " + rest, "call",
         "call '/' is not a callsign: it is shorter than 3 characters", ""},
        {"station callsign that is no callsign",
         "<call:5>VK3AB <station_callsign:8>VK2 XY/P " + rest, "station_callsign",
         "station_callsign 'VK2 XY/P' is not a callsign: it holds a blank (a callsign holds "
         "letters, digits and \"/\" only)",
         "VK3AB"},
        {"no call", rest, "call", "call '' is missing: a contact needs the other station's call",
         ""},
        {"call of length 0", "<call:0> " + rest, "call",
         "call '' is empty: a contact needs the other station's call", ""},
        {"call of length 0 before a call", "<call:0>VK3AB " + rest, "call",
         "call '' is empty: a contact needs the other station's call", ""},
        {"call of blanks and control bytes", "<call:3> \x01  " + rest, "call",
         "call '' is empty: a contact needs the other station's call", ""},
        {"negative call length", "<call:-5>VK3AB " + rest, "call",
         "call '<call:-5>' has a length that is not a number", ""},
        {"length that is no number", "<call:5>VK3AB <freq:x>14.074 " + rest, "freq",
         "freq '<freq:x>' has a length that is not a number", "VK3AB"},
        {"frequency that is no number", "<call:5>VK3AB <freq:5>14,07 " + rest, "freq",
         "freq '14,07' is not a frequency in MHz", "VK3AB"},
        {"no such day", "<call:5>VK3AB <qso_date:8>20230229 <time_on:6>010203", "qso_date",
         "qso_date '20230229' is not a date (YYYYMMDD)", "VK3AB"},
        {"no date", "<call:5>VK3AB <time_on:6>010203", "qso_date",
         "qso_date '' is missing: the record has no date", "VK3AB"},
        {"bad end time", "<call:5>VK3AB <qso_date_off:8>20240427 <time_off:6>016100", "time_off",
         "time_off '016100' is not a time (HHMMSS)", "VK3AB"},
        {"no time", "<call:5>VK3AB <qso_date:8>20240427", "time_on",
         "time_on '' is missing: the record has no time", "VK3AB"},
        {"five-digit time", "<call:5>VK3AB <qso_date:8>20240427 <time_on:5>01020", "time_on",
         "time_on '01020' is not a time (HHMMSS)", "VK3AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p;
        try {
            ParseAdifRecord(c.record, p.qso, p.station, kLocalNow);
            ADD_FAILURE() << "no error";
        } catch (const AdifRecordError& e) {
            EXPECT_EQ(e.field(), c.field);
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.call(), c.call);
        }
    }
}

// Stored text holds no control characters, whatever the datagram held.
// Lengths as every ADIF reader takes them: a length shorter than its value
// takes the value as counted (a program counting characters, not bytes, or
// miscounting) and the contact is kept, the cut told; a length running past
// the record's end or into the next field still refuses the record.
TEST(ParseAdifRecord, LengthsAreTakenAsCountedAndOnlyOverrunsRefused) {
    const std::string rest = "<qso_date:8>20240427 <time_on:6>010203 <freq:6>14.074";
    struct Case {
        const char* what;
        std::string record;
        const char* refused;  // the refusal's start, or nullptr: logged
        std::string call, mode, freq;
        std::string warning;
    } cases[] = {
        {"a comment counted in characters", "<call:5>VK3AB <comment:7>73 J\xC3\xB6rg " + rest,
         nullptr, "VK3AB", "", "14074",
         "comment '73 J\xC3\xB6r' taken as its length of 7 counts it, 'g' after it left out"},
        {"a mode one short", "<call:5>VK3AB <Mode:5>MSK144 " + rest, nullptr, "VK3AB", "MSK14",
         "14074", "mode 'MSK14' taken as its length of 5 counts it, '4' after it left out"},
        {"a call cut short", "<call:3>VK3AB " + rest, nullptr, "VK3", "", "14074",
         "call 'VK3' taken as its length of 3 counts it, 'AB' after it left out"},
        {"a frequency cut short",
         "<call:5>VK3AB <freq:4>14.074 <qso_date:8>20240427 "
         "<time_on:6>010203",
         nullptr, "VK3AB", "", "14000",
         "freq '14.0' taken as its length of 4 counts it, '74' after it left out"},
        {"two cuts and a locator that is none",
         "<call:5>VK3AB <mode:2>FT8 <gridsquare:6>ZZ99ZZ <comment:1>hi " + rest, nullptr, "VK3AB",
         "FT", "14074",
         "mode 'FT' taken as its length of 2 counts it, '8' after it left out; comment 'h' taken "
         "as its length of 1 counts it, 'i' after it left out; locator ZZ99ZZ is no locator, so "
         "no distance"},
        {"exact lengths", "<call:5>VK3AB <comment:8>73 J\xC3\xB6rg " + rest, nullptr, "VK3AB", "",
         "14074", ""},
        {"a length past the record's end", "<call:5>VK3AB <comment:40>hi " + rest, "comment", "",
         "", "", ""},
        {"a length past the end in the last field", rest + " <call:9>VK3AB", "call", "", "", "",
         ""},
        {"a length into the next field", "<call:12>VK3AB <mode:3>FT8 " + rest, "call", "", "", "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p;
        try {
            ParseAdifRecord(c.record, p.qso, p.station, kLocalNow);
            EXPECT_EQ(c.refused, nullptr) << "logged";
        } catch (const AdifRecordError& e) {
            ASSERT_NE(c.refused, nullptr) << e.what();
            EXPECT_EQ(e.field(), c.refused) << e.what();
            continue;
        }
        EXPECT_EQ(p.qso.callSign, c.call);
        if (!c.mode.empty()) {
            EXPECT_EQ(p.qso.ModeName, c.mode);
        }
        EXPECT_EQ(p.qso.Freq, c.freq);
        EXPECT_EQ(p.qso.Warning, c.warning);
    }
}

TEST(ParseAdifRecord, ControlCharactersAreRemovedFromEveryValue) {
    const Parsed p =
        Parse("<call:6>VK\x7f"s + "3AB <gridsquare:6>QF\x01" + "2LC <mode:4>F\tT8 " +
              "<rst_sent:4>-1\r\n <qso_date:8>20240427 <time_on:6>010203 <freq:6>14.074 " +
              "<srx:4>0\0"s + "42 <eor>");
    EXPECT_EQ(p.qso.callSign, "VK3AB");
    EXPECT_EQ(p.qso.WLctr, "QF2LC");  // what is left of it is no locator:
    EXPECT_NE(p.qso.Warning, "");     // a warning, no heading
    EXPECT_EQ(p.qso.Heading, "");
    EXPECT_EQ(p.qso.rptSent, "-1");
    EXPECT_EQ(p.qso.nmbRcvd, "042");
}

TEST(LooksLikeAdif, FindsATagAnywhere) {
    struct Case {
        std::string text;
        bool adif;
    } cases[] = {
        {kSecondaryServerRecord, true},
        {kLoggedAdifText, true},
        {"junk <call:5>VK3AB", true},
        {"<EOR>", true},
        {"<eoh>", true},
        {"<Call:0>", true},
        {"", false},
        {"hello there", false},
        {"<call:>VK3AB", false},
        {"<call5>VK3AB", false},
        {"<:5>VK3AB", false},
        {"<html><body>", false},
        {"<call:", false},
        {std::string("\xad\xbc\xcb\xda\0\0\0\3", 8), false},
    };
    for (const auto& c : cases) EXPECT_EQ(LooksLikeAdif(c.text), c.adif) << c.text;
}

// ---------------------------------------------------------------------------
// Frequency

TEST(MhzTextToKhzText, ConvertsExactlyAndCutsTheFraction) {
    struct Case {
        const char* mhz;
        const char* khz;
    } cases[] = {
        {"1.001", "1001"},
        {"7.0745", "7074"},
        {"50.150", "50150"},
        {"14.074000", "14074"},
        {"14.074", "14074"},
        {"14.0749999", "14074"},
        {"0.475", "475"},
        {"0.0001", "0"},
        {"0", "0"},
        {"10368.1", "10368100"},
        {"144", "144000"},
        {"007.074", "7074"},
        {".5", "500"},
        {"5.", "5000"},
        {"+14.074", "14074"},
        {"1.4074E1", "14074"},
        {"1.4074e+1", "14074"},
        {"14074E-3", "14074"},
        {"1E-4", "0"},
        {"1E2", "100000"},
        {"0.000001E3", "1"},
        {" 3.573 ", "3573"},
        {"1E-4000", "0"},
        {"999999999999999.999", "999999999999999999"},  // 18 digits of kHz still fit
    };
    for (const auto& c : cases) EXPECT_EQ(MhzTextToKhzText(c.mhz), c.khz) << c.mhz;
}

// Every value with three decimals in the amateur bands up to 450 MHz must
// come out exact; a multiplication by 1000 in floating point misses some.
TEST(MhzTextToKhzText, EveryThreeDecimalValueIsExact) {
    for (int khz = 0; khz <= 450000; ++khz) {
        const std::string frac = std::to_string(1000 + khz % 1000).substr(1);
        const std::string mhz = std::to_string(khz / 1000) + "." + frac;
        ASSERT_EQ(MhzTextToKhzText(mhz), std::to_string(khz)) << mhz;
    }
}

TEST(MhzTextToKhzText, TextThatIsNotADecimalNumberIsAFloatingPointError) {
    for (const char* bad :
         {"",          " ",   "abc",    "14,074",  "14.074.1", "1E",     "E5",
          "14.074MHZ", ".",   "+",      "-",       "1E+",      "1E 5",   "0X10",
          "NAN",       "INF", "14 074", "1E99999", "1E19",     "-7.074", "-0.001"}) {
        try {
            MhzTextToKhzText(bad);
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(bad) + "' is not a valid floating point value");
        }
    }
}

TEST(ParseAdifRecord, FrequencyGivesBandNameAndNumber) {
    struct Case {
        const char* mhz;
        const char *freq, *band, *iBand;
    } cases[] = {
        {"50.150", "50150", "6 m", "50"},
        {"14.074000", "14074", "20 m", "14"},
        {"1.001", "1001", "", "1"},
        {"0.4742", "474", "600 m", ""},
        {"1296.2", "1296200", "23 cm", "1240"},
        {"10368.100", "10368100", "3 cm", "10000"},
        {"3.5735", "3573", "80 m", "3"},
        {"28.0745", "28074", "10 m", "28"},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(With("freq", c.mhz));
        EXPECT_EQ(p.qso.Freq, c.freq) << c.mhz;
        EXPECT_EQ(p.qso.Band, c.band) << c.mhz;
        EXPECT_EQ(p.qso.iBand, c.iBand) << c.mhz;
    }
}

// ---------------------------------------------------------------------------
// Date and time

TEST(ParseAdifRecord, TakesTheEndOfTheContactWhenItsDateAndTimeAreGiven) {
    struct Case {
        const char* what;
        std::string record;
        const char* time;
    } cases[] = {
        {"both",
         Record({{"qso_date", "20240315"},
                 {"time_on", "235900"},
                 {"qso_date_off", "20240316"},
                 {"time_off", "000130"}}),
         "2024-03-16 00:01:30"},
        {"end tags first in the text",
         Record({{"qso_date_off", "20240316"},
                 {"time_off", "000130"},
                 {"qso_date", "20240315"},
                 {"time_on", "235900"}}),
         "2024-03-16 00:01:30"},
        {"start only", Record({{"qso_date", "20240315"}, {"time_on", "235900"}}),
         "2024-03-15 23:59:00"},
        // An end date without an end time (or the reverse) is no end: the
        // start's date and time go together.
        {"end date without end time",
         Record({{"qso_date_off", "20240316"}, {"qso_date", "20240315"}, {"time_on", "235900"}}),
         "2024-03-15 23:59:00"},
        {"end time without end date",
         Record({{"qso_date", "20240315"}, {"time_off", "000130"}, {"time_on", "235900"}}),
         "2024-03-15 23:59:00"},
        {"hours and minutes only", Record({{"qso_date", "20240315"}, {"time_on", "1201"}}),
         "2024-03-15 12:01:00"},
        {"plain time tag without time_on", Record({{"qso_date", "20240315"}, {"time", "130102"}}),
         "2024-03-15 13:01:02"},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse("<call:5>VK3AB " + c.record);
        EXPECT_EQ(FormatIsoDateTime(p.qso.zDTime), c.time) << c.what;
    }
}

TEST(ParseAdifRecord, UnreadableDateOrTimeIsRefused) {
    struct Case {
        const char* what;
        std::string record;
        const char* message;
    } cases[] = {
        {"short date", Record({{"qso_date", "202403"}, {"time_on", "031500"}}),
         "qso_date '202403' is not a date (YYYYMMDD)"},
        {"letters", Record({{"qso_date", "2024MAR5"}, {"time_on", "031500"}}),
         "qso_date '2024MAR5' is not a date (YYYYMMDD)"},
        {"month 13", Record({{"qso_date", "20241315"}, {"time_on", "031500"}}),
         "qso_date '20241315' is not a date (YYYYMMDD)"},
        {"hour 24", Record({{"qso_date", "20240315"}, {"time_on", "240000"}}),
         "time_on '240000' is not a time (HHMMSS)"},
        {"minute 60", Record({{"qso_date", "20240315"}, {"time_on", "126000"}}),
         "time_on '126000' is not a time (HHMMSS)"},
        {"second 60", Record({{"qso_date", "20240315"}, {"time_on", "120060"}}),
         "time_on '120060' is not a time (HHMMSS)"},
        {"signs", Record({{"qso_date", "20240315"}, {"time_on", "+1+2+3"}}),
         "time_on '+1+2+3' is not a time (HHMMSS)"},
        {"seconds beyond six digits", Record({{"qso_date", "20240315"}, {"time_on", "12000099"}}),
         "time_on '12000099' is not a time (HHMMSS)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p;
        try {
            ParseAdifRecord("<call:5>VK3AB " + c.record, p.qso, p.station, kLocalNow);
            ADD_FAILURE() << "no error";
        } catch (const AdifRecordError& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.call(), "VK3AB");
        }
        EXPECT_EQ(p.qso.zDTime, kLocalNow);  // the clock time of the emptied contact stays
    }
}

// ---------------------------------------------------------------------------
// Home callsign

TEST(DeriveHomeSign, DropsPrefixOrSuffix) {
    struct Case {
        const char* call;
        const char* home;
    } cases[] = {
        {"VK3AB", "VK3AB"},
        {"VK3AB/P", "VK3AB"},
        {"VK3AB/MM", "VK3AB"},
        {"VK3AB/", "VK3AB"},
        {"VK/G4ABC", "G4ABC"},
        {"/VK3AB", "VK3AB"},
        {"ZL/VK3AB/P", "VK3AB/P"},  // only the first "/" counts: the suffix stays
        {"VK3AB/P/QRP", "VK3AB"},
        // "/" exactly at half the length: the longer side, after the "/".
        {"VK3/ZL1A", "ZL1A"},
        {"W/K1", "K1"},
        {"VK9/ZL1ABC/P", "ZL1ABC/P"},  // 12 characters, "/" at 4: first half
        {"K1/AB", "K1"},               // "/" at 3 of 5: second half
        {"/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DeriveHomeSign(c.call), c.home) << c.call;
}

// ---------------------------------------------------------------------------
// Mode

TEST(ParseAdifRecord, MapsDigitalModesToDig) {
    struct Case {
        const char* mode;
        const char* submode;  // nullptr: no submode field
        const char* stored;
    } cases[] = {
        {"FT8", nullptr, "DIG"},    {"FT4", nullptr, "DIG"}, {"FST4", nullptr, "DIG"},
        {"MSK144", nullptr, "DIG"}, {"Q65", nullptr, "DIG"}, {"JT65", nullptr, "DIG"},
        {"JT9", nullptr, "DIG"},    {"MFSK", "FT4", "DIG"},  {"MFSK", "FST4W", "DIG"},
        {"MFSK", "JS8", "DIG"},     {"MFSK", "Q65", "DIG"},  {"MFSK", nullptr, "DIG"},
        {"ft8", nullptr, "DIG"},    {"SSB", nullptr, "SSB"}, {"CW", nullptr, "CW"},
        {"FM", nullptr, "FM"},      {"AM", nullptr, "AM"},   {"RTTY", nullptr, "RTTY"},
        {"SSB", "USB", "SSB"},      {"PSK", "PSK31", "PSK"}, {"", nullptr, ""},
    };
    for (const auto& c : cases) {
        auto fields = Ft8Fields();
        for (auto& f : fields)
            if (f.first == "mode") f.second = c.mode;
        if (c.submode) fields.insert(fields.begin() + 3, {"submode", c.submode});
        const Parsed p = Parse(Record(fields));
        EXPECT_EQ(p.qso.Mode, c.stored) << c.mode << " " << (c.submode ? c.submode : "");
    }
}

TEST(ParseAdifRecord, SubmodeIsReadOnlyForMfsk) {
    // A malformed submode length matters only when it is looked up.
    const std::string badSubmode = "<submode:x>FST4 ";
    EXPECT_EQ(Parse(badSubmode + With("mode", "SSB")).qso.Mode, "SSB");
    EXPECT_THROW(Parse(badSubmode + With("mode", "MFSK")), ConversionError);
}

// ---------------------------------------------------------------------------
// Station state and heading

TEST(ParseAdifRecord, StationCallsignIsKeptAcrossRecords) {
    TQsoRecord q;
    TStationState station{"VK2SET", "", ""};
    ParseAdifRecord(Without("station_callsign"), q, station, kLocalNow);
    EXPECT_EQ(station.MyCall, "VK2SET");  // the settings' value
    ParseAdifRecord(With("station_callsign", "vk2xy"), q, station, kLocalNow);
    EXPECT_EQ(station.MyCall, "VK2XY");
    ParseAdifRecord(Without("station_callsign"), q, station, kLocalNow);
    EXPECT_EQ(station.MyCall, "VK2XY");
    ParseAdifRecord(With("station_callsign", ""), q, station, kLocalNow);
    EXPECT_EQ(station.MyCall, "VK2XY");
}

// A locator that is no Maidenhead square gives no heading, as no locator
// does, and a warning that names it; the station state is not touched.
TEST(ParseAdifRecord, HeadingOnlyWithTwoDifferentMaidenheadLocators) {
    struct Case {
        const char *own, *worked;  // nullptr: field absent
        const char* heading;
        const char *myGrid, *otherGrid;
        const char* warning;  // the locators named, empty for none
    } cases[] = {
        {"QF56OD", "QF22LE", "715/230", "QF56OD", "QF22LE", ""},
        {"QF56OD12", "QF22LE", "715/230", "QF56OD", "QF22LE", ""},  // own cut to six
        {"QF56OD", "QF22", "796/233", "QF56OD", "QF22", ""},        // four characters are enough
        {nullptr, "QF22LE", "", "OLDMINE", "OLDOTHER", ""},
        {"", "QF22LE", "", "OLDMINE", "OLDOTHER", ""},
        {"QF56OD", nullptr, "", "OLDMINE", "OLDOTHER", ""},
        {"QF56OD", "qf56od", "", "OLDMINE", "OLDOTHER", ""},  // equal once upper-cased
        {"QF56", "QF56", "", "OLDMINE", "OLDOTHER", ""},
        {"QF56", "QF56OD", "113/82", "QF56", "QF56OD", ""},  // not equal as text
        {"QF56OD", "QF2", "", "OLDMINE", "OLDOTHER", "locator QF2 is no locator, so no distance"},
        {"QF56OD", "ZZ99ZZ", "", "OLDMINE", "OLDOTHER",
         "locator ZZ99ZZ is no locator, so no distance"},
        {"QF56OD", "12AB34", "", "OLDMINE", "OLDOTHER",
         "locator 12AB34 is no locator, so no distance"},
        {"QF56OD", "QF22LZ", "", "OLDMINE", "OLDOTHER",
         "locator QF22LZ is no locator, so no distance"},
        {"QF56OD", "QF22L", "", "OLDMINE", "OLDOTHER",
         "locator QF22L is no locator, so no distance"},
        {"QF56OD", "QF22LE1X", "", "OLDMINE", "OLDOTHER",
         "locator QF22LE1X is no locator, so no distance"},
        {"SF56OD", "QF22LE", "", "OLDMINE", "OLDOTHER",
         "my locator SF56OD is no locator, so no distance"},
        {"QF5", "QF2", "", "OLDMINE", "OLDOTHER",
         "locator QF2 and my locator QF5 are no locators, so no distance"},
        // The corners are squares: nearly half the earth apart.
        {"rr99xx", "AA00aa", "20010/180", "RR99XX", "AA00AA", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> fields = {
            {"call", "VK3AB"}, {"qso_date", "20240315"}, {"time_on", "120000"}};
        if (c.own) fields.push_back({"my_gridsquare", c.own});
        if (c.worked) fields.push_back({"gridsquare", c.worked});
        TQsoRecord q;
        TStationState station{"VK2XY", "OLDMINE", "OLDOTHER"};
        ParseAdifRecord(Record(fields), q, station, kLocalNow);
        const std::string label =
            std::string(c.own ? c.own : "-") + " " + (c.worked ? c.worked : "-");
        EXPECT_EQ(q.Heading, c.heading) << label;
        EXPECT_EQ(station.MyGrid, c.myGrid) << label;
        EXPECT_EQ(station.OtherGrid, c.otherGrid) << label;
        if (*c.warning)
            EXPECT_EQ(q.Warning, c.warning) << label;
        else
            EXPECT_EQ(q.Warning, "") << label;
    }
}

// ---------------------------------------------------------------------------
// Failures part-way

// Fields read before the failing one keep their values, later ones stay
// empty, and the station state keeps what the steps before did.
TEST(ParseAdifRecord, FieldsBeforeAnErrorKeepTheirValues) {
    {
        SCOPED_TRACE("bad frequency");
        Parsed p;
        EXPECT_THROW(ParseAdifRecord(With("freq", "14,074"), p.qso, p.station, kLocalNow),
                     AdifRecordError);
        EXPECT_EQ(p.qso.callSign, "VK3AB");
        EXPECT_EQ(p.qso.homeSign, "VK3AB");
        EXPECT_EQ(p.qso.WLctr, "QF22LE");
        EXPECT_EQ(p.qso.Freq, "");
        EXPECT_EQ(p.qso.Band, "");
        EXPECT_EQ(p.qso.iBand, "");
        EXPECT_EQ(p.qso.Mode, "");
        EXPECT_EQ(p.qso.rptSent, "");
        EXPECT_EQ(p.qso.zDTime, kLocalNow);
        EXPECT_EQ(p.station.MyCall, "VK2SET");
    }
    {
        SCOPED_TRACE("bad srx length, after the heading");
        Parsed p;
        EXPECT_THROW(ParseAdifRecord("<srx:x>1 " + Ft8Record(), p.qso, p.station, kLocalNow),
                     AdifRecordError);
        EXPECT_EQ(p.qso.nmbSent, "001");
        EXPECT_EQ(p.qso.nmbRcvd, "");
        EXPECT_EQ(p.qso.Heading, "715/230");
        EXPECT_EQ(p.station.MyCall, "VK2XY");
        EXPECT_EQ(p.station.MyGrid, "QF56OD");
        EXPECT_EQ(p.station.OtherGrid, "QF22LE");
        EXPECT_EQ(p.qso.zDTime, kLocalNow);
    }
    {
        SCOPED_TRACE("no date, the last step");
        auto fields = Ft8Fields();
        std::erase_if(fields, [](const auto& f) { return f.first.starts_with("qso_date"); });
        Parsed p;
        EXPECT_THROW(ParseAdifRecord(Record(fields), p.qso, p.station, kLocalNow), AdifRecordError);
        EXPECT_EQ(p.qso.Heading, "715/230");
        EXPECT_EQ(p.qso.nmbRcvd, "023");
        EXPECT_EQ(p.station.MyCall, "VK2XY");
        EXPECT_EQ(p.qso.zDTime, kLocalNow);
    }
}

// A length of no number matters only in a field that is read; any field
// whose length runs past the record refuses it.
TEST(ParseAdifRecord, MalformedLengthFailsOnlyInFieldsThatAreRead) {
    for (const char* tag :
         {"call", "gridsquare", "freq", "mode", "rst_sent", "rst_rcvd", "station_callsign",
          "my_gridsquare", "stx", "srx", "qso_date_off", "time_off"}) {
        const std::string record = "<" + std::string(tag) + ":1x>x " + Ft8Record();
        EXPECT_THROW(Parse(record), AdifRecordError) << tag;
    }
    // Not read in this record: the end date and time are complete, the mode
    // is not MFSK and the numeric serials are present.
    for (const char* tag : {"band", "tx_pwr", "name", "comment", "qso_date", "time_on", "time",
                            "submode", "stx_string", "srx_string"}) {
        const std::string record = "<" + std::string(tag) + ":1x>x " + Ft8Record();
        EXPECT_NO_THROW(Parse(record)) << tag;
    }
    EXPECT_THROW(Parse("<call:5>VK3AB <qso_date:8>20240427 <time_on:6>010203 <tx_pwr:9>50"),
                 AdifRecordError);
}

}  // namespace
}  // namespace tarvex
