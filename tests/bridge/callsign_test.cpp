#include "callsign.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvex {
namespace {

// Calls as they are worked: portable and prefixed forms, special event
// calls, the shortest and the longest taken.
TEST(CallSignFault, RealCallsAreCalls) {
    for (const char* call :
         {"VK3AB", "vk3ab", "VK2/G4XYZ/P", "3D2AG/P", "KH6/K1ABC", "VK100WIA", "4U1UN", "2E0ABC",
          "K1A", "F/G4XYZ", "G4XYZ/QRP", "ZL1ABC/MM", "VK2XY/1", "A12345678901234567BC"}) {
        EXPECT_EQ(CallSignFault(call), "") << call;
        EXPECT_TRUE(IsCallSign(call)) << call;
    }
}

// Anything else, with the reason that names what is wrong.
TEST(CallSignFault, WhatIsNoCallIsRefusedWithItsReason) {
    const std::string only = " (a callsign holds letters, digits and \"/\" only)";
    struct Case {
        std::string text, reason;
    } cases[] = {
        {"VK4,COMMA", "is not a callsign: it holds \",\"" + only},
        {"VK4 BLANK", "is not a callsign: it holds a blank" + only},
        {"X'); DROP TABLE contLog;--", "is not a callsign: it holds \"'\"" + only},
        {std::string(99, '?'), "is not a callsign: it holds \"?\"" + only},
        {"VK3\tAB", "is not a callsign: it holds a control character" + only},
        {"VK3\xc3\x84"
         "B",
         "is not a callsign: it holds a character that is not ASCII" + only},
        {"VK3-AB", "is not a callsign: it holds \"-\"" + only},
        {"<...>", "is not a callsign: it holds \"<\"" + only},
        {"VK4//P", "is not a callsign: it has an empty part before or after a \"/\""},
        {"/", "is not a callsign: it is shorter than 3 characters"},
        {"/VK4AB", "is not a callsign: it has an empty part before or after a \"/\""},
        {"VK4AB/", "is not a callsign: it has an empty part before or after a \"/\""},
        {"VK", "is not a callsign: it is shorter than 3 characters"},
        {"", "is not a callsign: it is shorter than 3 characters"},
        {"A12345678901234567BCD", "is not a callsign: it is longer than 20 characters"},
        {"VK/G4XYZ/P/QRP", "is not a callsign: it has more than 2 \"/\""},
        {"TEST", "is not a callsign: its main part 'TEST' needs a letter and a digit"},
        {"12345", "is not a callsign: its main part '12345' needs a letter and a digit"},
        {"VK2/ABCDEF", "is not a callsign: its main part 'ABCDEF' needs a letter and a digit"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallSignFault(c.text), c.reason) << c.text;
        EXPECT_FALSE(IsCallSign(c.text)) << c.text;
    }
}

}  // namespace
}  // namespace tarvex
