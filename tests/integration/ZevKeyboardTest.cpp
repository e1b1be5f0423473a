// The system keyboards and keypads on every screen: zev on the demo's root
// with the master simulator on loopback. The master opens each keyboard
// ("@AKB", "@PKB"; the virtual one, "@VKB", over the focused field of the
// demo's "Text" page), touches on its keys, found in the popup's page file by
// the text they show in a bank, type "Ab1.-@" (the capital through the
// one-shot shift, the digit and the signs through the digits bank), and its
// "Done" (the virtual one's "Enter") sends the text to the master. Each
// keypad types every character it carries. On 800x480 each keyboard is shown
// in each of its banks against its picture.
#include "KeyboardPageFile.h"
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::milliseconds c_shotInterval { 150 };
// Paces the simulated touches; what they do is waited for with deadlines.
constexpr std::chrono::milliseconds c_touchGap { 120 };

constexpr int c_characterKey = 201;
constexpr int c_submitKey = 212;
constexpr int c_firstBankKey = 220;
constexpr int c_capitalsShift = 226;
// The banks the keyboards carry: small letters, capitals, digits, symbols.
constexpr int c_banks[] = { 0, 2, 4, 6 };
constexpr const char* c_typed = "Ab1.-@";

struct ScreenSize {
    const char* size;
    int width, height;
};

struct Entry {
    const char* popup;
    const char* command;
    // Empty: type every character the keypad carries.
    std::string text;
};

const Entry c_keyboards[] = {
    { "__keyboard", "@AKB-;Keyboard", c_typed },
    { "__keyboardPrivate", "@PKB-;Private keyboard", c_typed },
};
const Entry c_keypads[] = {
    { "__keypad", "@AKP-;Keypad", "" },
    { "__keypadPrivate", "@PKP-;Private keypad", "" },
    { "__keypadExtend", "@EKP-;Extended keypad", "" },
    { "__keypadTele", "@TKP-;Telephone keypad", "" },
};
const char* const c_allPopups[] = { "__keyboard", "__keyboardPrivate", "__keyboardVirtual", "__keypad",
    "__keypadPrivate", "__keypadExtend", "__keypadTele" };

class ZevKeyboards : public ZevPanelTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override
    {
        ::setenv("P7_FB_SIZE", GetParam().size, 1);
        ZevPanelTest::SetUp();
        ASSERT_EQ(installExamples(sysroot, GetParam().size), "");
    }
    void TearDown() override
    {
        ZevPanelTest::TearDown();
        ::unsetenv("P7_FB_SIZE");
    }

    std::string pagePath(const std::string& popup) const
    {
        return sysroot.path(std::string("/opt/qel/user/__system/pages/res") + GetParam().size + "/" + popup + ".xml");
    }
    KeyboardPageFile page(const std::string& popup) const
    {
        KeyboardPageFile file;
        EXPECT_TRUE(file.read(pagePath(popup))) << pagePath(popup);
        return file;
    }
    static Area area(const KeyboardPageFile& file) { return Area { file.left, file.top, file.width, file.height }; }

    // The master's simulated touch, pressed and let go, on the key's middle.
    void tap(const KeyboardPageFile::Key& key)
    {
        command("^VTP-2," + std::to_string(key.left + key.width / 2) + "," + std::to_string(key.top + key.height / 2));
        std::this_thread::sleep_for(c_touchGap);
    }

    std::string lastString() { return textOf(master->ask("master-last name=String_DM")["text"]); }

    // Types text on the keyboard's keys as a user does: a character of the
    // bank shown at once, a capital through the one-shot shift, any other
    // through its bank's key; back to the small letters at the end.
    ::testing::AssertionResult typeOnKeyboard(const KeyboardPageFile& file, const std::string& text)
    {
        int bank = 0;
        auto toBank = [&](int wanted) -> bool {
            // A bank's key locks its bank; pressed again it returns to 0.
            const int channel = c_firstBankKey + (wanted == 0 ? bank : wanted) / 2;
            const KeyboardPageFile::Key* key = file.withChannel(channel);
            if (key == nullptr)
                return false;
            tap(*key);
            bank = wanted;
            return true;
        };
        for (char c : text) {
            const std::string character(1, c);
            if (const KeyboardPageFile::Key* key = file.find(c_characterKey, character, bank)) {
                tap(*key);
                continue;
            }
            if (bank == 0) {
                const KeyboardPageFile::Key* shift = file.withChannel(c_capitalsShift);
                const KeyboardPageFile::Key* key = file.find(c_characterKey, character, 2);
                if (shift != nullptr && key != nullptr) {
                    tap(*shift);
                    tap(*key);
                    continue;
                }
            }
            bool typed = false;
            for (int wanted : c_banks) {
                const KeyboardPageFile::Key* key = file.find(c_characterKey, character, wanted);
                if (key == nullptr)
                    continue;
                if (!toBank(wanted))
                    return ::testing::AssertionFailure() << "no key for bank " << wanted;
                tap(*key);
                typed = true;
                break;
            }
            if (!typed)
                return ::testing::AssertionFailure() << "no key types '" << c << "'";
        }
        if (bank != 0 && !toBank(0))
            return ::testing::AssertionFailure() << "no way back to the small letters";
        return ::testing::AssertionSuccess();
    }

    // The keyboard in each bank against its picture, from the small letters
    // and back to them.
    void bankPictures(const std::string& popup, const KeyboardPageFile& file)
    {
        const std::string shot = sysroot.path("/tmp/keyboard.png");
        const Area where = area(file);
        std::vector<GfRgb> previous;
        for (int bank : { 0, 2, 4, 6, 0 }) {
            // From the symbols their key leads back to the small letters.
            const int channel = c_firstBankKey + (bank != 0 ? bank : 6) / 2;
            const KeyboardPageFile::Key* key = file.withChannel(channel);
            ASSERT_NE(key, nullptr) << popup << " has no key " << channel;
            if (bank != 0 || !previous.empty())
                tap(*key);
            const std::vector<GfRgb> shown = steady(
                c_shotInterval, testDeadlineMs(15000), [&] { return shootArea(shot, where); },
                [&](const std::vector<GfRgb>& pixels) { return pixels != previous; });
            ASSERT_FALSE(shown.empty()) << popup << " did not change to bank " << bank << "\n" << output();
            ASSERT_TRUE(golden::writePng(shot, shown.data(), where.width, where.height, where.width * 4));
            EXPECT_TRUE(
                golden::fileMatches("integration/keyboards/" + popup + "_bank" + std::to_string(bank) + ".png", shot));
            previous = shown;
        }
    }

    bool open(const std::string& popup, const std::string& line)
    {
        return openedOnScreen(
            popup, [&] { command(line); }, testDeadlineMs(20000));
    }
};

// Each keyboard and keypad stands on the screen and its keys inside it, one
// key never over another; each keyboard's banks carry every printable ASCII
// character, the telephone keypad its letter groups.
TEST_P(ZevKeyboards, EveryKeyFitsTheScreen)
{
    for (const char* popup : c_allPopups) {
        SCOPED_TRACE(popup);
        const KeyboardPageFile file = page(popup);
        EXPECT_GE(file.left, 0);
        EXPECT_GE(file.top, 0);
        EXPECT_LE(file.left + file.width, GetParam().width);
        EXPECT_LE(file.top + file.height, GetParam().height);
        ASSERT_FALSE(file.keys.empty());
        for (const KeyboardPageFile::Key& key : file.keys) {
            EXPECT_GE(key.left, file.left);
            EXPECT_GE(key.top, file.top);
            EXPECT_LE(key.left + key.width, file.left + file.width) << key.texts.front();
            EXPECT_LE(key.top + key.height, file.top + file.height) << key.texts.front();
            EXPECT_GT(key.width, 0);
            EXPECT_GT(key.height, 0);
            for (const KeyboardPageFile::Key& other : file.keys) {
                const bool over = key.left < other.left + other.width && other.left < key.left + key.width
                    && key.top < other.top + other.height && other.top < key.top + key.height;
                EXPECT_FALSE(&other != &key && key.touchable && other.touchable && over)
                    << key.texts.front() << " lies over " << other.texts.front();
            }
        }
        if (std::string(popup).rfind("__keyboard", 0) == 0) {
            std::set<char> carried;
            for (const KeyboardPageFile::Key& key : file.keys)
                if (key.channel == c_characterKey)
                    for (const std::string& text : key.texts)
                        if (text.size() == 1)
                            carried.insert(text[0]);
            for (char c = '!'; c <= '~'; ++c)
                EXPECT_EQ(carried.count(c), 1u) << "no key types '" << c << "'";
            EXPECT_EQ(carried.count(' '), 1u);
        }
    }
    const KeyboardPageFile tele = page("__keypadTele");
    for (const char* group : { "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz" }) {
        bool shown = false;
        for (const KeyboardPageFile::Key& key : tele.keys)
            shown = shown || (!key.touchable && key.texts.front() == group);
        EXPECT_TRUE(shown) << group;
    }
}

TEST_P(ZevKeyboards, TheirKeysTypeForTheMaster)
{
    const bool pictures = std::string(GetParam().size) == "800x480";
    ZevLinkDeadline deadline(std::chrono::milliseconds(280000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    // The panel sends no strings on port 1 until the master says it takes them.
    command("RXON");

    {
        // The virtual keyboard opens no entry: it types into the field that
        // holds the focus, here the demo's plain field "name" (address 21),
        // which a touch focuses (its own keyboard, which the touch opens,
        // goes at the master's "@AKR").
        SCOPED_TRACE("__keyboardVirtual");
        KeyboardPageFile text;
        ASSERT_TRUE(text.read(sysroot.path("/opt/qel/user/QELPanel/text.xml")));
        const KeyboardPageFile::Key* field = text.named("name");
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(flipShowing("Text", sysroot.path("/tmp/text.png"),
            Area { field->left, field->top, field->width, field->height }, testDeadlineMs(20000)))
            << output();
        ASSERT_TRUE(openedOnScreen(
            "__keyboard", [&] { tap(*field); }, testDeadlineMs(20000)))
            << output();
        command("@AKR");
        const KeyboardPageFile file = page("__keyboardVirtual");
        ASSERT_TRUE(open("__keyboardVirtual", "@VKB"));
        if (pictures)
            bankPictures("__keyboardVirtual", file);
        ASSERT_TRUE(typeOnKeyboard(file, c_typed));
        ASSERT_NE(file.withChannel(c_submitKey), nullptr);
        tap(*file.withChannel(c_submitKey));
        EXPECT_TRUE(waitString(std::string("name-") + c_typed, testDeadlineMs(10000))) << lastString();
    }

    for (const Entry& entry : c_keyboards) {
        SCOPED_TRACE(entry.popup);
        const KeyboardPageFile file = page(entry.popup);
        ASSERT_TRUE(open(entry.popup, entry.command)) << output();
        if (pictures)
            bankPictures(entry.popup, file);
        ASSERT_TRUE(typeOnKeyboard(file, entry.text));
        ASSERT_NE(file.withChannel(c_submitKey), nullptr);
        tap(*file.withChannel(c_submitKey));
        EXPECT_TRUE(waitString("entry-" + entry.text, testDeadlineMs(10000))) << lastString();
    }

    for (const Entry& entry : c_keypads) {
        SCOPED_TRACE(entry.popup);
        const KeyboardPageFile file = page(entry.popup);
        ASSERT_TRUE(open(entry.popup, entry.command)) << output();
        std::string typed;
        for (const KeyboardPageFile::Key& key : file.keys)
            if (key.channel == c_characterKey && key.touchable) {
                tap(key);
                typed += key.texts.front();
            }
        ASSERT_NE(file.withChannel(c_submitKey), nullptr);
        tap(*file.withChannel(c_submitKey));
        EXPECT_TRUE(waitString("entry-" + typed, testDeadlineMs(10000))) << lastString();
    }

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

INSTANTIATE_TEST_SUITE_P(Screens, ZevKeyboards,
    ::testing::Values(ScreenSize { "800x480", 800, 480 }, ScreenSize { "1024x600", 1024, 600 },
        ScreenSize { "1280x800", 1280, 800 }, ScreenSize { "480x272", 480, 272 }),
    [](const ::testing::TestParamInfo<ScreenSize>& row) { return std::string("s") + row.param.size; });

} // namespace
