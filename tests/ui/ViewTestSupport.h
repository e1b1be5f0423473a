// Pieces of the view and controller tests: a panel that records what the
// views ask of it, a router that records every channel, level, string and
// command in one ordered log, a video interface that keeps its touch records,
// and a fixture with the button view installed.
#pragma once

#include "UiTestSupport.h"
#include "support/FakePhal.h"

#include "base/nVariant.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"
#include "phal/PHALKeeper.h"
#include "phal/PHALVideoRGB.h"
#include "settings/LocalInfo.h"
#include "ui/panel/PageFlipCommand.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/views/ButtonView.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/BorderStyleSource.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace viewtest {

// Touches, placements and input selections are kept apart for checks of their values; calls holds
// the last two together for checks of their order. The mutex guards the touch records alone.
class VideoRecorder : public PHALVideoRGB {
public:
    int sendVideoTouch(uint8_t slot, const uint8_t* touch) override
    {
        std::lock_guard lock(mutex);
        // Copies the five bytes, so the caller may reuse its buffer; touch must point to at least
        // five.
        records.push_back({ slot, { touch[0], touch[1], touch[2], touch[3], touch[4] } });
        return 0;
    }
    void selectVideoInput(uint8_t window, int input) override
    {
        calls.push_back("input " + std::to_string(window) + " " + std::to_string(input));
    }
    void vrSetRect(uint8_t slot, int x, int y, int width, int height) override
    {
        placed.push_back({ slot, x, y, width, height });
        calls.push_back("rect " + std::to_string(slot));
    }
    struct Touch {
        uint8_t slot;
        std::array<uint8_t, 5> bytes;
    };
    std::vector<Touch> records;
    std::vector<std::array<int, 5>> placed;
    // Input selections and placements, in call order.
    std::vector<std::string> calls;
    std::mutex mutex;
};

// One ordered log of what reached the panel and the routers.
class Traffic {
public:
    // May be called from several threads; the lock fixes the order in which their lines appear.
    void add(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    std::vector<std::string> taken()
    {
        std::lock_guard lock(m_mutex);
        // Moving the lines out empties the log, so a second call returns just what came in
        // between. The result is built before the lock is released.
        return std::move(m_lines);
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A border style source that knows one style.
class OneBorderStyle : public BorderStyleSource {
public:
    OneBorderStyle(const char* name, Insets frame, Insets text)
        : m_name(name)
        , m_frame(frame)
        , m_text(text)
    {
    }
    bool getBorderStyle(const GfString& name, Style& out) override
    {
        // An unknown name leaves out as it was and returns false.
        if (name != m_name)
            return false;
        out.name = name;
        out.frame = m_frame;
        out.text = m_text;
        return true;
    }

private:
    GfString m_name;
    Insets m_frame;
    Insets m_text;
};

// The platform of the tests: its video interface is the recorder.
class VideoPhal : public FakePhal {
public:
    explicit VideoPhal(VideoRecorder& video)
        : m_video(video)
    {
    }
    // Hands out the same recorder that RecordingPanel::getVideo returns, so calls made by either
    // way end up in one place.
    PHALVideoRGB* getPhalVideo() override { return &m_video; }

private:
    VideoRecorder& m_video;
};

// Stands in for the panel and turns what the views ask for into log lines. The button or view that
// asks is not logged, so a test with several buttons can't tell them apart by these lines.
class RecordingPanel : public ViewPanelInterface {
public:
    explicit RecordingPanel(Traffic& traffic)
        : m_traffic(traffic)
    {
    }
    void playSingleBeep() override { m_traffic.add("beep"); }
    void playDoubleBeep() override { m_traffic.add("double beep"); }
    PHALVideoRGB* getVideo() override { return &video; }
    uint32_t mouseClickReportMask() override { return clickMask; }
    void runCommand(const GfString& text) override { m_traffic.add("run " + std::string(text)); }
    void setBlinking(Button*, bool on) override { m_traffic.add(on ? "blink on" : "blink off"); }
    void setMarquee(Button*, bool on) override { m_traffic.add(on ? "marquee on" : "marquee off"); }
    void showPasswordPrompt(const GfString& popup, ButtonView*, PromptDone done) override
    {
        m_traffic.add("prompt " + std::string(popup));
        // The callback is kept and not run, so a test decides when and how the prompt is answered.
        prompt = std::move(done);
    }

    VideoRecorder video;
    // With mask 0 no pointer button is reported until a test sets one.
    uint32_t clickMask = 0;
    PromptDone prompt;

private:
    Traffic& m_traffic;
};

// Page flips as the page-flip commands ask for them.
class FlipRecorder : public PagePanelInterface {
public:
    explicit FlipRecorder(Traffic& traffic)
        : m_traffic(traffic)
    {
    }
    // Logs the page name and drops the other arguments.
    void flipToPage(const GfString& name, bool, bool, const GfString&, uint32_t, uint32_t, bool) override
    {
        m_traffic.add("flip " + std::string(name));
    }

private:
    Traffic& m_traffic;
};

// Writes device traffic as short text: "ch port,channel=state", "lv port,level=value", "str port
// text" and "cmd port text". The tests compare these lines literally, so a change of format breaks
// them.
class TrafficRouter : public Router {
public:
    explicit TrafficRouter(Traffic& traffic)
        : m_traffic(traffic)
    {
    }
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        m_traffic.add("ch " + std::to_string(port) + "," + std::to_string(channel) + "=" + std::to_string(state));
    }
    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification*) override
    {
        // The level is logged as an integer, so a fraction does not show. value must not be null.
        m_traffic.add(
            "lv " + std::to_string(port) + "," + std::to_string(level) + "=" + std::to_string(value->toInt()));
    }
    int stringInput(uint16_t port, const nStringVariant* text) override
    {
        m_traffic.add("str " + std::to_string(port) + " " + std::string(text->view()));
        return 0;
    }
    int commandInput(uint16_t port, const nStringVariant* text) override
    {
        m_traffic.add("cmd " + std::to_string(port) + " " + std::string(text->view()));
        return 0;
    }

private:
    Traffic& m_traffic;
};

// The defaults are finger 0 and button bit 1, enough for tests with one finger.
inline MouseEvent event(uint32_t type, int x, int y, int id = 0, uint32_t buttons = 1)
{
    return MouseEvent(type, EventPoint { x, y, id }, buttons);
}

// Puts the recorders in place of the program's global panel, platform and routers for one test. A
// test acts on a button from shown() and then reads the result from traffic or viewPanel.
class ViewTest : public uitest::UiTest {
protected:
    static constexpr std::array<uint16_t, 3> c_ports { 1, 2, 3 };

    void SetUp() override
    {
        UiTest::SetUp();
        PHALKeeper::getInstance()->setPhal(&phal);
        // Has to come before a button makes its view, since view() casts to ButtonView.
        ButtonView::install();
        ViewPanelInterface::set(&viewPanel);
        PagePanelInterface::set(&flips);
        // Channels and commands on other ports are not recorded.
        for (uint16_t port : c_ports) {
            ChannelDispatcher::getInstance()->registerRouter(&router, port);
            LevelDispatcher::getInstance()->registerRouter(&router, port);
            StringCommandDispatcher::getInstance()->registerRouter(&router, port);
        }
        // LocalInfo is a singleton and outlives the test, so the settings are set to known values
        // each time. With both beeps off, a press logs no beep unless a test turns one on.
        settings()->setSingleBeep(0);
        settings()->setDoubleBeep(0);
        settings()->setSecurityProfile(0);
        settings()->setServiceAccessCode(GfString());
    }
    void TearDown() override
    {
        for (uint16_t port : c_ports) {
            ChannelDispatcher::getInstance()->unregisterRouter(&router, port);
            LevelDispatcher::getInstance()->unregisterRouter(&router, port);
            StringCommandDispatcher::getInstance()->unregisterRouter(&router, port);
        }
        // The globals point at members of this fixture and must be cleared before it is destroyed.
        // The base class is torn down last, as it was set up first.
        ViewPanelInterface::set(nullptr);
        PagePanelInterface::set(nullptr);
        Button::setViewFactory(nullptr);
        PHALKeeper::getInstance()->setPhal(nullptr);
        UiTest::TearDown();
    }
    static LocalInfo* settings() { return LocalInfo::getInstance(); }

    // A button with a button view, on screen.
    std::unique_ptr<Button> shown(
        int l, int t, int w, int h, std::initializer_list<std::pair<int, const char*>> tokens = {})
    {
        auto button = makeButton(nullptr, l, t, w, h);
        // The tokens are set before the view is made, so its first controllers already see the
        // channel and port.
        for (const auto& [token, text] : tokens)
            button->setParameterNoScale(token, text, nullptr);
        button->createView(nullptr);
        view(*button)->setOnScreen(true);
        // Throws away what making and showing the button logged, so a test starts with an empty
        // log.
        traffic.taken();
        return button;
    }
    // The cast is unchecked: the button must already have a view, made while the ButtonView
    // factory was installed.
    static ButtonView* view(Button& button) { return static_cast<ButtonView*>(button.getView()); }

    // The order of these members matters: the later ones keep references to traffic, and phal
    // refers to the video recorder inside viewPanel.
    Traffic traffic;
    RecordingPanel viewPanel { traffic };
    FlipRecorder flips { traffic };
    VideoPhal phal { viewPanel.video };
    TrafficRouter router { traffic };
};

} // namespace viewtest
