// Text areas and the keyboard router: the popups' keys reach a focused field
// through the router, the hardware keypad's keys reach it undecoded, and a
// keyboard opened for the master's entry takes the focus from the field.
#include "TextAreaTestSupport.h"

#include "command/AddressCommandReceiver.h"
#include "command/CommandParser.h"
#include "event/AddressDispatcher.h"
#include "ui/panel/KeyboardRouter.h"

using namespace textareatest;

namespace {

// Checks which receiver a key press ends up at when a text field, a keyboard popup and the
// master's own entry compete for it. Presses go out through the channel dispatcher on port 0
// instead of straight to the field's view, so the panel's keyboard router stands between key and
// field. Results are read at both ends: the field's displayed text and the strings the master
// gets. Because sent() empties the master's list, each check sees only what came after the
// previous one.
class TextAreaKeyboard : public TextAreaTest {
protected:
    void SetUp() override
    {
        TextAreaTest::SetUp();
        subject.views().setCommandParser(&parser);
        addPopup("__keyboard");
    }
    // A key button of the popups: port 0, pushed and released.
    void push(uint16_t channel, const char* text)
    {
        // The dispatcher gets a bare pointer to the button, so the vector keeps it alive until the
        // fixture goes. The channel number does not tell which character is meant; that is the
        // button's text, set on every state so the current one does not matter.
        keys.push_back(makeButton(nullptr, 0, 0, 10, 10, 10));
        Button* key = keys.back().get();
        for (int i = 0; i < key->getStateCount(); ++i)
            key->getState(i)->setText(wide(text));
        ChannelDispatcher::getInstance()->sendChannel(0, channel, 1, key);
        ChannelDispatcher::getInstance()->sendChannel(0, channel, 0, key);
    }

    AddressCommandReceiver addresses { AddressDispatcher::getInstance() };
    CommandParser parser { &addresses, false };
    std::vector<std::unique_ptr<Button>> keys;
};

TEST_F(TextAreaKeyboard, ThePopupsKeysTypeIntoTheFocusedField)
{
    TextArea* area = field();
    show();
    focus(area);
    KeyboardRouter& router = subject.keyboard().router();
    (void)router;
    push(201, "o");
    push(201, "k");
    EXPECT_EQ(shown(area), "ok");
    push(208, "Del");
    EXPECT_EQ(shown(area), "o");
    push(212, "Done");
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-o" });
}

TEST_F(TextAreaKeyboard, DoneAndCancelCloseTheKeyboardOverAField)
{
    TextArea* area = field();
    show();
    focus(area);
    Popup* keyboard = subject.pageStore().getPopup(GfString("__keyboard"));
    // Done (212) comes first and sends the "a"; cancel (211) then gives up the second "a", so the
    // master gets "KEYB-ABORT" instead of the text.
    for (uint16_t key : { 212, 211 }) {
        subject.attachPopup(GfString("__keyboard"), GfString(), true);
        ASSERT_TRUE(shownPage->hasPopup(keyboard));
        push(201, "a");
        push(key, "");
        EXPECT_FALSE(shownPage->hasPopup(keyboard)) << key;
        EXPECT_EQ(area->getCurrentStateIndex(), 1) << "the field keeps the focus";
    }
    EXPECT_EQ(sent(), (std::vector<std::string> { "KEYB-a", "KEYB-ABORT" }));
}

TEST_F(TextAreaKeyboard, KeypadKeysReachAFocusedFieldUndecoded)
{
    TextArea* area = field({ { TextArea::InputMaskText, "aa" } });
    KeyboardRouter& router = subject.keyboard().router();
    router.setKeypadQuery([] { return true; });
    show();
    focus(area);
    ASSERT_TRUE(router.hasKeypadFocus());
    // No time passes between the two presses, so they cycle one position, from "2" to "a". Keys
    // decoded as separate characters would fill both positions.
    push(952, "");
    push(952, "");
    EXPECT_EQ(shown(area), "a_") << "the field's own multi-tap";
}

TEST_F(TextAreaKeyboard, AKeyboardOpenedForTheMasterTakesTheFocusFromAField)
{
    TextArea* area = field();
    show();
    focus(area);
    ASSERT_EQ(area->getCurrentStateIndex(), 1);
    subject.keyboard().router().showKeyboard(GfString("__keyboard"), "", "", nullptr, nullptr, nullptr);
    // The parser's queue has to run before the focus is checked.
    parser.drain();
    EXPECT_EQ(area->getCurrentStateIndex(), 0);
    EXPECT_FALSE(subject.keyboard().textFieldHasFocus());
    push(201, "x");
    EXPECT_EQ(shown(area), "") << "the keys go to the router's own line";
    push(212, "Done");
    parser.drain();
    EXPECT_EQ(sent(), std::vector<std::string> { "KEYB-x" });
}

} // namespace
