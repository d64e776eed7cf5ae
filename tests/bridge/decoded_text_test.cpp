// Who a decoded line names: the caller of a CQ, the sender of a standard
// message, nobody for free text; and which words are callsigns.
#include "decoded_text.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

TEST(StationOfMessage, RealDecodeTexts) {
    struct Case {
        const char* text;
        const char* call;  // nullptr: names nobody
        const char* grid;
        bool cq;
    } cases[] = {
        // CQ and its directed forms.
        {"CQ VK3AAA QF22", "VK3AAA", "QF22", true},
        {"CQ TEST VK3AAA QF22", "VK3AAA", "QF22", true},
        {"CQ NA K1ABC FN42", "K1ABC", "FN42", true},
        {"CQ DX ZL1ABC RF72", "ZL1ABC", "RF72", true},
        {"CQ 123 K1ABC FN42", "K1ABC", "FN42", true},
        {"CQ POTA W9XYZ EN37", "W9XYZ", "EN37", true},
        {"QRZ VK3AAA QF22", "VK3AAA", "QF22", true},
        {"CQ VK3AAA", "VK3AAA", "", true},
        {"CQ K1ABC/R FN42", "K1ABC/R", "FN42", true},
        {"CQ PJ4/K1ABC", "PJ4/K1ABC", "", true},
        {"CQ 2E0ABC IO91", "2E0ABC", "IO91", true},
        // The sender of a standard message: the second call.
        {"VK1ABC VK4DDD QG62", "VK4DDD", "QG62", false},
        {"VK1ABC VK4DDD R QG62", "VK4DDD", "QG62", false},
        {"VK1ABC VK4DDD -12", "VK4DDD", "", false},
        {"VK1ABC VK4DDD +05", "VK4DDD", "", false},
        {"VK1ABC VK4DDD R-12", "VK4DDD", "", false},
        {"VK1ABC VK4DDD RRR", "VK4DDD", "", false},
        {"VK1ABC VK4DDD RR73", "VK4DDD", "", false},  // RR73 is no locator
        {"VK1ABC VK4DDD 73", "VK4DDD", "", false},
        {"VK1ABC VK4DDD", "VK4DDD", "", false},
        {"VK3AAA/P VK4DDD/P R QG62", "VK4DDD/P", "QG62", false},
        // Hashed calls: brackets dropped; an unresolved hash names nobody.
        {"<VK1ABC> VK4DDD/P RR73", "VK4DDD/P", "", false},
        {"VK1ABC <VK4DDD> 73", "VK4DDD", "", false},
        {"PJ4/K1ABC <W9XYZ> RRR", "W9XYZ", "", false},
        {"<PJ4/K1ABC> W9XYZ", "W9XYZ", "", false},
        {"VK1ABC <...> RR73", nullptr, "", false},
        // Contest exchanges.
        {"K1ABC W9XYZ 6A WI", "W9XYZ", "", false},
        {"W9XYZ K1ABC R 12B EMA", "K1ABC", "", false},
        {"K1ABC W9XYZ 579 WI", "W9XYZ", "", false},
        {"TU; K1ABC W9XYZ R 559 0012", "W9XYZ", "", false},
        {"PA3XYZ G4ABC/P R 590003 IO91NP", "G4ABC/P", "IO91NP", false},
        {"<PA3XYZ> <G4ABC/P> 570012 IO91NP", "G4ABC/P", "IO91NP", false},
        // A fox's compound message names the fox.
        {"K1ABC RR73; W9XYZ <KH1/KH7Z> -08", "KH1/KH7Z", "", false},
        // The decoder's marks, case and blanks.
        {"CQ VK3AAA QF22                         a1", "VK3AAA", "QF22", true},
        {"VK1ABC VK4DDD R-12  ? a3", "VK4DDD", "", false},
        {"VK1ABC VK4DDD QG62 q3*", "VK4DDD", "QG62", false},
        {"  cq vk3aaa qf22  ", "VK3AAA", "QF22", true},
        // Nobody: free text, broken forms.
        {"TNX BOB 73 GL", nullptr, "", false},
        {"VK3AAA TNX 73 GL", nullptr, "", false},
        {"VK1ABC VK4DDD HELLO", nullptr, "", false},
        {"VK1ABC VK4DDD RR73 QG62", nullptr, "", false},
        {"CQ VK3AAA RR73", nullptr, "", false},
        {"CQ VK3AAA QF22 XX", nullptr, "", false},
        {"CQ DX", nullptr, "", false},
        {"CQ FN42", nullptr, "", false},
        {"CQ", nullptr, "", false},
        {"", nullptr, "", false},
        {"FN42 VK4DDD -12", nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<HeardStation> s = StationOfMessage(c.text);
        if (!c.call) {
            EXPECT_FALSE(s) << "named " << s->call;
            continue;
        }
        ASSERT_TRUE(s);
        EXPECT_EQ(s->call, c.call);
        EXPECT_EQ(s->grid, c.grid);
        EXPECT_EQ(s->callingCq, c.cq);
    }
}

TEST(LooksLikeCallsign, CallsAndTheWordsAroundThem) {
    for (const char* call : {"K1ABC", "VK3AAA", "2E0ABC", "9A1AA", "4U1ITU", "W1AW", "VK3AAA/P",
                             "K1ABC/R", "PJ4/K1ABC", "VK9/VK3AAA/P", "G4ABC/MM", "KH7Z"})
        EXPECT_TRUE(LooksLikeCallsign(call)) << call;
    for (const char* word :
         {"",       "FN42",     "RR73",      "RRR",        "73",      "R-12",
          "-12",    "DX",       "TEST",      "NA",         "123",     "10A",
          "6A",     "CQ",       "VK3AAA//P", "/VK3AAA",    "VK3AAA/", "K1ABC/TOOLONG",
          "vk3aaa", "<VK3AAA>", "VK3AAA;",   "A/B/C/K1ABC"})
        EXPECT_FALSE(LooksLikeCallsign(word)) << word;
}

TEST(BaseCall, TheStationsOwnCallInsideAPortableOne) {
    EXPECT_EQ(BaseCall("VK3AAA/P"), "VK3AAA");
    EXPECT_EQ(BaseCall("PJ4/K1ABC"), "K1ABC");
    EXPECT_EQ(BaseCall("VK9/VK3AAA/P"), "VK3AAA");
    EXPECT_EQ(BaseCall("K1ABC"), "K1ABC");
}

}  // namespace
}  // namespace tarvex
