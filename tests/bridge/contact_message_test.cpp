// The contact message between the station's computers and the [Network]
// settings: what passes, what is refused and why.
#include <gtest/gtest.h>

#include <fstream>

#include "contact_message.h"
#include "network_settings.h"
#include "temp_dir.h"

namespace tarvex::network {
namespace {

const std::string kKey = "Winter Sprint|2024-04-27|VK2XY";

ContactMessage Good() {
    ContactMessage m;
    m.station = "6m-B";
    m.originId = "1a2b3c4d-17";
    m.contest = kKey;
    m.columns = {{"sql_zDTime", "2024-04-27 01:02:03"},
                 {"sql_callSign", "VK3AB"},
                 {"sql_Name", ""},        // empty is not NULL: it travels
                 {"sql_Points", "<5>"}};  // a value that reads as a tag stays a value
    return m;
}

TEST(ContactMessage, ARowTravelsWholeAndGivesItsId) {
    const DecodedMessage d = DecodeContactMessage(EncodeContactMessage(Good()), kKey);
    ASSERT_TRUE(d.message) << d.refusal;
    EXPECT_EQ(d.message->station, "6m-B");
    EXPECT_EQ(d.message->MessageId(), "6m-B-1a2b3c4d-17");
    EXPECT_EQ(d.message->columns, Good().columns);
}

TEST(ContactMessage, WhatIsNoContactOfThisContestIsRefusedWithItsReason) {
    auto with = [](auto change) {
        ContactMessage m = Good();
        change(m);
        return EncodeContactMessage(m);
    };
    const std::string good = EncodeContactMessage(Good());
    const struct {
        const char* what;
        std::string bytes;
        std::string refusal;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 8), "garbled"},
        {"bytes after the end", good + "x", "garbled"},
        {"no header", "<station:1>A<eor>", "garbled (not a contact)"},
        {"a length past the end", "<contact:1>1<station:9>A<eor>", "garbled"},
        {"a field twice", "<contact:1>1<station:1>A<station:1>B<eor>", "garbled (station twice)"},
        {"a column of no contLog", with([](ContactMessage& m) {
             m.columns.push_back({"sql_rowId", "5"});
         }),
         "garbled (unknown field)"},
        {"a column name that is SQL", with([](ContactMessage& m) {
             m.columns.push_back({"sql_A) values (1); --", "x"});
         }),
         "garbled (unknown field)"},
        {"too long", std::string(kMaxMessageBytes + 1, '<'), "too long (4097 bytes)"},
        {"a station name that is none", with([](ContactMessage& m) { m.station = "B.>"; }),
         "the station name is none"},
        {"no station", with([](ContactMessage& m) { m.station.clear(); }),
         "the station name is none"},
        {"a row id that is none", with([](ContactMessage& m) { m.originId = "17"; }),
         "garbled (no row id)"},
        {"another contest", with([](ContactMessage& m) { m.contest = "Summer|2024|VK2XY"; }),
         "another contest"},
        {"no call", with([](ContactMessage& m) { m.columns[1].second.clear(); }),
         "no call or time"},
    };
    for (const auto& c : cases) {
        const DecodedMessage d = DecodeContactMessage(c.bytes, kKey);
        EXPECT_FALSE(d.message) << c.what;
        EXPECT_EQ(d.refusal, c.refusal) << c.what;
    }
}

TEST(ContactMessage, StationNamesAndStreamsAreSafeNamesForTheServer) {
    for (const char* good : {"A", "6m", "2m-B", "op_3", "ABCDEFGHIJKL"})
        EXPECT_TRUE(IsStationName(good)) << good;
    for (const char* bad : {"", "A B", "a.b", "*", ">", "ABCDEFGHIJKLM", "Ä"})
        EXPECT_FALSE(IsStationName(bad)) << bad;
    EXPECT_EQ(StreamName(kKey).size(), 15u);
    EXPECT_NE(StreamName(kKey), StreamName("Winter Sprint|2024-04-28|VK2XY"));
    EXPECT_EQ(SubjectPrefix(kKey), "tarvex." + StreamName(kKey).substr(7) + ".");
}

TEST(NetworkSettings, ReadFromTheBridgesIniAndCheckedForTheOperator) {
    testing_support::TempDir dir;
    const auto ini = dir.path() / "Tarvex.ini";
    std::ofstream(ini, std::ios::binary)
        << "[General]\r\nUDP_In=2333\r\n[Network]\r\n"
           "Server= nats://10.0.0.1:4222 , nats://user:pw@10.0.0.2:4222,\r\n"
           "Station= A \r\nToken=sec ret\r\n";
    const NetworkSettings s = ReadNetworkSettings(ini);
    EXPECT_EQ(s.servers,
              (std::vector<std::string>{"nats://10.0.0.1:4222", "nats://user:pw@10.0.0.2:4222"}));
    EXPECT_EQ(s.station, "A");
    EXPECT_EQ(s.token, "sec ret");
    EXPECT_TRUE(s.Enabled());
    EXPECT_EQ(NetworkSettingsProblem(s), "");
    EXPECT_EQ(ShownServer(s.servers[1]), "nats://10.0.0.2:4222");  // no password shown

    EXPECT_FALSE(ReadNetworkSettings(dir.path() / "none.ini").Enabled());
    EXPECT_EQ(NetworkSettingsProblem({}), "");  // no settings: nothing of this runs
    EXPECT_EQ(NetworkSettingsProblem({{"nats://x"}, "", ""}),
              "no Station name is set in [Network]");
    EXPECT_EQ(NetworkSettingsProblem({{}, "A", ""}), "no Server is set in [Network]");
    EXPECT_NE(NetworkSettingsProblem({{"nats://x"}, "A B", ""}).find("is none"), std::string::npos);
}

}  // namespace
}  // namespace tarvex::network
