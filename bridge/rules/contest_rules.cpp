#include "contest_rules.h"

#include "text.h"

namespace tarvex {

namespace {

using B = TScoringBasis;

constexpr ScoringRule kRules[] = {
    {B::sbRD,
     "RD",
     {" DAY", "R D"},
     false,
     [](const ScoringInputs& in) { return RulePoints{BasePointsRD(in)}; },
     3,
     ReworkKind::SameBandSamePeriod},
    {B::sbVHF,
     "VHF",
     {"VHF", ""},
     false,
     [](const ScoringInputs& in) {
         const VhfPoints vhf = BasePointsVHF(in);
         return RulePoints{vhf.points, vhf.onVhfFrequency};
     },
     2,
     ReworkKind::AnyBandWithinPeriod},
    {B::sbJM,
     "JM",
     {"JM", "MOYLE"},
     false,
     [](const ScoringInputs& in) { return RulePoints{BasePointsJM(in)}; },
     2,
     ReworkKind::SameBandSamePeriod},
    {B::sbAnzacDay,
     "Anzac Day",
     {"ANZAC", ""},
     true,
     [](const ScoringInputs& in) { return RulePoints{BasePointsAnzac(in)}; },
     24,
     ReworkKind::SameBandWithinPeriod},
    {B::sbNone, "None", {"", ""}, false, nullptr, 0, ReworkKind::None},
};

bool NameFits(const ScoringRule& rule, const std::string& upperName) {
    for (std::string_view key : rule.nameKeys)
        if (!key.empty() && contest::Contains(upperName, key)) return true;
    return false;
}

}  // namespace

std::span<const ScoringRule> ScoringRules() {
    return kRules;
}

const ScoringRule& RuleOf(TScoringBasis basis) {
    for (const ScoringRule& rule : kRules)
        if (rule.basis == basis) return rule;
    return RuleOf(B::sbNone);
}

const ScoringRule& RuleAtItem(int item) {
    if (item < 0 || item >= static_cast<int>(std::size(kRules))) return RuleOf(B::sbNone);
    return kRules[item];
}

int ItemOf(TScoringBasis basis) {
    for (std::size_t i = 0; i < std::size(kRules); ++i)
        if (kRules[i].basis == basis) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> ScoringRuleLabels() {
    std::vector<std::string> labels;
    for (const ScoringRule& rule : kRules) labels.emplace_back(rule.label);
    return labels;
}

TScoringBasis ScoringBasisFromName(std::string_view contestName, TScoringBasis selected) {
    const std::string upperName = contest::UpperCase(contestName);
    std::vector<TScoringBasis> fits;
    for (const ScoringRule& rule : kRules) {
        if (!NameFits(rule, upperName)) continue;
        if (rule.keysChooseAlone) {
            fits = {rule.basis};
            break;
        }
        fits.push_back(rule.basis);
    }
    if (fits.empty()) return B::sbNone;
    for (TScoringBasis basis : fits)
        if (basis != selected) return basis;
    return fits.front();
}

int ReworkHoursOf(TScoringBasis basis) {
    return RuleOf(basis).reworkHours;
}

}  // namespace tarvex
