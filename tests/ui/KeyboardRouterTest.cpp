// The system keyboard and keypad: opening an entry with its texts, the key
// banks and one-shot shift, typing and finishing through the popup's keys,
// what the master gets, the hardware keypad's multi-tap and the password
// prompt of a protected button, which never shows or logs the passcode.
#include "PanelFocusSupport.h"

#include "base/nVariant.h"
#include "command/AddressCommandReceiver.h"
#include "command/CommandParser.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/LevelDispatcher.h"
#include "event/MouseEvent.h"
#include "settings/LocalInfo.h"
#include "ui/panel/KeyboardRouter.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

using Strings = std::vector<std::string>;

// Port-0 outputs of the router: the bank level and the indicator channels.
class BankRecorder : public Router {
public:
    // Keeps the last state of each channel, zeros included, so the size of the map tells how many
    // indicators were written and not just which are on.
    void channelOutput(uint16_t, uint16_t channel, int state, VORPNotification*) override { channels[channel] = state; }
    void levelInput(uint16_t, uint16_t level, const nVariant* value, VORPNotification*) override
    {
        levels[level] = value->toInt();
        levelTypes[level] = value->getType();
    }
    // The map is sorted, so the channels that are on come out in rising order whatever order they
    // were written in.
    Strings on() const
    {
        Strings out;
        for (const auto& [channel, state] : channels)
            if (state != 0)
                out.push_back(std::to_string(channel));
        return out;
    }
    std::map<uint16_t, int> channels;
    std::map<uint16_t, int> levels;
    std::map<uint16_t, uint32_t> levelTypes;
};

// Pushes of the panel's elements on port 1.
class PushRecorder : public Router {
public:
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        // One push or release reads "port:channel=state", for example "1:42=1".
        pushes.push_back(std::to_string(port) + ":" + std::to_string(channel) + "=" + std::to_string(state));
    }
    Strings pushes;
};

std::string narrow(const GfWideString& wide)
{
    return std::string(wide.begin(), wide.end());
}

// Joins the panel fixture to the real dispatchers: recorders listen on port 0, a parser carries
// out the queued commands, and a home page is shown with every system keyboard popup in the
// project. The tests press keys through the channel dispatcher, as the popup's buttons do, and
// read the results from the popup's texts and from what reached the master.
class KeyboardRouterTest : public panelfocustest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        subject.keyboard().setTimers(timers);
        subject.views().setCommandParser(&parser);
        ChannelDispatcher::getInstance()->registerRouter(&bank, 0);
        LevelDispatcher::getInstance()->registerRouter(&bank, 0);
        // The protected button of the password test; inert elsewhere.
        home = addPage("Home", { "Locked" });
        // A name containing "keypad" gets the field name KEYP-, the others KEYB-. That field name
        // is the prefix of the string sent to the master.
        for (const char* name : { "__keyboard", "__keypad", "__keyboardPrivate", "__keypadPrivate", "__keypadExtend",
                 "__keypadTele", "__keyboardVirtual" })
            addKeyboard(name, std::string(name).find("keypad") != std::string::npos ? "KEYP-" : "KEYB-");
        router = &subject.keyboard().router();
        ASSERT_TRUE(subject.flip("Home", true, false));
        // Drops what the page flip sent, so the tests start with an empty record.
        master.taken();
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture, so both dispatchers have to let go of it
        // before it is destroyed.
        LevelDispatcher::getInstance()->unregisterRouter(&bank, 0);
        ChannelDispatcher::getInstance()->unregisterRouter(&bank, 0);
        PanelFixture::TearDown();
    }

    // A keyboard popup: the texts at addresses 4 to 7 and one key of each
    // bank's text ("a" in every state but the shifted bank's "A").
    void addKeyboard(const char* name, const char* field)
    {
        Popup* popup = addPopup(name);
        for (uint16_t address = 4; address <= 7; ++address) {
            // The button at address 5 is the entry field, and its name is what the router puts in
            // front of the text it sends. The other three only display.
            Button* text = addButton(*popup, address == 5 ? field : "text", false);
            text->setParameterNoScale(Model::AddressPort, "0", nullptr);
            text->setParameterNoScale(Model::AddressCode, std::to_string(address).c_str(), nullptr);
            // Comes after the address parameters, so that the button is realized with its address
            // in place.
            text->realize();
        }
    }
    // The text goes into every state, so the key types the same character whichever bank's state
    // the router selects. The button is kept in the fixture's list, which keeps the returned
    // pointer valid for the whole test.
    Button* keyButton(const char* text)
    {
        buttons.push_back(makeButton(nullptr, 0, 0, 10, 10, 10));
        Button* key = buttons.back().get();
        for (int i = 0; i < key->getStateCount(); ++i)
            key->getState(i)->setText(GfWideString(text, text + std::strlen(text)));
        return key;
    }
    // A full key stroke on the given port, a push and then its release. The source is the button
    // whose text a character key types, so keys that only act, such as 212, can leave it null.
    static void push(uint16_t channel, Model* source = nullptr, uint16_t port = 0)
    {
        ChannelDispatcher::getInstance()->sendChannel(port, channel, 1, source);
        ChannelDispatcher::getInstance()->sendChannel(port, channel, 0, source);
    }
    // Makes one key button per character, since a character key carries its text on the button and
    // not in the channel.
    void type(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c) {
            const char one[2] = { *c, '\0' };
            push(KeyboardRouter::c_characterKey, keyButton(one));
        }
    }
    // Fills both texts of the page record, cutting any that is too long for its field, and sends
    // the command through the panel. The parser is drained at the end, because a popup is opened
    // by queued commands and a test must find it already shown.
    void command(uint32_t id, const char* initial = "", const char* prompt = "")
    {
        CommandData data;
        // Clears the whole command first, so the id has to be set after it.
        data.clear();
        auto& record = data.record<CmdPageRecord>();
        std::snprintf(record.first, sizeof(record.first), "%s", initial);
        std::snprintf(record.second, sizeof(record.second), "%s", prompt);
        data.id = id;
        subject.executeCommand(data);
        parser.drain();
    }
    // The text of the popup's button at the address.
    std::string textAt(const char* popup, uint16_t address)
    {
        for (Model* button : subject.pageStore().getPopup(popup)->getButtons())
            if (button->getAddressCode() == address)
                return narrow(button->getState(0)->getText());
        // A missing button gives "?", which cannot be mistaken for a text that is present but
        // empty.
        return "?";
    }
    bool shown(const char* popup) { return home->hasPopup(subject.pageStore().getPopup(popup)); }
    Strings sentOnPort1()
    {
        Strings out;
        // Only strings sent on port 1 are returned, without their "1:" prefix. The call empties
        // the master's record, so a second call reports only what was sent in between.
        for (const std::string& sent : master.taken())
            if (sent.rfind("1:", 0) == 0)
                out.push_back(sent.substr(2));
        return out;
    }

    // Declared before the parser, which takes its address while the members are initialised in
    // this order.
    AddressCommandReceiver addresses { AddressDispatcher::getInstance() };
    CommandParser parser { &addresses, false };
    BankRecorder bank;
    Page* home = nullptr;
    KeyboardRouter* router = nullptr;
};

// Bank and shift keys; every key is pushed and released.
struct BankRow {
    const char* name;
    std::vector<uint16_t> keys;
    uint32_t bank;
    Strings on;
};

class KeyboardBankTest : public KeyboardRouterTest, public ::testing::WithParamInterface<BankRow> { };

TEST_P(KeyboardBankTest, TheBankShowsOnLevel31AndOneIndicator)
{
    // Only the character key needs a button behind it, as its text is what gets typed. The bank
    // and shift keys are known by their channel alone.
    for (uint16_t key : GetParam().keys)
        push(key, key == KeyboardRouter::c_characterKey ? keyButton("a") : nullptr);
    EXPECT_EQ(router->bank(), GetParam().bank);
    EXPECT_EQ(bank.levels[KeyboardRouter::c_bankLevel], static_cast<int>(GetParam().bank));
    // The type is checked as well as the value, because the level has to go out as an unsigned
    // byte.
    EXPECT_EQ(bank.levelTypes[KeyboardRouter::c_bankLevel], eVariantUByte);
    EXPECT_EQ(bank.on(), GetParam().on);
    EXPECT_EQ(bank.channels.size(), 10u) << "all ten indicators are written";
}

// One row traced: 224 picks bank 8, 227 shifts once, and the next key, a backspace, ends the
// shift. The bank returns to 8 and not to 0, so the router has to remember the bank that the shift
// left.
INSTANTIATE_TEST_SUITE_P(Rows, KeyboardBankTest,
    ::testing::Values(BankRow { "ABankKeyPicksItsBank", { 222 }, 4, { "222" } },
        BankRow { "ItsKeyAgainGoesBackToBank0", { 222, 222 }, 0, { "220" } },
        BankRow { "AShiftKeyShiftsOnce", { 226 }, 2, { "226" } },
        BankRow { "AKeyEndsTheShift", { 226, 201 }, 0, { "220" } },
        BankRow { "TheShiftKeyAgainCancelsTheShift", { 221, 226, 226 }, 2, { "221" } },
        BankRow { "TheShiftReturnsToTheBankItLeft", { 224, 227, 208 }, 8, { "224" } }),
    [](const auto& info) { return std::string(info.param.name); });

// With bank 4 chosen, the character key is at state 5 while pushed and stays there after its
// release. The backspace key takes state 1 for the push and goes back to 0, whatever the bank.
TEST_F(KeyboardRouterTest, ACharacterKeyShowsItsBankAndOtherKeysOnlyWhilePushed)
{
    push(222);
    Button* character = keyButton("a");
    Button* backspace = keyButton("<-");
    ChannelDispatcher::getInstance()->sendChannel(0, 201, 1, character);
    EXPECT_EQ(character->getCurrentStateIndex(), 5);
    ChannelDispatcher::getInstance()->sendChannel(0, 201, 0, character);
    EXPECT_EQ(character->getCurrentStateIndex(), 5);
    ChannelDispatcher::getInstance()->sendChannel(0, 208, 1, backspace);
    EXPECT_EQ(backspace->getCurrentStateIndex(), 1);
    ChannelDispatcher::getInstance()->sendChannel(0, 208, 0, backspace);
    EXPECT_EQ(backspace->getCurrentStateIndex(), 0);
    // A focus change of a text field goes back to bank 0.
    router->resetShiftState();
    EXPECT_EQ(router->bank(), 0u);
    EXPECT_EQ(bank.on(), Strings { "220" });
    // Picks bank 4 again, so that the next strokes have something to disturb: a second 222
    // accepted on port 0 would switch back to bank 0.
    push(222);
    // Other ports and channels outside the ranges are not the router's.
    push(222, nullptr, 1);
    push(240);
    push(955);
    EXPECT_EQ(router->bank(), 4u);
}

// The line through the keys: "abc", backspace to "ab", "abd", one step left to stand before the
// "d", "abxd", and the blank of key 202 gives "abx d". Cursor keys therefore change where the next
// character goes and not only what is displayed.
TEST_F(KeyboardRouterTest, TypedKeysEditTheLineOnTheFieldAndDoneSendsItToTheMaster)
{
    command(123, "ab", "Name?");
    EXPECT_TRUE(shown("__keyboard"));
    // Addresses 4 and 5 both start with the initial text, and 6 and 7 both show the prompt.
    EXPECT_EQ(textAt("__keyboard", 4), "ab");
    EXPECT_EQ(textAt("__keyboard", 5), "ab");
    EXPECT_EQ(textAt("__keyboard", 6), "Name?");
    EXPECT_EQ(textAt("__keyboard", 7), "Name?");

    type("c");
    push(208);
    type("d");
    push(206);
    type("x");
    push(202);
    EXPECT_EQ(textAt("__keyboard", 5), "abx d");
    push(212);
    // The field name and the text go out as one string, and the popup and the entry are gone
    // afterwards.
    EXPECT_EQ(sentOnPort1(), Strings { "KEYB-abx d" });
    EXPECT_FALSE(shown("__keyboard"));
    EXPECT_FALSE(router->entryOpen());
}

// A keyboard's keys (a VNC viewer's): characters, Backspace (Linux key 14,
// character 8) and Return (key 28, character 13) edit and end the line.
TEST_F(KeyboardRouterTest, AKeyboardsKeysEditTheLineAndReturnSendsIt)
{
    // The answer tells the caller whether the router used the key. False leaves the key for other
    // uses.
    EXPECT_FALSE(router->keyboardKey('a', 30, true)) << "no entry and no keyboard shown";
    command(123, "ab");
    // Each key comes as a character and a key code together, and both its push and its release
    // count as used. "ab" becomes "abc", goes back to "ab" and ends as "abx".
    for (const auto& [character, code] : { std::pair<uint8_t, uint32_t> { 'c', 46 }, { 8, 14 }, { 'x', 45 } }) {
        EXPECT_TRUE(router->keyboardKey(character, code, true));
        EXPECT_TRUE(router->keyboardKey(character, code, false));
    }
    EXPECT_EQ(textAt("__keyboard", 5), "abx");
    EXPECT_FALSE(router->keyboardKey(0, 59, true)) << "F1 edits nothing";
    router->keyboardKey(13, 28, true);
    router->keyboardKey(13, 28, false);
    EXPECT_EQ(sentOnPort1(), Strings { "KEYB-abx" });
    EXPECT_FALSE(shown("__keyboard"));
}

// No command opened an entry here. The first key typed starts one on the popup that is shown, with
// that popup's own field name and its private display. Once the popup has closed there is nothing
// to start an entry on, so the last key is dropped.
TEST_F(KeyboardRouterTest, APopupShownWithoutAnEntryTakesKeysForTheMaster)
{
    subject.showPopup("__keyboardPrivate", GfString(), true);
    type("pw");
    EXPECT_EQ(textAt("__keyboardPrivate", 5), "**");
    push(212);
    EXPECT_EQ(sentOnPort1(), Strings { "KEYB-pw" });
    type("x");
    EXPECT_FALSE(router->entryOpen()) << "no keyboard popup is shown";
}

// A text field: it edits the keys and ends the entry itself.
class TextAreaFieldView : public panelfocustest::FieldView {
public:
    using FieldView::FieldView;
    bool isTextArea() const override { return true; }
};

// Two kinds of focused field. A plain one is told of each push and release together with the key's
// text. A text area gets them too, but the router then does not edit its own line or send anything
// to the master.
TEST_F(KeyboardRouterTest, KeysGoToTheFocusedFieldUnchangedAndATextFieldTakesThemAlone)
{
    command(123);
    Model* entry = subject.keyboard().field("__keyboard");
    ASSERT_NE(entry, nullptr);
    // Focus goes to the page view of the popup together with the child view of the field, since
    // the focus is held by a page view and not by a button.
    subject.focus().setInputFocus(
        pageViewOf(subject.pageStore().getPopup("__keyboard")), dynamic_cast<View*>(entry->getView()));
    push(208, keyButton("<-"));
    EXPECT_EQ(fieldOf(entry)->inputs, (Strings { "208 1 <-", "208 0 <-" }));

    // The factory has to be in place before the next popup is added, because it picks the view by
    // the button's name.
    Button::setViewFactory([](Button& button, ModelView* parent) -> std::unique_ptr<ModelView> {
        auto* parentView = dynamic_cast<View*>(parent);
        if (button.getName() == "AREA-")
            return std::make_unique<TextAreaFieldView>(&button, parentView);
        return std::make_unique<panelfocustest::FieldView>(&button, parentView);
    });
    addKeyboard("_keyboard", "AREA-");
    command(123);
    Model* area = subject.keyboard().field("_keyboard");
    // Makes sure the factory's text area is really in use. With a plain view the checks below
    // would be testing something else.
    ASSERT_TRUE(area->getView() != nullptr && area->getView()->isTextArea());
    subject.focus().setInputFocus(
        pageViewOf(subject.pageStore().getPopup("_keyboard")), dynamic_cast<View*>(area->getView()));
    type("a");
    push(212);
    EXPECT_EQ(fieldOf(area)->inputs, (Strings { "201 1 a", "201 0 a" })) << "the page view ends the entry at 212";
    // The router's own line was left alone, so the field at address 5 has no text, and the popup
    // is still shown because the router did not end the entry.
    EXPECT_EQ(textAt("_keyboard", 5), "");
    EXPECT_TRUE(sentOnPort1().empty());
    EXPECT_TRUE(shown("_keyboard"));
}

// The typed digits are given up: the master gets only the field name followed by ABORT, and the
// popup closes as it does after a finished entry.
TEST_F(KeyboardRouterTest, AbandoningSendsTheFieldNameAndAbort)
{
    command(126, "", "");
    type("12");
    push(211);
    EXPECT_EQ(sentOnPort1(), Strings { "KEYP-ABORT" });
    EXPECT_FALSE(shown("__keypad"));
}

struct OpenRow {
    const char* name;
    uint32_t id;
    const char* popup;
    const char* field; // what the entry field shows of the initial "abc"
};

class KeyboardOpenTest : public KeyboardRouterTest, public ::testing::WithParamInterface<OpenRow> { };

// Addresses 4 and 5 must show the same thing, so a private popup masks the initial text in both
// places and not just in the entry field. The prompt is never masked.
TEST_P(KeyboardOpenTest, EachIdOpensItsPopupWithTheInitialTextAndPrompt)
{
    command(GetParam().id, "abc", "Code?");
    EXPECT_TRUE(shown(GetParam().popup));
    EXPECT_EQ(textAt(GetParam().popup, 5), GetParam().field);
    EXPECT_EQ(textAt(GetParam().popup, 4), GetParam().field);
    EXPECT_EQ(textAt(GetParam().popup, 6), "Code?");
    EXPECT_EQ(textAt(GetParam().popup, 7), "Code?");
    EXPECT_TRUE(router->entryOpen());
}

// Id 125 is not in the table because it opens no entry; the next test covers it.
INSTANTIATE_TEST_SUITE_P(Rows, KeyboardOpenTest,
    ::testing::Values(OpenRow { "Keyboard", 123, "__keyboard", "abc" },
        OpenRow { "PrivateKeyboard", 124, "__keyboardPrivate", "***" }, OpenRow { "Keypad", 126, "__keypad", "abc" },
        OpenRow { "PrivateKeypad", 127, "__keypadPrivate", "***" },
        OpenRow { "ExtendedKeypad", 128, "__keypadExtend", "abc" },
        OpenRow { "TelephoneKeypad", 129, "__keypadTele", "abc" }),
    [](const auto& info) { return std::string(info.param.name); });

// Command 130 closes the popups that take an entry and passes over the virtual keyboard. Two of
// them are opened first, which shows that the reset is not limited to the last one.
TEST_F(KeyboardRouterTest, TheVirtualKeyboardOpensNoEntryAndTheResetLeavesItShown)
{
    command(125);
    EXPECT_TRUE(shown("__keyboardVirtual"));
    EXPECT_FALSE(router->entryOpen());
    command(123);
    command(127);
    command(130);
    EXPECT_FALSE(shown("__keyboard"));
    EXPECT_FALSE(shown("__keypadPrivate"));
    EXPECT_TRUE(shown("__keyboardVirtual"));
}

// A project with the keyboard but none of the keypads.
class KeyboardResetTest : public panelfocustest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        home = addPage("Home");
        keyboard = addPopup("__keyboard");
        ASSERT_TRUE(subject.flip("Home", true, false));
    }
    Page* home = nullptr;
    Popup* keyboard = nullptr;
};

// The reset works through a fixed list of popups whether or not they are shown or exist. Each gets
// a line in the page log, and those that the project lacks get a second line saying so.
TEST_F(KeyboardResetTest, TheResetNamesEveryKeyboardItClosesAndTheOnesThatAreMissing)
{
    subject.attachPopup("__keyboard", GfString(), false);
    ASSERT_TRUE(home->hasPopup(keyboard));
    // Starts collecting before the command runs, so that the lines of the whole reset are in it.
    CategoryLogLines lines("page");
    CommandData data;
    data.clear();
    data.id = 130;
    subject.executeCommand(data);
    EXPECT_FALSE(home->hasPopup(keyboard));
    const std::string text = lines.text();
    std::size_t at = 0;
    for (const char* name :
        { "__keyboard", "__keyboardPrivate", "__keypad", "__keypadPrivate", "__keypadExtend", "__keypadTele" }) {
        // Each search starts where the last name was found, so the names must appear in this
        // order. The closing bracket in the pattern keeps "__keyboard" from matching
        // "__keyboardPrivate".
        at = text.find("Panel::detachPopupAnywhere(" + std::string(name) + ")", at);
        EXPECT_NE(at, std::string::npos) << name << " in its turn:\n" << text;
        // Without a position to go on from, the remaining searches would fail as well and bury the
        // first missing name.
        if (at == std::string::npos)
            break;
    }
    for (const char* missing : { "__keyboardPrivate", "__keypad", "__keypadPrivate", "__keypadExtend", "__keypadTele" })
        EXPECT_TRUE(lines.contains("Panel::detachPopupAnywhere: popup " + std::string(missing) + " does not exist"))
            << missing;
    EXPECT_FALSE(lines.contains("popup __keyboard does not exist"));
}

// The keyboard itself is not shown, only another popup of its group. The reset still closes that
// one, and with page tracking on it is reported to the master by its own name and page.
TEST_F(KeyboardRouterTest, TheResetReportsThePopupsOfTheKeyboardsGroupItCloses)
{
    // The setting is shared by the whole program, so it is saved here and put back at the end.
    const uint32_t track = LocalInfo::getInstance()->get(&LocalRecord::pageTrack);
    LocalInfo::getInstance()->setPageTrack(1);
    addPopup("Menu");
    ASSERT_TRUE(subject.setPopupGroup("Menu", "Side"));
    ASSERT_TRUE(subject.setPopupGroup("__keyboard", "Side"));
    subject.attachPopup("Menu", GfString(), false);
    ASSERT_TRUE(shown("Menu"));
    // Attaching the popup may itself be reported, so the record is emptied before the reset.
    master.taken();
    command(130);
    EXPECT_FALSE(shown("Menu"));
    EXPECT_EQ(sentOnPort1(), Strings { "@PPF-Menu;Home" });
    LocalInfo::getInstance()->setPageTrack(track);
}

// A popup whose name has one leading underscore is preferred to the system one with two. A hyphen
// is added to the field name "MINE" to separate it from the text, and a field without a name falls
// back to "KEYB-", on a keypad too.
TEST_F(KeyboardRouterTest, AProjectPopupReplacesTheSystemKeyboardAndItsFieldNameEndsInAHyphen)
{
    addKeyboard("_keyboard", "MINE");
    command(123, "x");
    EXPECT_TRUE(shown("_keyboard"));
    EXPECT_FALSE(shown("__keyboard"));
    push(212);
    EXPECT_EQ(sentOnPort1(), Strings { "MINE-x" });

    addKeyboard("_keypad", "");
    command(126);
    type("7");
    push(212);
    EXPECT_EQ(sentOnPort1(), Strings { "KEYB-7" }) << "a field without a name";
}

// A local caller's entry: callbacks instead of the master, texts cleared.
struct Caught {
    static void done(void* owner, const char* text)
    {
        static_cast<Caught*>(owner)->seen.push_back(std::string("done ") + text);
    }
    static void abort(void* owner, const char* text)
    {
        static_cast<Caught*>(owner)->seen.push_back(std::string("abort ") + text);
    }
    Strings seen;
};

// Covers how an entry opened from within the panel differs from a command: the result goes to the
// callback and the master hears nothing.
TEST_F(KeyboardRouterTest, ALocalCallerGetsTheTextAndThePopupTextsAreCleared)
{
    Caught caught;
    router->showKeyboard("__keyboard", "ab", "Name?", &caught, &Caught::done, &Caught::abort);
    parser.drain();
    type("c");
    push(212);
    parser.drain();
    EXPECT_EQ(caught.seen, Strings { "done abc" });
    EXPECT_TRUE(sentOnPort1().empty());
    // All four addresses are emptied once the text has been delivered, so the next entry does not
    // start with what this caller typed.
    for (uint16_t address = 4; address <= 7; ++address)
        EXPECT_EQ(textAt("__keyboard", address), "") << address;

    router->showKeyboard("__keyboard", "old", nullptr, &caught, &Caught::done, &Caught::abort);
    parser.drain();
    EXPECT_EQ(textAt("__keyboard", 6), "") << "no prompt";
    EXPECT_EQ(textAt("__keyboard", 4), "old");
    // 210 empties the line with its initial text, so the abort callback gets just "z", the text at
    // the moment of abandoning.
    push(210);
    type("z");
    push(211);
    // The caller leaves out the abort callback. The abandoned text is then dropped and does not go
    // to the master instead.
    router->showKeyboard("__keyboard", nullptr, nullptr, &caught, &Caught::done, nullptr);
    router->finalText("KEYB-", L"q", true);
    EXPECT_EQ(caught.seen, (Strings { "done abc", "abort z" })) << "no abort callback: nothing is called";
    EXPECT_TRUE(sentOnPort1().empty());
}

// Only one entry can be open, so a waiting caller has to be told before another takes its place,
// or it would wait for good.
TEST_F(KeyboardRouterTest, ASecondKeyboardEndsTheWaitingCallersEntry)
{
    Caught caught;
    router->showKeyboard("__keypadPrivate", nullptr, "Code?", &caught, &Caught::done, &Caught::abort);
    parser.drain();
    type("1");
    // The master's keyboard takes over: the protected button hears that its
    // entry is over, and what is typed next goes to the master, not to it.
    command(123, "", "Name?");
    // The abort carries an empty text: the digit already typed on the private keypad is not handed
    // over.
    EXPECT_EQ(caught.seen, Strings { "abort " });
    type("x");
    push(212);
    parser.drain();
    EXPECT_EQ(caught.seen, Strings { "abort " });
    EXPECT_EQ(sentOnPort1(), Strings { "KEYB-x" });
}

TEST_F(KeyboardRouterTest, ThePrivateKeypadCompletesAProtectedButtonWithoutShowingOrLoggingTheCode)
{
    // Makes these views the ones that the button's controllers reach the panel through, and is
    // undone at the end of the test.
    ViewPanelInterface::set(&subject.views());
    PushRecorder pushes;
    ChannelDispatcher::getInstance()->registerRouter(&pushes, 1);
    // The passcode slot is shared state, so the old value is kept and written back after the test.
    // Slot 0 serves the button's password level 1.
    const GfString saved = LocalInfo::getInstance()->getPagePass(0);
    LocalInfo::getInstance()->setPagePass(0, GfString("4711"));
    auto* locked = static_cast<Button*>(home->getButtons()[0]);
    locked->setParameterNoScale(Model::ChannelCode, "42", nullptr);
    locked->setParameterNoScale(Button::PasswordLevel, "1", nullptr);
    // Comes after the channel and the password level have been set, so that the controllers are
    // made for a protected button with a channel.
    fieldOf(locked)->createControllers();

    {
        CategoryLogLines log("all");
        // The wrong code goes first and the right one second. Each attempt presses the button
        // anew, because the keypad closes after a wrong code just as it does after a right one.
        for (const char* attempt : { "4712", "4711" }) {
            MouseEvent press(Event::TouchPress, EventPoint { 1, 1, 0 }, 0);
            fieldOf(locked)->dispatchToControllers(&press);
            // Opening the keypad is queued, so the parser has to run before the first digit is
            // typed. It runs again after 212 to carry out the closing.
            parser.drain();
            EXPECT_TRUE(shown("__keypadPrivate")) << attempt;
            type(attempt);
            EXPECT_EQ(textAt("__keypadPrivate", 5), "****");
            push(212);
            parser.drain();
            EXPECT_FALSE(shown("__keypadPrivate"));
        }
        // The log collects every category during both attempts, and neither code may turn up in it
        // as a number. The router's own line about the final text must be there, with stars in
        // place of the digits.
        EXPECT_FALSE(log.containsNumber("4711"));
        EXPECT_FALSE(log.containsNumber("4712"));
        EXPECT_TRUE(log.contains("KeyboardRouter::finalText a=0 [****]"));
    }
    // Two attempts give a single push and release, so the wrong code did not operate the channel.
    EXPECT_EQ(pushes.pushes, (Strings { "1:42=1", "1:42=0" })) << "only the right code opens it";
    EXPECT_TRUE(sentOnPort1().empty()) << "the code never goes to the master";

    LocalInfo::getInstance()->setPagePass(0, saved.empty() ? GfString("_") : saved);
    ChannelDispatcher::getInstance()->unregisterRouter(&pushes, 1);
    ViewPanelInterface::set(nullptr);
}

// The hardware keypad on the entry line: 'T' lets the confirmation timer
// fire, a number is a key pushed and released.
struct KeypadRow {
    const char* name;
    uint32_t id; // which popup is open: 123 the keyboard (letters), 126 the keypad (digits)
    std::vector<int> keys;
    const char* line;
};

// Below zero, so it cannot be the number of a key in the same list.
constexpr int c_timer = -1;

class KeypadTest : public KeyboardRouterTest, public ::testing::WithParamInterface<KeypadRow> { };

// The popup decides how a number key is read: letters by repeated taps on the keyboard, one digit
// per tap on the keypad. Both show their line at address 5, which is where the result is read.
TEST_P(KeypadTest, KeysBecomeDigitsOrMultiTapLetters)
{
    // The router accepts the keypad focus only when this query says that there is a keypad, so the
    // query has to be set first.
    router->setKeypadQuery([] { return true; });
    router->setKeypadFocus(true);
    command(GetParam().id);
    for (int key : GetParam().keys) {
        if (key == c_timer) {
            // The timer is not waited for: the test checks that it is running, which it is only
            // while a letter is pending, and then reports its end by hand.
            EXPECT_TRUE(router->isTimerRunning(KeyboardRouter::c_confirmTimerId));
            router->timerDone(KeyboardRouter::c_confirmTimerId);
        } else {
            push(static_cast<uint16_t>(key));
        }
    }
    EXPECT_EQ(textAt(GetParam().id == 123 ? "__keyboard" : "__keypad", 5), GetParam().line);
}

// Repeats of 952 go through "2", "a", "b", "c" and back to "2", each replacing the pending
// character. Another key, or the timer, makes the pending one final: 952 then 953 gives "23", and
// after the timer the same key starts again at its digit, which gives "a2". Shift changes the
// letter but not the order, so two taps after 962 give "A".
INSTANTIATE_TEST_SUITE_P(Rows, KeypadTest,
    ::testing::Values(KeypadRow { "RepeatsCycleThroughTheGroup", 123, { 952, 952, 952 }, "b" },
        KeypadRow { "TheGroupWrapsToItsDigit", 123, { 952, 952, 952, 952, 952 }, "2" },
        KeypadRow { "AnotherKeyConfirmsThePendingLetter", 123, { 952, 953 }, "23" },
        KeypadRow { "TheTimerConfirmsAndTheSameKeyStartsAgain", 123, { 952, 952, c_timer, 952 }, "a2" },
        KeypadRow { "ShiftUpperCases", 123, { 962, 952, 952 }, "A" },
        KeypadRow { "BackspaceDeletes", 123, { 952, c_timer, 953, c_timer, 964 }, "2" },
        KeypadRow { "DigitsOnTheKeypad", 126, { 957, 957, 957 }, "777" },
        KeypadRow { "EnterDoesNothing", 126, { 961 }, "" },
        KeypadRow { "ANamelessKeyTypesNothing", 123, { 965, 965 }, "" }),
    [](const auto& info) { return std::string(info.param.name); });

// Without the keypad focus, key 957 is ignored even though an entry is open. With it, 957 and 958
// type their digits and 960 submits, with the same result at the master as the popup's own
// finishing key.
TEST_F(KeyboardRouterTest, KeypadSubmitEndsTheEntryAndOnlyAFocusedFieldTakesTheKeypad)
{
    command(126);
    push(957);
    EXPECT_EQ(textAt("__keypad", 5), "") << "no keypad focus";
    router->setKeypadFocus(true);
    // The request for the focus is refused as long as no query has reported a keypad.
    EXPECT_FALSE(router->hasKeypadFocus()) << "no hardware keypad on this platform";

    router->setKeypadQuery([] { return true; });
    router->setKeypadFocus(true);
    push(957);
    push(958);
    push(960);
    EXPECT_EQ(sentOnPort1(), Strings { "KEYP-78" });
    EXPECT_FALSE(shown("__keypad"));
    EXPECT_FALSE(router->hasKeypadFocus()) << "every final text clears it";
}

} // namespace
