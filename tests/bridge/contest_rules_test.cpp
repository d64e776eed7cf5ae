// The table of contest rules: one row per basis, the name rule, and what
// each row holds.
#include "contest_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvex {
namespace {

using B = TScoringBasis;

TEST(ScoringRules, OneRowPerBasisInRadioItemOrder) {
    EXPECT_EQ(ScoringRuleLabels(),
              (std::vector<std::string>{"RD", "VHF", "JM", "Anzac Day", "None"}));
    std::set<B> seen;
    for (int i = 0; i < static_cast<int>(ScoringRules().size()); ++i) {
        const ScoringRule& rule = RuleAtItem(i);
        EXPECT_TRUE(seen.insert(rule.basis).second) << rule.label << " listed twice";
        EXPECT_EQ(ItemOf(rule.basis), i) << rule.label;
        EXPECT_EQ(&RuleOf(rule.basis), &rule) << rule.label;
        // A rule that scores has a re-work period, and only such a rule.
        EXPECT_EQ(rule.score != nullptr, rule.reworkHours > 0) << rule.label;
        EXPECT_EQ(rule.score != nullptr, rule.rework != ReworkKind::None) << rule.label;
    }
    EXPECT_EQ(RuleAtItem(-1).basis, B::sbNone);  // no item selected
    EXPECT_EQ(RuleAtItem(static_cast<int>(ScoringRules().size())).basis, B::sbNone);
}

TEST(ScoringRules, ReworkPeriodAndKindOfEachRule) {
    const struct {
        B basis;
        int hours;
        ReworkKind kind;
    } cases[] = {
        {B::sbRD, 3, ReworkKind::SameBandSamePeriod},
        {B::sbVHF, 2, ReworkKind::AnyBandWithinPeriod},
        {B::sbJM, 2, ReworkKind::SameBandSamePeriod},
        {B::sbAnzacDay, 24, ReworkKind::SameBandWithinPeriod},
        {B::sbNone, 0, ReworkKind::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReworkHoursOf(c.basis), c.hours) << static_cast<int>(c.basis);
        EXPECT_EQ(RuleOf(c.basis).rework, c.kind) << static_cast<int>(c.basis);
    }
}

// The rules' points come from their own routines: a row wired to another
// rule's routine would score a 20 m contact differently.
TEST(ScoringRules, EachRowScoresByItsOwnRule) {
    ScoringInputs in;
    in.iBand = "14";
    in.Freq = "14074";
    in.Mode = "CW";
    in.callSign = in.homeSign = "VK3ABC";
    in.MyCall = "VK2XY";
    in.MyGrid = "QF56";
    EXPECT_EQ(RuleOf(B::sbRD).score(in).points, BasePointsRD(in));
    EXPECT_EQ(RuleOf(B::sbJM).score(in).points, BasePointsJM(in));
    EXPECT_EQ(RuleOf(B::sbAnzacDay).score(in).points, BasePointsAnzac(in));
    EXPECT_EQ(RuleOf(B::sbJM).score(in).points, 4);        // CW
    EXPECT_EQ(RuleOf(B::sbAnzacDay).score(in).points, 1);  // 14 MHz
    // Off the VHF frequencies the VHF rule does not count the contact at all.
    EXPECT_FALSE(RuleOf(B::sbVHF).score(in).counts);
    in.iBand = "144";
    in.Freq = "144174";
    in.Heading = "120/45";
    EXPECT_TRUE(RuleOf(B::sbVHF).score(in).counts);
    EXPECT_EQ(RuleOf(B::sbVHF).score(in).points, BasePointsVHF(in).points);
    EXPECT_EQ(RuleOf(B::sbNone).score, nullptr);
}

TEST(ScoringBasisFromName, KeysOfTheNameAndTheSelectedItem) {
    const struct {
        const char* name;
        B selected;
        B chosen;
    } cases[] = {
        {"Remembrance Day", B::sbNone, B::sbRD},
        {"R D Contest", B::sbNone, B::sbRD},
        {"Spring VHF-UHF Field Day", B::sbNone, B::sbRD},  // " DAY" and "VHF": RD first
        {"Spring VHF-UHF Field Day", B::sbRD, B::sbVHF},   // RD selected: on to VHF
        {"Winter VHF Sprint", B::sbVHF, B::sbVHF},         // the only fit stays
        {"John Moyle Field Day", B::sbNone, B::sbRD},
        {"John Moyle Field Day", B::sbRD, B::sbJM},
        {"jm memorial", B::sbRD, B::sbJM},        // any case
        {"Anzac Day", B::sbNone, B::sbAnzacDay},  // ANZAC alone, though " DAY" fits RD
        {"anzac day", B::sbAnzacDay, B::sbAnzacDay},
        {"Summer Sprint", B::sbJM, B::sbNone},
        {"", B::sbRD, B::sbNone},
        {"Today", B::sbNone, B::sbNone},  // "DAY" without the blank before it
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScoringBasisFromName(c.name, c.selected), c.chosen)
            << c.name << " with " << static_cast<int>(c.selected) << " selected";
}

}  // namespace
}  // namespace tarvex
