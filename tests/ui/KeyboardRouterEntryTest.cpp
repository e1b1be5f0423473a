// The keyboard router's own entry line: the text field's key set on one line.
#include "ui/panel/KeyboardRouterEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Outcome = KeyboardRouterEntry::Outcome;

// A key pushed and released; 201 carries its text.
struct EntryKey {
    uint32_t channel;
    const char* text = "";
};

// The outcome is that of the last release and not of its push. An edit happens on the push, so a
// row that ends in a character key still expects Ignored.
struct EntryRow {
    const char* name;
    bool secret;
    std::vector<EntryKey> keys;
    const char* shown;
    Outcome last; // of the last release
};

class KeyboardRouterEntryTest : public ::testing::TestWithParam<EntryRow> { };

// Each row starts with "abc" and the cursor at the end, and every key is pushed and then released.
// Only the step of the last release is kept. The line must still be open afterwards unless that
// step finished or abandoned it.
TEST_P(KeyboardRouterEntryTest, KeysEditTheLine)
{
    KeyboardRouterEntry entry;
    entry.open("__keyboard", "KEYB-", L"abc", GetParam().secret);
    KeyboardRouterEntry::Step step;
    for (const EntryKey& key : GetParam().keys) {
        entry.key(key.channel, true, key.text);
        step = entry.key(key.channel, false, key.text);
    }
    EXPECT_EQ(step.outcome, GetParam().last);
    // The expected text is plain ASCII and is widened one character at a time for the comparison.
    EXPECT_EQ(std::wstring(step.shown.begin(), step.shown.end()),
        std::wstring(GetParam().shown, GetParam().shown + std::char_traits<char>::length(GetParam().shown)));
    EXPECT_EQ(entry.isOpen(), step.outcome != Outcome::Finished && step.outcome != Outcome::Abandoned);
}

// Two rows traced. 215 goes to the start, "x" makes "xabc", 216 goes to the end and "y" makes
// "xabcy". In the row about the ends, 207 at the end and 206 at the start move nothing, and the
// backspace 208 finds no character before the cursor.
INSTANTIATE_TEST_SUITE_P(Rows, KeyboardRouterEntryTest,
    ::testing::Values(
        EntryRow { "DeleteTakesTheCharacterAtTheCursor", false, { { 215 }, { 209 } }, "bc", Outcome::Ignored },
        EntryRow { "ClearEmptiesTheLine", false, { { 210 } }, "", Outcome::Ignored },
        EntryRow {
            "LineStartAndEnd", false, { { 215 }, { 201, "x" }, { 216 }, { 201, "y" } }, "xabcy", Outcome::Ignored },
        EntryRow { "TheCursorStopsAtTheEnds", false, { { 207 }, { 215 }, { 206 }, { 208 } }, "abc", Outcome::Ignored },
        EntryRow { "ASecretLineShowsStars", true, { { 201, "d" } }, "****", Outcome::Ignored },
        EntryRow { "ALineBreakFinishesTheLine", false, { { 203 } }, "abc", Outcome::Finished },
        EntryRow { "AbortAbandonsIt", false, { { 208 }, { 211 } }, "ab", Outcome::Abandoned },
        EntryRow { "OtherKeysDoNothing", false, { { 204 }, { 230 } }, "abc", Outcome::Ignored }),
    [](const auto& info) { return std::string(info.param.name); });

// The finishing key 212 takes effect on its release, and that step carries everything the caller
// needs: the text, the field name and the popup. The line is closed by then, so a further key is
// ignored until open() is called again.
TEST(KeyboardRouterEntry, AClosedLineIgnoresKeysAndAFinishedOneStartsEmpty)
{
    KeyboardRouterEntry entry;
    EXPECT_EQ(entry.key(201, true, "a").outcome, Outcome::Ignored);
    entry.open("__keypad", "KEYP-", L"12", false);
    EXPECT_EQ(entry.key(201, true, "3").outcome, Outcome::Edited);
    entry.key(212, true, "");
    const KeyboardRouterEntry::Step done = entry.key(212, false, "");
    EXPECT_EQ(done.outcome, Outcome::Finished);
    EXPECT_EQ(done.text, L"123");
    EXPECT_EQ(done.field, "KEYP-");
    EXPECT_EQ(done.popup, "__keypad");
    EXPECT_EQ(entry.key(201, true, "4").outcome, Outcome::Ignored);
}

} // namespace
