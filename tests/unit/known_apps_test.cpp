// Which installed entry is "the calculator": an exact category, the smallest desktop id.
#include <gtest/gtest.h>

#include "assistant/handoff.hpp"

// Gives handoff::first_calculator small lists of entries and compares the file it picks, where ""
// means none. One whole item between semicolons must be Calculator, so CalculatorLike does not
// count. Entries without a file drop out before the smallest id wins: b.desktop is chosen although
// a.desktop sorts first.
TEST(KnownApps, TheCalculatorIsTheFirstByIdWithTheExactCategory) {
    using E = std::vector<apps::Entry>;
    struct Case {
        const char* what;
        E entries;
        std::string file;
    } cases[] = {
        {"smallest id wins, in any listing order",
         {{"b-calc.desktop", "/b", "Utility;Calculator;"}, {"a-calc.desktop", "/a", "Calculator;Math;"}}, "/a"},
        {"a category named like it is not it", {{"almost.desktop", "/x", "CalculatorLike;"}}, ""},
        {"without a closing separator", {{"c.desktop", "/c", "Math;Calculator"}}, "/c"},
        {"no categories", {{"c.desktop", "/c", ""}}, ""},
        {"an entry without a file is skipped",
         {{"a.desktop", "", "Calculator;"}, {"b.desktop", "/b", "Calculator;"}}, "/b"},
        {"none installed", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(handoff::first_calculator(c.entries), c.file) << c.what;
}
