/*
 * Holds the password rules to a table of profile numbers and texts: each row names a profile, a
 * text and the expected verdict, and the one parameterised test asks the rule set that forProfile
 * returns. Two further tests call the single predicates directly, for short texts and for bytes
 * outside ASCII. The calls pass a length beside the pointer, so the bytes counted are the ones the
 * test chose.
 */
#include "setup/password/PasswordRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RuleRow {
    const char* name;
    int profile;
    std::string text;
    bool passes;
};

// "xyxy..." of length bytes.
std::string alternating(std::size_t length)
{
    std::string text;
    // Neighbours always differ, so this filler cannot trip the no-repeat rule. After "Ab1!" 252
    // bytes of it make 256, a length that an eight-bit counter would hold as 0.
    for (std::size_t i = 0; i < length; ++i)
        text += i % 2 == 0 ? 'x' : 'y';
    return text;
}

class PasswordRuleTable : public ::testing::TestWithParam<RuleRow> { };

TEST_P(PasswordRuleTable, TheProfilesSetDecides)
{
    const RuleRow& row = GetParam();
    EXPECT_EQ(PasswordRules::forProfile(row.profile)->accepts(row.text.data(), row.text.size()), row.passes);
}

// Row names become test names through the lambda at the end, so they must be unique and made of
// letters and digits. The rows for 7 and -1 show the fallback: 7 refuses "abcdefg1", which profile
// 1 accepts.
INSTANTIATE_TEST_SUITE_P(Profiles, PasswordRuleTable,
    ::testing::Values(RuleRow { "Profile0TakesTheEmptyText", 0, "", true },
        RuleRow { "Profile0TakesOneCharacter", 0, "a", true },
        RuleRow { "Profile1SevenLowercaseAndADigit", 1, "abcdefg1", true },
        RuleRow { "Profile1EightLowercaseWithoutDigit", 1, "abcdefgh", false },
        RuleRow { "Profile1ThreeLowercaseAndADigitIsShort", 1, "abc1", false },
        RuleRow { "Profile1SevenBytesIsShort", 1, "abcdef1", false },
        RuleRow { "Profile1UppercaseIsNoLowercase", 1, "ABCDEFG1", false },
        RuleRow { "Profile2AllKinds", 2, "Abcdef1!", true },
        RuleRow { "Profile2RepeatedNeighbours", 2, "Abccef1!", false },
        RuleRow { "Profile2WithoutPunctuation", 2, "Abcdefg1", false },
        RuleRow { "Profile2WithoutUppercase", 2, "abcdef1!", false },
        RuleRow { "Profile2SevenBytesIsShort", 2, "Abcde1!", false },
        RuleRow { "Profile2ByteAbove122IsSpecial", 2, "Abcdef1{", true },
        RuleRow { "Profile2HighByteIsSpecial", 2, "Abcdef1\xE9", true },
        RuleRow { "Profile2BlankIsSpecial", 2, "Abc def1", true },
        RuleRow { "Profile2RepeatAcrossKindsCounts", 2, "Abcdef11!", false },
        RuleRow { "Profile2Text256BytesLongIsLongEnough", 2, "Ab1!" + alternating(252), true },
        RuleRow { "Profile1LongTextIsMeasuredWhole", 1, std::string(256, 'a').replace(0, 1, "1"), true },
        RuleRow { "UnknownProfileIsTheStrictest", 7, "abcdefg1", false },
        RuleRow { "NegativeProfileIsTheStrictest", -1, "Abcdef1!", true }),
    [](const ::testing::TestParamInfo<RuleRow>& row) { return std::string(row.param.name); });

TEST(PasswordRules, TheNoRepeatRulePassesShortTexts)
{
    EXPECT_TRUE(PasswordRules::hasNoRepeat("", 0));
    EXPECT_TRUE(PasswordRules::hasNoRepeat("a", 1));
    EXPECT_FALSE(PasswordRules::hasNoRepeat("aa", 2));
}

TEST(PasswordRules, LettersOutsideAsciiAreNeitherCase)
{
    // In Latin-1 these bytes are a capital and a small letter, yet both count only as special.
    const char text[] = "\xC4\xE4";
    EXPECT_FALSE(PasswordRules::hasLowercase(text, 2));
    EXPECT_FALSE(PasswordRules::hasUppercase(text, 2));
    EXPECT_TRUE(PasswordRules::hasSpecial(text, 2));
}

} // namespace
