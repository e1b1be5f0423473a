// Text entry on the demo's "Text" page, from the touch device to the master:
// zev runs on the demo's root with the master simulator on loopback; the
// master's "^TXT-" fills the plain field and "^BSM-" submits it; a finger
// on the field gives it the focus and opens the system keyboard, touches on
// the keyboard's keys type into the field, and its "Done" key sends the
// field's name and text to the master and closes the keyboard. The keypad's
// touches fill the masked phone field.
#include "support/VorpCodecPeer.h"
#include "ZevLinkSupport.h"
#include "ZevProcess.h"
#include "support/GoldenImage.h"
#include "support/ExamplesRoot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <linux/input.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int c_deviceNumber = 10001;
constexpr int c_masterSystem = 1;
constexpr const char* c_settingsFile = "/opt/qel/local.leq";
constexpr const char* c_touchDevice = "/dev/input/event0";
constexpr std::chrono::milliseconds c_shotInterval{100};
// Paces the touches; what they do is waited for with deadlines.
constexpr std::chrono::milliseconds c_touchGap{150};

struct Area {
    int left, top, width, height;
};
// The plain field "name" of the "Text" page (address 21 on port 1).
constexpr Area c_nameField{24, 92, 220, 40};
// Keys of "__keyboard", which stands at the bottom of the screen (top 216).
constexpr Area c_keyboardKeyH{413, 326, 72, 44};
struct Point {
    int x, y;
};
constexpr Point c_keyH{449, 348};
constexpr Point c_keyI{595, 298};
constexpr Point c_keyDone{715, 448};
// The masked field "phone" (address 23), and the digit keys of "__keypad",
// which stands in the middle of the screen (left 250, top 44): keys 1 to 9
// in three rows, then 0 in the middle of the fourth.
constexpr Area c_phoneField{24, 160, 220, 40};
constexpr Area c_keypadKey5{358, 202, 84, 50};

Point keypadDigit(int digit)
{
    const int index = digit == 0 ? 10 : digit - 1;
    return Point{250 + 14 + (index % 3) * 94 + 42, 44 + 98 + (index / 3) * 60 + 25};
}

std::string hex(const std::string& text)
{
    std::string out;
    char digits[3];
    for (unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        out += digits;
    }
    return out;
}

class ZevTextEntry : public SysRootTest {
protected:
    void SetUp() override
    {
        ZevProcess::prepareEnvironment(sysroot);
        ASSERT_EQ(installExamples(sysroot), "");
        ASSERT_EQ(::mkdir(sysroot.path("/dev/input").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo(sysroot.path(c_touchDevice).c_str(), 0600), 0);
        m_device = ::open(sysroot.path(c_touchDevice).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_device, 0) << std::strerror(errno);
    }
    void TearDown() override
    {
        if (m_device >= 0)
            ::close(m_device);
    }

    void startOnline(ZevLinkDeadline& deadline)
    {
        master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
        ASSERT_TRUE(master->running());
        const uint16_t port = listenOnLoopback(*master, c_masterSystem);
        ASSERT_NE(port, 0);
        std::string settings = sysroot.read(c_settingsFile);
        setMasterSettings(settings, c_deviceNumber, "127.0.0.1", c_masterSystem, port);
        sysroot.write(c_settingsFile, settings);
        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string>{"all"});
        ASSERT_TRUE(zev->started());
        deadline.watch(zev->pid());
        ASSERT_TRUE(waitMaster("phase=online", testDeadlineMs(30000))) << output();
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    bool waitMaster(const std::string& conditions, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (master->ask("net-wait timeout=500 " + conditions).ok)
                return true;
            if (Clock::now() > end || zev->wait(std::chrono::milliseconds(0)) != -1)
                return false;
        }
    }

    void command(const std::string& text)
    {
        auto answer = master->ask("net-send cmd=Command_MD device=" + std::to_string(c_deviceNumber) +
                                  " port=1 system=" + std::to_string(c_masterSystem) + " text_type=1 text=" + hex(text));
        EXPECT_TRUE(answer.ok) << text << ": " << answer.error;
    }

    // Until the last string the master received is this one.
    bool waitString(const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            auto last = master->ask("master-last name=String_DM");
            if (last.ok && last.fields.count("text") != 0 && last["text"] == hex(text))
                return true;
            std::this_thread::sleep_for(c_shotInterval);
        }
        return false;
    }

    void touch(int x, int y, bool down)
    {
        std::vector<input_event> records;
        auto put = [&](uint16_t type, uint16_t code, int32_t value) {
            input_event record{};
            record.type = type;
            record.code = code;
            record.value = value;
            records.push_back(record);
        };
        put(EV_ABS, ABS_MT_SLOT, 0);
        put(EV_ABS, ABS_MT_TRACKING_ID, down ? 1 : -1);
        if (down) {
            put(EV_ABS, ABS_MT_POSITION_X, x);
            put(EV_ABS, ABS_MT_POSITION_Y, y);
            put(EV_ABS, ABS_MT_TOUCH_MAJOR, 10);
        }
        put(EV_SYN, SYN_REPORT, 0);
        const size_t bytes = records.size() * sizeof(input_event);
        ASSERT_EQ(::write(m_device, records.data(), bytes), static_cast<ssize_t>(bytes));
    }
    void tap(Point p)
    {
        touch(p.x, p.y, true);
        std::this_thread::sleep_for(c_touchGap);
        touch(p.x, p.y, false);
        std::this_thread::sleep_for(c_touchGap);
    }

    // The area's pixels in a picture of the screen; empty when fbshot
    // cannot take one.
    std::vector<GfRgb> shot(const Area& area)
    {
        const std::string file = sysroot.path("/tmp/text.png");
        const std::string run = std::string(ZEV_BIN_DIR) + "/fbshot '" + file + "'";
        if (std::system(run.c_str()) != 0)
            return {};
        int width = 0;
        int height = 0;
        std::vector<GfRgb> screen = golden::readPng(file, &width, &height);
        if (width < area.left + area.width || height < area.top + area.height)
            return {};
        std::vector<GfRgb> pixels;
        for (int y = area.top; y < area.top + area.height; ++y)
            for (int x = area.left; x < area.left + area.width; ++x)
                pixels.push_back(screen[static_cast<size_t>(y) * width + x] & 0x00FFFFFFu);
        return pixels;
    }
    // Shots until two in a row agree and done says so; empty at the deadline.
    template <class Done>
    std::vector<GfRgb> steady(const Area& area, int ms, Done done)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        std::vector<GfRgb> previous;
        while (Clock::now() < end) {
            std::this_thread::sleep_for(c_shotInterval);
            std::vector<GfRgb> pixels = shot(area);
            if (!pixels.empty() && pixels == previous && done(pixels))
                return pixels;
            previous = std::move(pixels);
        }
        return {};
    }

    int m_device = -1;
    std::unique_ptr<VorpCodecPeer> master;
    std::unique_ptr<ZevProcess> zev;
};

TEST_F(ZevTextEntry, TheMasterFillsAFieldAndKeyboardTouchesTypeIntoIt)
{
    ZevLinkDeadline deadline(testDeadlineMs(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    // The panel holds its strings for port 1 until the master says it takes them.
    command("RXON");
    const std::vector<GfRgb> home = steady(c_nameField, testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();

    command("PAGE-Text");
    const std::vector<GfRgb> empty =
        steady(c_nameField, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != home; });
    ASSERT_FALSE(empty.empty()) << "the text page did not come\n" << output();

    // "^TXT-" fills the field; "^BSM-" submits it: its name and the text.
    command("^TXT-21,0,Hello");
    const std::vector<GfRgb> filled =
        steady(c_nameField, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != empty; });
    EXPECT_FALSE(filled.empty()) << "the master's text does not show in the field\n" << output();
    command("^BSM-21");
    EXPECT_TRUE(waitString("name-Hello", testDeadlineMs(10000))) << output();

    // A touch on the field: the focus, and its page flip opens the keyboard.
    const std::vector<GfRgb> noKeyboard = shot(c_keyboardKeyH);
    tap(Point{c_nameField.left + c_nameField.width / 2, c_nameField.top + c_nameField.height / 2});
    const std::vector<GfRgb> keyboard =
        steady(c_keyboardKeyH, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != noKeyboard; });
    ASSERT_FALSE(keyboard.empty()) << "the keyboard did not open\n" << output();

    tap(c_keyH);
    tap(c_keyI);
    tap(c_keyDone);
    // Every field of the page reports at "Done"; the plain one comes last.
    EXPECT_TRUE(waitString("name-hi", testDeadlineMs(10000))) << output();
    const std::vector<GfRgb> closed =
        steady(c_keyboardKeyH, testDeadlineMs(10000), [&](const auto& pixels) { return pixels == noKeyboard; });
    EXPECT_FALSE(closed.empty()) << "the keyboard stays open after Done\n" << output();
    auto state = master->ask("master-state");
    EXPECT_NE(state["log"].find("rx:String_DM"), std::string::npos);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The masked phone field takes digits from the keypad's touches and jumps
// its literals; "^BSM-" sends them with the literals.
TEST_F(ZevTextEntry, KeypadTouchesFillTheMaskedPhoneField)
{
    ZevLinkDeadline deadline(testDeadlineMs(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    command("RXON");
    const std::vector<GfRgb> home = steady(c_phoneField, testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();
    command("PAGE-Text");
    ASSERT_FALSE(steady(c_phoneField, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != home; }).empty())
        << "the text page did not come\n" << output();

    const std::vector<GfRgb> noKeypad = shot(c_keypadKey5);
    tap(Point{c_phoneField.left + c_phoneField.width / 2, c_phoneField.top + c_phoneField.height / 2});
    ASSERT_FALSE(
        steady(c_keypadKey5, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != noKeypad; }).empty())
        << "the keypad did not open\n" << output();
    for (int digit : {5, 5, 5, 1, 2, 3, 4, 5, 6, 7})
        tap(keypadDigit(digit));
    command("^BSM-23");
    EXPECT_TRUE(waitString("phone-(555) 123-4567", testDeadlineMs(10000))) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
