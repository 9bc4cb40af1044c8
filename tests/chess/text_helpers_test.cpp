/*
 * Checks the text helpers by calling each with literal input and comparing exact results. Searches
 * and comparisons run through case tables, ownership is checked by changing the source after the
 * copy, and the date helper is compared with the system clock.
 */
#include "chess/text_helpers.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace pavlor {
namespace {

TEST(FindTextTest, FindsFirstOccurrence) {
    struct Case {
        const char* text;
        const char* pattern;
        int exact, noCase;  // offsets, -1 for none
    } cases[] = {
        {"Game from ICS", "from", 5, 5},
        {"abcabc", "bc", 1, 1},
        {"Normal", "normal", -1, 0},
        {"abc", "", 0, 0},
        {"", "a", -1, -1},
        {"ab", "abc", -1, -1},
        {"xWILD/22", "wild", -1, 1},
        {"aaab", "aab", 1, 1},
    };
    for (const Case& c : cases) {
        // Pointers become offsets so that one number covers both outcomes: "wild" in "xWILD/22"
        // gives -1 for the exact search and 1 without case.
        const char* exact = FindText(c.text, c.pattern);
        const char* noCase = FindTextNoCase(c.text, c.pattern);
        EXPECT_EQ(exact ? exact - c.text : -1, c.exact) << c.text << " / " << c.pattern;
        EXPECT_EQ(noCase ? noCase - c.text : -1, c.noCase) << c.text << " / " << c.pattern;
    }
    EXPECT_EQ(FindText(nullptr, "a"), nullptr);
    EXPECT_EQ(FindTextNoCase("a", nullptr), nullptr);
}

// Bytes compare as signed values after lower-casing. So "a" (97) ranks above "\xe9" (-23), and "Z"
// ranks above "[" because 'z' is 122 against 91, though 'Z' itself is 90.
TEST(CompareNoCaseTest, OrdersByLowerCasedSignedBytes) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"abc", "ABC", 0}, {"abc", "ABD", -1}, {"b", "A", 1},    {"ab", "abc", -1},
        {"abc", "ab", 1},  {"", "", 0},        {"a", "\xe9", 1}, {"Z", "[", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareNoCase(c.a, c.b), c.result) << c.a << "/" << c.b;
}

TEST(CaseChange, OnlyLettersChange) {
    EXPECT_EQ(UpperCaseChar('q'), 'Q');
    EXPECT_EQ(UpperCaseChar('Q'), 'Q');
    EXPECT_EQ(LowerCaseChar('N'), 'n');
    // '@', '[', '`' and '{' sit directly outside the two letter ranges, so an off-by-one bound
    // would fail here.
    for (char c : {'1', '@', '[', '`', '{', ' ', '\xe9', '\0'}) {
        EXPECT_EQ(UpperCaseChar(c), c);
        EXPECT_EQ(LowerCaseChar(c), c);
    }
}

TEST(OwnedText, CopiesAndReplaces) {
    EXPECT_FALSE(CopyToNewText(nullptr));
    char source[] = "Event";
    auto copy = CopyToNewText(source);
    source[0] = 'X';
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, "Event");

    std::optional<std::string> owned = std::string("old");
    ReplaceOwnedText("new", owned);
    EXPECT_EQ(owned, "new");
    ReplaceOwnedText(nullptr, owned);
    EXPECT_FALSE(owned);

    std::string plain = "old";
    ReplaceOwnedText("", plain);
    EXPECT_EQ(plain, "");
}

TEST(PgnDate, IsTodayInPgnForm) {
    auto today = [] {
        std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char text[16];
        std::strftime(text, sizeof text, "%Y.%m.%d", &t);
        return std::string(text);
    };
    // Sampled before and again after the call, so midnight passing in between does not fail the
    // test.
    const std::string before = today();
    const std::string date = PgnDateToday();
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}\.\d{2}\.\d{2})"))) << date;
    EXPECT_TRUE(date == before || date == today()) << date;
}

}  // namespace
}  // namespace pavlor
