// Reading WSJT-X's Status and Decode messages field by field, as 2.6 and
// older versions send them, and the colours of HighlightCallsign.
#include "wsjtx_decodes.h"

#include <gtest/gtest.h>

#include "wsjtx_datagram.h"

namespace tarvex {
namespace {

using testing_support::WsjtxBytes;
using testing_support::WsjtxDecodeDatagram;
using testing_support::WsjtxMessageFrom;
using testing_support::WsjtxNumber;
using testing_support::WsjtxStatusDatagram;

TEST(ReadWsjtxStatus, EveryFieldTheBridgeReadsWhateverFollows) {
    // All of 2.6's fields, schema 3.
    std::optional<WsjtxStatus> s =
        ReadWsjtxStatus(WsjtxStatusDatagram("WSJT-X - 2m", 144174000, "VK2XY", "QF56OD", "FT4", 3));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->header.schema, 3u);
    EXPECT_EQ(s->header.id, "WSJT-X - 2m");
    EXPECT_EQ(s->dialHz, 144174000u);
    EXPECT_EQ(s->mode, "FT4");
    EXPECT_EQ(s->report, "-10");
    EXPECT_TRUE(s->decoding);
    EXPECT_FALSE(s->transmitting);
    EXPECT_EQ(s->rxDf, 1500u);
    EXPECT_EQ(s->deCall, "VK2XY");
    EXPECT_EQ(s->deGrid, "QF56OD");

    // An older message that ends after the Tx offset: own call and locator empty.
    s = ReadWsjtxStatus(WsjtxStatusDatagram("WSJT-X", 14074000, "VK2XY", "QF56", "FT8", 2, 10));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->dialHz, 14074000u);
    EXPECT_EQ(s->txDf, 1500u);
    EXPECT_EQ(s->deCall, "");
    // One cut inside the own call keeps what came before it.
    const std::string full = WsjtxStatusDatagram("WSJT-X", 14074000, "VK2XY", "QF56", "FT8", 2, 11);
    s = ReadWsjtxStatus(full.substr(0, full.size() - 2));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->txDf, 1500u);
    EXPECT_EQ(s->deCall, "");

    // Without its mode, or of another type, it is no Status.
    EXPECT_FALSE(ReadWsjtxStatus(WsjtxStatusDatagram("WSJT-X", 14074000, "", "", "FT8", 2, 1)));
    EXPECT_FALSE(ReadWsjtxStatus(WsjtxDecodeDatagram("WSJT-X", "CQ VK3AAA QF22")));
}

TEST(ReadWsjtxDecode, FieldsOfADecodedLine) {
    std::optional<WsjtxDecode> d =
        ReadWsjtxDecode(WsjtxDecodeDatagram("WSJT-X", "CQ VK3AAA QF22", false, true, false));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isNew);
    EXPECT_EQ(d->timeMs, 3723000u);  // 01:02:03
    EXPECT_EQ(d->snr, -12);
    EXPECT_DOUBLE_EQ(d->deltaTime, 0.2);
    EXPECT_EQ(d->deltaFrequency, 1234u);
    EXPECT_EQ(d->mode, "~");
    EXPECT_EQ(d->message, "CQ VK3AAA QF22");
    EXPECT_FALSE(d->lowConfidence);
    EXPECT_TRUE(d->offAir);

    // An older Decode without the two last flags.
    const std::string full = WsjtxDecodeDatagram("WSJT-X", "CQ VK3AAA QF22", true, true);
    d = ReadWsjtxDecode(full.substr(0, full.size() - 2));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message, "CQ VK3AAA QF22");
    EXPECT_FALSE(d->lowConfidence);
    // A null id and a null message read as empty.
    d = ReadWsjtxDecode(WsjtxNumber(0xadbccbda) + WsjtxNumber(2) + WsjtxNumber(2) +
                        WsjtxNumber(0xffffffff) + full.substr(22, 26) + WsjtxNumber(0xffffffff));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->header.id, "");
    EXPECT_EQ(d->message, "");
    // Cut inside the message text: nothing.
    EXPECT_FALSE(ReadWsjtxDecode(full.substr(0, full.size() - 5)));
    EXPECT_FALSE(ReadWsjtxDecode(WsjtxMessageFrom("WSJT-X", 2, WsjtxBytes("x"))));
}

TEST(EncodeHighlightCallsign, ColoursAsQtStreamsThem) {
    EXPECT_EQ(WsjtxColour::Rgb(0x12, 0x80, 0xff),
              (WsjtxColour{1, 0xffff, 0x1212, 0x8080, 0xffff, 0}));
    EXPECT_FALSE(WsjtxColour::Invalid().Valid());
    const std::string bytes = EncodeHighlightCallsign(
        {"W", "K1ABC", WsjtxColour::Rgb(1, 2, 3), WsjtxColour::Invalid(), true}, 7);
    const std::string expected =
        std::string("\xad\xbc\xcb\xda\0\0\0\x03\0\0\0\x0d\0\0\0\x01W", 17) +
        std::string("\0\0\0\x05K1ABC", 9) +
        std::string("\x01\xff\xff\x01\x01\x02\x02\x03\x03\0\0", 11) +
        std::string("\0\xff\xff\0\0\0\0\0\0\0\0", 11) + "\x01";
    EXPECT_EQ(bytes, expected);  // schema kept to the 3 WSJT-X reads
}

}  // namespace
}  // namespace tarvex
