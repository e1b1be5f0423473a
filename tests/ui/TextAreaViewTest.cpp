// Free-text fields: the model's tokens and commands, typing through the
// editing channels and keyboard keys, what the master receives on submit and
// abort, the focus with its caret blink and channel, and the key repeat on a
// driven clock.
#include "TextAreaTestSupport.h"

#include "graphics/GfBuffer.h"
#include "graphics/GfPainter.h"
#include "support/LineCollector.h"

#include <thread>

using namespace textareatest;

namespace {

// An empty subclass gives these tests a suite name of their own while setup and helpers stay in
// TextAreaTest.
class TextAreaFree : public TextAreaTest { };

TEST_F(TextAreaFree, DigitsTypedAndSubmittedGoOutBehindKEYB)
{
    TextArea* area = field();
    show();
    type(area, "1234");
    EXPECT_EQ(shown(area), "1234");
    EXPECT_TRUE(sent().empty()) << "nothing while typing";
    viewOf(area).submit();
    // sent() hands over what has collected since the last call, so the check after the abort sees
    // KEYB-ABORT alone and not KEYB-1234 again.
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-1234" });
    EXPECT_EQ(shown(area), "") << "a free-text field is empty after a submit";
    // The field holds text when the abort comes, which shows that an abort sends the fixed word
    // and not the 99.
    type(area, "99");
    viewOf(area).abort();
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-ABORT" });
}

TEST_F(TextAreaFree, TheNameGetsItsHyphen)
{
    // The hyphen is added only where it is lacking: "abc" becomes "abc-", while "zone-" keeps its
    // single one.
    TextArea* named = field({ { Model::Name, "abc" } });
    TextArea* hyphen = field({ { Model::Name, "zone-" } });
    show();
    EXPECT_EQ(std::string(named->getName()), "abc-");
    EXPECT_EQ(std::string(hyphen->getName()), "zone-");
    type(named, "x");
    command(named, TextArea::Submit);
    EXPECT_EQ(sent(), std::vector<std::string> { "abc-x" });
}

// One token with its text, and what each getter must answer afterwards. The columns a token has
// nothing to do with hold the values of a plain field, so a row also fails if its token changes
// something else.
struct TokenRow {
    const char* name;
    int token;
    const char* text;
    bool singleLine;
    uint32_t passwordChar;
    uint16_t maxLength;
    bool masked;
};

class TextAreaTokens : public TextAreaTest, public ::testing::WithParamInterface<TokenRow> { };

TEST_P(TextAreaTokens, SetTheField)
{
    const TokenRow& row = GetParam();
    TextArea* area = field({ { row.token, row.text } });
    EXPECT_EQ(area->isSingleLine(), row.singleLine);
    EXPECT_EQ(area->getPasswordChar(), row.passwordChar);
    EXPECT_EQ(area->getMaxLength(), row.maxLength);
    EXPECT_EQ(area->hasInputMask(), row.masked);
    // Checked for every row, the one that asks for "channel" included: the token is accepted but
    // does not move the feedback away from Focus.
    EXPECT_EQ(area->getFeedbackType(), Button::Focus);
}

// The lambda at the end turns the name column into the test's suffix, so a new row needs a unique
// name of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Tokens, TextAreaTokens,
    ::testing::Values(TokenRow { "MultipleClearsSingleLine", TextArea::DisplayType, "multiple", false, 0, 0, false },
        TokenRow { "OtherCaseStaysSingleLine", TextArea::DisplayType, "Multiple", true, 0, 0, false },
        TokenRow { "TrailingBlankStaysSingleLine", TextArea::DisplayType, "multiple ", true, 0, 0, false },
        TokenRow { "PasswordCharIsTheFirstCharacter", TextArea::PasswordChar, "*#", true, '*', 0, false },
        TokenRow { "EmptyPasswordCharMasksNothing", TextArea::PasswordChar, "", true, 0, 0, false },
        TokenRow { "MaxLength", TextArea::MaxLength, "12", true, 0, 12, false },
        TokenRow { "InputMask", TextArea::InputMaskText, "000", true, 0, 0, true },
        TokenRow { "EmptyInputMaskIsFreeText", TextArea::InputMaskText, "", true, 0, 0, false },
        TokenRow { "FeedbackIsAlwaysFocus", Button::FeedbackType, "channel", true, 0, 0, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextAreaFree, CommandsSetLengthAndMaskAndAnEmptyMaskRemovesIt)
{
    TextArea* area = field();
    show();
    command(area, TextArea::SetMaxLength, 3);
    // With a maximum of 3 the first three characters stay and the 4 and 5 are dropped; later input
    // does not push out earlier text.
    type(area, "12345");
    EXPECT_EQ(shown(area), "123");
    // The new mask starts from empty positions: the "123" typed before is gone and each 0 shows as
    // an underscore.
    command(area, TextArea::SetInputMask, 0, "00");
    EXPECT_TRUE(area->hasInputMask());
    EXPECT_EQ(shown(area), "__");
    command(area, TextArea::SetInputMask, 0, "");
    EXPECT_FALSE(area->hasInputMask());
}

TEST_F(TextAreaFree, EditingChannelsMoveAndDelete)
{
    TextArea* area = field({ { TextArea::DisplayType, "multiple" } });
    show();
    type(area, "abc");
    key(area, TextAreaView::Enter);
    type(area, "de");
    // shown() joins the lines of the field with a bar, so this is "abc" above "de".
    EXPECT_EQ(shown(area), "abc|de");
    // The cursor stands at column 2 behind "de" and keeps that column on the way up, which puts it
    // between b and c. Backspace therefore takes the b.
    key(area, TextAreaView::Up);
    key(area, TextAreaView::Backspace);
    EXPECT_EQ(shown(area), "ac|de");
    // From column 0 Delete takes the a in front of the cursor, and Blank then inserts a space
    // there: "ac" becomes "c" and then " c".
    key(area, TextAreaView::Home);
    key(area, TextAreaView::Delete);
    key(area, TextAreaView::Blank);
    EXPECT_EQ(shown(area), " c|de");
    // End goes to column 2 of " c" and Down to column 2 of "de", which is the end of the text.
    // Right has nowhere to go from there, so the f still lands behind the e.
    key(area, TextAreaView::End);
    key(area, TextAreaView::Down);
    key(area, TextAreaView::Right);
    type(area, "f");
    EXPECT_EQ(shown(area), " c|def");
    key(area, TextAreaView::Clear);
    EXPECT_EQ(shown(area), "");
    key(area, 999);
    EXPECT_EQ(shown(area), "") << "an unknown channel changes nothing";
}

TEST_F(TextAreaFree, EnterSubmitsASingleLineAndIsDroppedAtTheMaximum)
{
    TextArea* single = field();
    TextArea* multiple = field({ { TextArea::DisplayType, "multiple" }, { TextArea::MaxLength, "2" } }, 10, 50);
    show();
    type(single, "ok");
    key(single, TextAreaView::Enter);
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-ok" });
    type(multiple, "ab");
    // The line break counts as a character: "ab" already fills the maximum of 2, so Enter adds no
    // line. It does not submit either, as this field has several lines.
    key(multiple, TextAreaView::Enter);
    EXPECT_EQ(shown(multiple), "ab");
    EXPECT_TRUE(sent().empty());
}

TEST_F(TextAreaFree, KeyboardKeysMapByCharacterThenByCode)
{
    TextArea* single = field();
    TextArea* multiple = field({ { TextArea::DisplayType, "multiple" } }, 10, 50);
    show();
    // Plays one stroke of a key. Both calls get the same event; the second argument, 1 and then 0,
    // tells the press from the release. An ascii of 255 stands for a key without a character, so
    // that the key code decides.
    const auto press = [](TextArea* area, uint32_t code, uint8_t ascii) {
        KeyboardEvent down(Event::KeyDown, static_cast<int32_t>(code), ascii, 0);
        viewOf(area).userInputKey(down, 1);
        viewOf(area).userInputKey(down, 0);
    };
    press(single, 30, 'a');
    // Code 57 types a blank, giving "a b" after the next key. Left then steps in front of the b
    // and backspace removes the blank, which is why "ab" is left.
    press(single, 57, 255);
    press(single, 48, 'b');
    press(single, 105, 255); // left
    press(single, 14, 255); // backspace
    EXPECT_EQ(shown(single), "ab");
    press(single, 103, 255); // up: dropped in a single-line field
    EXPECT_EQ(viewOf(single).editRect().getLine(), 0);
    // Home is needed first: the cursor stands behind the a, and Delete there would take the b
    // instead.
    press(single, 102, 255); // home
    press(single, 111, 255); // delete
    EXPECT_EQ(shown(single), "b");
    press(multiple, 30, 'x');
    press(multiple, 28, 255); // enter
    press(multiple, 30, 'y');
    // From behind the y, column 1, the cursor goes up to column 1 behind the x, so the z makes
    // "xz".
    press(multiple, 103, 255); // up
    press(multiple, 30, 'z');
    EXPECT_EQ(shown(multiple), "xz|y");
    // Enter may also come with its character 13 instead of 255; in a single-line field it submits
    // what is left, the b.
    press(single, 28, 13);
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-b" });
}

TEST_F(TextAreaFree, ADisabledOrHiddenFieldIgnoresInput)
{
    TextArea* area = field();
    show();
    area->setEnabled(false);
    type(area, "a");
    EXPECT_EQ(shown(area), "");
    // Enabled again before it is hidden, so that the second half tests the visibility alone.
    area->setEnabled(true);
    area->setVisible(false);
    type(area, "a");
    EXPECT_EQ(shown(area), "");
}

TEST_F(TextAreaFree, TheMastersTextReplacesTheContent)
{
    TextArea* area = field();
    show();
    type(area, "typed");
    setText(area, "from master");
    EXPECT_EQ(shown(area), "from master");
    // "from master" has 11 characters, so column 11 is just behind the last one; the position in
    // the old text does not survive.
    EXPECT_EQ(viewOf(area).editRect().getColumn(), 11) << "the cursor at the end";
}

TEST_F(TextAreaFree, FocusShowsState1BlinksTheCaretAndSwitchesTheChannelOn)
{
    ChannelPushes pushes;
    TextArea* area = field({ { Model::ChannelPort, "1" }, { Model::ChannelCode, "33" } });
    TextArea* other = field({}, 10, 50);
    show();
    // The other field takes the focus first, so that area starts in state 0. The pushes up to here
    // are then thrown away, and the list checked below begins with the command.
    focus(other);
    ASSERT_EQ(area->getCurrentStateIndex(), 0);
    pushes.taken();
    command(area, TextArea::SetFocus, 1);
    EXPECT_EQ(area->getCurrentStateIndex(), 1);
    EXPECT_TRUE(viewOf(area).isCursorOn());
    advance(500);
    EXPECT_FALSE(viewOf(area).isCursorOn()) << "the caret blinks with a 500 ms phase";
    advance(500);
    EXPECT_TRUE(viewOf(area).isCursorOn());
    focus(other);
    EXPECT_EQ(area->getCurrentStateIndex(), 0);
    EXPECT_EQ(other->getCurrentStateIndex(), 1);
    // Losing the focus puts the caret out at once, although it was in its visible phase and the
    // clock has not moved.
    EXPECT_FALSE(viewOf(area).isCursorOn());
    command(area, TextArea::SetFocus, 1);
    // On at every gain of the focus, never off.
    EXPECT_EQ(pushes.taken(), (std::vector<std::string> { "1:33=1", "1:33=1" }));
    // The focus is back on area at this point, so the command goes to a field that does not hold
    // it.
    command(other, TextArea::SetFocus, 0);
    EXPECT_EQ(area->getCurrentStateIndex(), 1) << "^BSF 0 on a field without the focus changes nothing";
    command(area, TextArea::SetFocus, 0);
    EXPECT_EQ(area->getCurrentStateIndex(), 0);
}

TEST_F(TextAreaFree, AScrollEventReachesAFreeTextFieldAndDoesNothing)
{
    TextArea* area = field();
    show();
    type(area, "a");
    ScrollEvent up(Event::ScrollStart, ScrollEvent::Up);
    // The field accepts the scroll, so the unchanged text comes from the handling and not from a
    // refusal.
    EXPECT_TRUE(area->acceptsScroll());
    area->handleScroll(&up);
    EXPECT_EQ(shown(area), "a");
}

TEST_F(TextAreaFree, HeldKeyRepeatsAfter750Then200Then100Then25Ms)
{
    TextArea* area = field();
    show();
    TextAreaView& view = viewOf(area);
    // Pressed without a release, so the key counts as held while the clock is driven.
    view.userInput(TextAreaView::Character, 1, GfString("x"));
    std::vector<uint64_t> fired;
    advance(4000, 5, &fired, 2, &view);
    // The loop below reads 25 entries without a check, so a short list has to end the test here.
    ASSERT_GE(fired.size(), 30u);
    std::vector<uint64_t> gaps;
    // Starting at 0 makes the first gap the wait from the press to the first repeat.
    uint64_t last = 0;
    for (std::size_t i = 0; i < 25; ++i) {
        gaps.push_back(fired[i] - last);
        last = fired[i];
    }
    // 1 + 4 + 15 + 5 = 25 gaps: the first repeat after 750 ms, four at 200, fifteen at 100, and
    // from then on 25 ms apart.
    std::vector<uint64_t> expected { 750 };
    expected.insert(expected.end(), 4, 200);
    expected.insert(expected.end(), 15, 100);
    expected.insert(expected.end(), 5, 25);
    EXPECT_EQ(gaps, expected);
    const std::size_t typed = view.editRect().getText().size();
    view.userInput(TextAreaView::Character, 0, GfString("x"));
    // At 25 ms a key still held would add some 40 characters in this second.
    advance(1000);
    EXPECT_EQ(view.editRect().getText().size(), typed) << "the release stops the repeat at once";
}

TEST_F(TextAreaFree, APasswordFieldShowsItsCharacterAndSendsTheText)
{
    TextArea* area = field({ { TextArea::PasswordChar, "*" } });
    show();
    type(area, "s3cret");
    // Only the display is masked, one star for each of the six characters; the submit below reads
    // the text itself.
    EXPECT_EQ(narrow(viewOf(area).editRect().getDisplay()), "******");
    viewOf(area).submit();
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-s3cret" });
}

// The debug trace names what was typed, except in a password field.
TEST_F(TextAreaFree, TheTraceNamesTheTypedTextButNotAPasswordFields)
{
    TextArea* plain = field({});
    TextArea* secret = field({ { TextArea::PasswordChar, "*" } }, 10, 50);
    show();
    struct Row {
        TextArea* area;
        const char* input;
        const char* key;
    } const rows[] = {
        { plain, "TextAreaView::userInput state=1 channel=201 text=x", "TextAreaView::handleKey Channel=201 Text=x" },
        { secret, "TextAreaView::userInput state=1 channel=201 text=", "TextAreaView::handleKey Channel=201 Text=" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        // A fresh collector for each row, made before the typing, keeps the lines of the plain
        // field out of the check of the password field.
        LineCollector lines;
        type(row.area, "x");
        // Compares the end of a line, without its line break, and not just any part of it. The
        // password row ends in "text=", which a search inside the line would also find in
        // "text=x".
        const auto ends = [&](const char* text) {
            const std::string tail(text);
            for (std::string line : lines.with(text)) {
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                    line.pop_back();
                if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(ends(row.input));
        EXPECT_TRUE(ends(row.key));
    }
}

TEST_F(TextAreaFree, ThePageSubmitsAndAbortsEveryField)
{
    TextArea* first = field({ { Model::Name, "one" } });
    TextArea* second = field({ { Model::Name, "two" } }, 10, 50);
    show();
    type(first, "a");
    type(second, "b");
    focus(first);
    // The channel goes to the focus, yet both fields answer. The press and release together must
    // give one submit for each field, in page order.
    subject.sendToFocus(PageView::c_submitChannel, 1, GfString());
    subject.sendToFocus(PageView::c_submitChannel, 0, GfString());
    EXPECT_EQ(sent(), (std::vector<std::string> { "one-a", "two-b" }));
    subject.sendToFocus(TextAreaView::Character, 1, GfString("k"));
    subject.sendToFocus(TextAreaView::Character, 0, GfString("k"));
    // The submit has emptied both fields, so the k stands alone here.
    EXPECT_EQ(shown(first), "k") << "keys reach the focused field";
    EXPECT_EQ(shown(second), "");
}

// Typing on the event loop, "^BSM" on the command parser and the drawing
// thread at once: every character typed is either sent or still shown.
TEST_F(TextAreaFree, TypingSubmittingAndDrawingAtOnceLoseNoCharacter)
{
    TextArea* area = field();
    show();
    constexpr int c_typed = 2000;
    std::atomic<bool> typing { true };
    std::thread submitter([&] {
        while (typing.load()) {
            command(area, TextArea::Submit);
            std::this_thread::yield();
        }
    });
    // The drawer paints into a buffer of its own, so the field is what the threads share.
    std::thread drawer([&] {
        GfBuffer buffer(240, 60);
        GfPainter painter(&buffer);
        painter.setClip({ 0, 0, 239, 59 });
        while (typing.load())
            viewOf(area).draw(painter);
    });
    for (int i = 0; i < c_typed; ++i)
        key(area, TextAreaView::Character, "a");
    // Both threads must have ended before the count. A submit between reading the field and
    // reading the sent texts would move characters from one to the other and count them twice.
    typing.store(false);
    submitter.join();
    drawer.join();
    std::size_t total = shown(area).size();
    for (const std::string& text : sent()) {
        // Checked before the 5 characters of the prefix are taken off, as the unsigned subtraction
        // would wrap on a shorter text.
        ASSERT_EQ(text.rfind("KEYB-", 0), 0u) << text;
        total += text.size() - 5;
    }
    EXPECT_EQ(total, static_cast<std::size_t>(c_typed));
}

} // namespace
