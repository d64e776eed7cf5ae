// Which datagrams carry a contact: plain ADIF text, WSJT-X's "Logged ADIF"
// message, and nothing else.
#include "wsjtx_message.h"

#include <gtest/gtest.h>

#include <string>

#include "adif_parser.h"
#include "wsjtx_datagram.h"

namespace tarvex {
namespace {

using testing_support::WsjtxBytes;
using testing_support::WsjtxHeartbeat;
using testing_support::WsjtxLoggedAdif;
using testing_support::WsjtxMessage;
using testing_support::WsjtxNumber;
using Kind = Datagram::Kind;

const std::string kRecord =
    "<call:6>VK3ABC <gridsquare:4>QF22 <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
    "<qso_date:8>20240427 <time_on:6>010203 <qso_date_off:8>20240427 <time_off:6>010245 "
    "<band:3>20m <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD";

TEST(ClassifyDatagram, EachKindOfDatagram) {
    const std::string logged = WsjtxLoggedAdif(kRecord);
    struct Case {
        const char* what;
        std::string bytes;
        Kind kind;
        std::uint32_t type;
        std::string text;
    } cases[] = {
        {"plain record", kRecord + " <eor>", Kind::AdifText, 0, kRecord + " <eor>"},
        {"plain record, high bytes",
         "<call:3>A\xe9"
         "B",
         Kind::AdifText, 0, "<call:3>A?B"},
        {"Logged ADIF: its text, line breaks as blanks", logged, Kind::LoggedAdif, 12,
         " <adif_ver:5>3.1.0 <programid:6>WSJT-X <EOH> " + kRecord + " <EOR>"},
        {"Logged ADIF with a null id",
         WsjtxNumber(0xadbccbda) + WsjtxNumber(2) + WsjtxNumber(12) + WsjtxNumber(0xffffffff) +
             WsjtxBytes(kRecord),
         Kind::LoggedAdif, 12, kRecord},
        {"heartbeat", WsjtxHeartbeat(), Kind::WsjtxOther, 0, ""},
        {"status", WsjtxMessage(1, WsjtxNumber(0) + WsjtxNumber(14074000)), Kind::WsjtxOther, 1,
         ""},
        {"decode", WsjtxMessage(2), Kind::WsjtxOther, 2, ""},
        {"QSO logged (the fields, not ADIF)", WsjtxMessage(5), Kind::WsjtxOther, 5, ""},
        {"a type of a later version", WsjtxMessage(99), Kind::WsjtxOther, 99, ""},
        {"Logged ADIF cut short", logged.substr(0, logged.size() - 10), Kind::Unknown, 12, ""},
        {"Logged ADIF without its text", WsjtxMessage(12), Kind::Unknown, 12, ""},
        {"magic number alone", WsjtxNumber(0xadbccbda), Kind::Unknown, 0, ""},
        {"text of another kind", "hello there", Kind::Unknown, 0, "hello there"},
        {"nothing", "", Kind::Unknown, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Datagram d = ClassifyDatagram(c.bytes);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.messageType, c.type);
        if (c.kind != Kind::Unknown || !c.text.empty()) {
            EXPECT_EQ(d.text, c.text);
        }
        EXPECT_EQ(d.problem.empty(), c.kind != Kind::Unknown);
    }
}

// The text of a "Logged ADIF" message is a record the parser reads whole.
TEST(ClassifyDatagram, LoggedAdifTextParsesAsThePlainRecordDoes) {
    TQsoRecord plain, logged;
    TStationState station;
    ParseAdifRecord(kRecord + " <eor>", plain, station, 0);
    ParseAdifRecord(ClassifyDatagram(WsjtxLoggedAdif(kRecord)).text, logged, station, 0);
    EXPECT_EQ(logged.callSign, "VK3ABC");
    EXPECT_EQ(logged.zDTime, plain.zDTime);
    EXPECT_EQ(logged.Freq, plain.Freq);
    EXPECT_EQ(logged.Heading, plain.Heading);
}

}  // namespace
}  // namespace tarvex
