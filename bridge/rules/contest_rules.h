// The contest rules the bridge can score by, one row each: the window's
// radio item, the contest-name keys that choose it, its points and its
// re-work rule. A new rule is a new row here and its scoring routine.
// Works with: scoring.h (the points of each rule), rework.h (the re-work
// kinds) and the window (bridge_form.h), which shows the labels.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qso_record.h"
#include "rework.h"
#include "scoring.h"

namespace tarvex {

// What a rule makes of one contact.
struct RulePoints {
    int points = 0;
    // False for a contact the rule does not score at all: it takes no
    // re-work check and leaves the running total as it was.
    bool counts = true;
};

struct ScoringRule {
    TScoringBasis basis;
    std::string_view label;  // the radio item
    // Upper-case parts of a contest name that choose this rule; empty keys
    // are unused.
    std::array<std::string_view, 2> nameKeys;
    // A name holding one of the keys chooses this rule and no other.
    bool keysChooseAlone;
    RulePoints (*score)(const ScoringInputs&);  // nothing: no scoring at all
    int reworkHours;                            // 0 without a re-work rule
    ReworkKind rework;
};

// Every rule, in the order of the window's radio items.
std::span<const ScoringRule> ScoringRules();

// The row of a basis.
const ScoringRule& RuleOf(TScoringBasis basis);

// The rule of a radio item; the no-scoring rule for an index outside the
// items (no item selected).
const ScoringRule& RuleAtItem(int item);
int ItemOf(TScoringBasis basis);

// The radio items' captions, in item order.
std::vector<std::string> ScoringRuleLabels();

// The basis a contest name chooses when `selected` is the basis of the item
// selected now. The name (any case) may fit several rules, in table order;
// the first of them that is not the selected one wins, so that typing a name
// moves the selection on. When the selected rule is the only fit, it stays.
// A name that fits no rule gives sbNone.
TScoringBasis ScoringBasisFromName(std::string_view contestName, TScoringBasis selected);

// The re-work period of a rule in hours; 0 for sbNone, which runs no rule.
int ReworkHoursOf(TScoringBasis basis);

}  // namespace tarvex
