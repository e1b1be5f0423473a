#pragma once
// The demo's panel driven from outside: zev on the demo's root with the master
// simulator on loopback, a touch device the test writes the kernel's records
// into, and pictures of the frame buffer taken with fbshot.
#include "ZevLinkSupport.h"
#include "ZevProcess.h"
#include "ZevScreenRest.h"
#include "support/ExamplesRoot.h"
#include "support/GoldenImage.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include <gtest/gtest.h>

#include <linux/input.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Each of the pixel's red, green and blue within tolerance of the colour's.
inline bool nearRgb(GfRgb pixel, unsigned colour, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF))
            > tolerance)
            return false;
    return true;
}

class ZevPanelTest : public SysRootTest {
public:
    // A rectangle of the screen, in pixels.
    struct Area {
        int left, top, width, height;
    };

protected:
    using Clock = std::chrono::steady_clock;

    // How often a screen not yet at rest is asked again.
    static constexpr std::chrono::milliseconds c_restPoll { 20 };
    static constexpr int c_deviceNumber = 10001;
    static constexpr int c_masterSystem = 1;
    static constexpr const char* c_settingsFile = "/opt/qel/local.leq";
    // The demo board's multi-touch screen.
    static constexpr const char* c_touchDevice = "/dev/input/event0";

    static std::string hexOf(const std::string& text)
    {
        std::string hex;
        char digits[3];
        for (unsigned char c : text) {
            std::snprintf(digits, sizeof digits, "%02x", c);
            hex += digits;
        }
        return hex;
    }

    // The text of a hexadecimal field of the master's answers.
    static std::string textOf(const std::string& hex)
    {
        std::string text;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return text;
    }

    void SetUp() override
    {
        ZevProcess::prepareEnvironment(sysroot);
        ASSERT_EQ(installExamples(sysroot), "");
        systemCallHelper = ZevProcess::startSystemCallHelper();
        ASSERT_TRUE(systemCallHelper);
        // The root's own touch screen, made afresh for this test.
        ::unlink(sysroot.path(c_touchDevice).c_str());
        ASSERT_EQ(::mkfifo(sysroot.path(c_touchDevice).c_str(), 0600), 0);
        // Held open for writing all along: written records wait in the FIFO
        // until zev reads them, and zev never sees the device end.
        m_device = ::open(sysroot.path(c_touchDevice).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_device, 0) << std::strerror(errno);
    }
    void TearDown() override
    {
        if (m_device >= 0)
            ::close(m_device);
    }

    // zev on the demo, registered with the master simulator on loopback (or
    // at an address of the test's namespace).
    void startOnline(ZevLinkDeadline& deadline, const std::string& masterHost = "127.0.0.1")
    {
        master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
        ASSERT_TRUE(master->running());
        const uint16_t port = listenOnLoopback(*master, c_masterSystem, masterHost);
        ASSERT_NE(port, 0);
        std::string settings = sysroot.read(c_settingsFile);
        setMasterSettings(settings, c_deviceNumber, masterHost.c_str(), c_masterSystem, port);
        sysroot.write(c_settingsFile, settings);
        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string> { "all" });
        ASSERT_TRUE(zev->started());
        deadline.watch(zev->pid());
        ASSERT_TRUE(waitMaster("phase=online", testDeadlineMs(30000))) << output();
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = master->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }

    // The master's state once its conditions hold, asked in short rounds.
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

    // Until the last string the master received is this one.
    bool waitString(const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            auto last = master->ask("master-last name=String_DM");
            if (last.ok && last.fields.count("text") != 0 && last["text"] == hexOf(text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The last custom event the master received once it is this event.
    VorpCodecPeer::Answer waitEvent(int eventType, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        VorpCodecPeer::Answer last;
        while (Clock::now() < end) {
            last = master->ask("master-last name=Custom_DM");
            if (last.ok && last.number("event_type") == eventType)
                return last;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        last.ok = false;
        return last;
    }

    // A command string from the master on port 1.
    void command(const std::string& text)
    {
        ask("net-send cmd=Command_MD device=" + std::to_string(c_deviceNumber)
            + " port=1 system=" + std::to_string(c_masterSystem) + " text_type=1 text=" + hexOf(text));
    }

    // One contact of the multi-touch protocol with slots, as the kernel
    // writes it: down (a tracking id) at (x, y), or up (-1).
    void touch(int x, int y, bool down)
    {
        std::vector<input_event> records;
        auto put = [&](uint16_t type, uint16_t code, int32_t value) {
            input_event record {};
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

    // A finger down and up on the middle of the area.
    void press(const Area& area)
    {
        const int x = area.left + area.width / 2;
        const int y = area.top + area.height / 2;
        touch(x, y, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        touch(x, y, false);
    }

    // How often the program's output holds text.
    size_t outputCount(const std::string& text) const
    {
        const std::string log = output();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    bool waitOutputCount(const std::string& text, size_t n, int ms) const
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (outputCount(text) < n) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // Runs open, then waits until the popup it opens is on screen. A popup
    // that comes with an effect is on screen once the effect is over: until
    // then a touch goes to what lies under it, even while the picture shows
    // the popup whole in its place.
    bool openedOnScreen(const std::string& popup, const std::function<void()>& open, int ms)
    {
        const std::string line = "PopupView::setOnScreen(1) " + popup + "\n";
        const size_t before = outputCount(line);
        open();
        return waitOutputCount(line, before + 1, ms);
    }

    // The master's last custom event once it is this one with this value
    // (the word after the event's id).
    bool waitCustomEvent(int type, int value, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            const auto last = master->ask("master-last name=Custom_DM");
            if (last.ok && last.number("event_type") == type && last.number("event_flag") == value)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The screen as fbshot saves it into file; empty when it cannot.
    std::vector<GfRgb> shoot(const std::string& file, int* width, int* height)
    {
        const std::string line = std::string(ZEV_BIN_DIR) + "/fbshot '" + file + "'";
        if (std::system(line.c_str()) != 0)
            return {};
        return golden::readPng(file, width, height);
    }

    // The area's pixels in a picture of the screen width pixels wide; empty
    // when the area is not all on it.
    static std::vector<GfRgb> areaOf(const std::vector<GfRgb>& screen, int width, int height, const Area& area)
    {
        if (screen.empty() || width < area.left + area.width || height < area.top + area.height)
            return {};
        std::vector<GfRgb> pixels;
        for (int y = area.top; y < area.top + area.height; ++y)
            for (int x = area.left; x < area.left + area.width; ++x)
                pixels.push_back(screen[static_cast<size_t>(y) * width + x] & 0x00FFFFFFu);
        return pixels;
    }

    // The area's pixels in a picture of the screen saved into file; empty
    // when fbshot cannot take one.
    std::vector<GfRgb> shootArea(const std::string& file, const Area& area)
    {
        int width = 0;
        int height = 0;
        const std::vector<GfRgb> screen = shoot(file, &width, &height);
        return areaOf(screen, width, height, area);
    }

    // Shots taken while the screen is at rest, until done holds for one;
    // empty at the deadline. interval is the time after a shot that done
    // refused; a rest that has not come yet is asked for more often.
    template <class Shot, class Done>
    std::vector<GfRgb> steady(std::chrono::milliseconds interval, int ms, Shot shot, Done done)
    {
        const ZevScreenRest rest(sysroot);
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            std::vector<GfRgb> picture = rest.atRest(shot);
            if (!picture.empty() && done(picture))
                return picture;
            std::this_thread::sleep_for(picture.empty() ? c_restPoll : interval);
        }
        return {};
    }

    // Whether the area of a picture width pixels wide holds more than one
    // colour (its texts are drawn).
    static bool drawn(const std::vector<GfRgb>& picture, int width, int height, const Area& area)
    {
        if (width < area.left + area.width || height < area.top + area.height)
            return false;
        const GfRgb first = picture[static_cast<size_t>(area.top) * width + area.left];
        for (int y = area.top; y < area.top + area.height; ++y)
            for (int x = area.left; x < area.left + area.width; ++x)
                if (picture[static_cast<size_t>(y) * width + x] != first)
                    return true;
        return false;
    }

    // The next steady picture of the screen, saved into file, that differs
    // from before and has the area drawn; empty at the deadline.
    std::vector<GfRgb> nextDrawn(const std::string& file, const std::vector<GfRgb>& before, const Area& area, int ms)
    {
        int width = 0;
        int height = 0;
        return steady(
            std::chrono::milliseconds(400), ms, [&] { return shoot(file, &width, &height); },
            [&](const std::vector<GfRgb>& picture) {
                return picture != before && drawn(picture, width, height, area);
            });
    }

    // Whether the screen, saved into file, comes steady with the area drawn
    // (shown) or of one colour (not shown) before the deadline.
    // Waits until the screen rests with the area showing the reference
    // picture: a page whose texts are filled after its flip rests once
    // before they are drawn. The last shot is then compared with the
    // reference, so one that never came is written beside it.
    ::testing::AssertionResult restsShowing(const std::string& reference, const Area& area, int ms)
    {
        int width = 0;
        int height = 0;
        const std::vector<GfRgb> expected
            = golden::readPng(std::string(ZEV_REF_IMGS) + "/" + reference, &width, &height);
        const auto sameColours = [&](const std::vector<GfRgb>& pixels) {
            if (pixels.size() != expected.size())
                return false;
            for (size_t i = 0; i < pixels.size(); ++i)
                if ((pixels[i] & 0xFFFFFFu) != (expected[i] & 0xFFFFFFu))
                    return false;
            return true;
        };
        const std::string shot = sysroot.path("/tmp/rest-shot.png");
        std::vector<GfRgb> last;
        steady(
            std::chrono::milliseconds(100), ms, [&] { return shootArea(shot, area); },
            [&](const std::vector<GfRgb>& pixels) {
                last = pixels;
                return sameColours(pixels);
            });
        const std::string crop = sysroot.path("/tmp/rest-crop.png");
        if (last.empty() || !golden::writePng(crop, last.data(), area.width, area.height, area.width * 4))
            return ::testing::AssertionFailure() << reference << ": the screen never came to rest";
        return golden::fileMatches(reference, crop);
    }

    bool steadyShowing(const std::string& file, const Area& area, bool shown, int ms)
    {
        int width = 0;
        int height = 0;
        return !steady(
            std::chrono::milliseconds(400), ms, [&] { return shoot(file, &width, &height); },
            [&](const std::vector<GfRgb>& picture) {
                return drawn(picture, width, height, area) == shown;
            }).empty();
    }

    // Runs change, then waits until the screen rests on a picture other than
    // the one before it: what change brought (a page, a field's new text) is
    // drawn, and a page's views take touches. False at the deadline.
    bool changesScreen(const std::function<void()>& change, int ms)
    {
        const std::string file = sysroot.path("/tmp/change.png");
        int width = 0;
        int height = 0;
        auto screen = [&] { return shoot(file, &width, &height); };
        const std::vector<GfRgb> before
            = steady(std::chrono::milliseconds(100), ms, screen, [](const std::vector<GfRgb>&) { return true; });
        change();
        return !before.empty()
            && !steady(std::chrono::milliseconds(100), ms, screen, [&](const std::vector<GfRgb>& picture) {
                   return picture != before;
               }).empty();
    }

    // The master's flip to page, once the screen, saved into file, comes
    // steady, other than before the flip and with the area drawn.
    bool flipShowing(const std::string& page, const std::string& file, const Area& area, int ms)
    {
        int width = 0;
        int height = 0;
        const std::vector<GfRgb> before = steady(
            std::chrono::milliseconds(400), ms, [&] { return shoot(file, &width, &height); },
            [](const std::vector<GfRgb>&) { return true; });
        command("PAGE-" + page);
        return !before.empty() && !nextDrawn(file, before, area, ms).empty();
    }

    int m_device = -1;
    std::unique_ptr<ReadyPeer> systemCallHelper;
    std::unique_ptr<VorpCodecPeer> master;
    std::unique_ptr<ZevProcess> zev;
};
