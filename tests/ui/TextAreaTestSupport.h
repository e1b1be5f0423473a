// The text-field tests' fixture: a Panel of its own with real page views, a
// page "Home" holding the text areas a test makes (with their own views on a
// driven clock), the panel's keyboard router as the fields' text-entry
// router, and the strings the master receives on port 1.
#pragma once

#include "PanelFocusSupport.h"

#include "base/TimerManager.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/KeyboardEvent.h"
#include "resources/FontEntry.h"
#include "resources/FontList.h"
#include "ui/views/GfEditRect.h"
#include "ui/views/TextAreaView.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/TextArea.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace textareatest {

inline std::atomic<uint64_t> g_now { 0 };
inline uint64_t drivenClock()
{
    return g_now.load();
}

inline std::string narrow(const GfWideString& text)
{
    std::string out;
    for (wchar_t c : text)
        out.push_back(c == L'\n' ? '|' : static_cast<char>(c));
    return out;
}

inline GfWideString wide(const char* text)
{
    return GfWideString(text, text + std::strlen(text));
}

// The channels the panel sets on port 1 (channelOutput), as "port:channel=state".
class ChannelPushes : public Router {
public:
    ChannelPushes() { ChannelDispatcher::getInstance()->registerRouter(this, 1); }
    ~ChannelPushes() override { ChannelDispatcher::getInstance()->unregisterRouter(this, 1); }
    void channelOutput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::to_string(port) + ":" + std::to_string(channel) + "=" + std::to_string(state));
    }
    std::vector<std::string> taken()
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_lines);
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class TextAreaTest : public panelfocustest::PanelFixture {
protected:
    using Tokens = std::vector<std::pair<int, const char*>>;

    void SetUp() override
    {
        PanelFixture::SetUp();
        g_now.store(0);
        ViewPanelInterface::set(&subject.views());
        ModelPanelInterface::set(&subject);
        subject.keyboard().setTimers(timers);
        home = makePage("Home");
    }
    void TearDown() override
    {
        fields.clear();
        ModelPanelInterface::set(&panel);
        ViewPanelInterface::set(nullptr);
        PanelFixture::TearDown();
    }

    // A field of the page (before show), with its tokens and its two states.
    TextArea* field(const Tokens& tokens = {}, int left = 10, int top = 10, int width = 200, int height = 30)
    {
        auto made = std::make_unique<TextArea>(home.get(), clock);
        pagetest::setNumber(*made, Model::Left, left);
        pagetest::setNumber(*made, Model::Top, top);
        pagetest::setNumber(*made, Model::Width, width);
        pagetest::setNumber(*made, Model::Height, height);
        for (int i = 0; i < 2; ++i)
            made->addState(std::make_unique<State>(made.get()), i);
        for (const auto& [token, text] : tokens)
            made->setParameterNoScale(token, text, nullptr);
        home->addButton(made.get());
        fields.push_back(std::move(made));
        return fields.back().get();
    }
    // Enters the page and shows it: the fields get their views.
    void show()
    {
        shownPage = home.get();
        subject.pageStore().addPage(std::move(home));
        ASSERT_TRUE(subject.flip("Home", true, false));
        master.taken();
    }
    static TextAreaView& viewOf(TextArea* area) { return *area->getTextAreaView(); }
    static std::string shown(TextArea* area) { return narrow(viewOf(area).editRect().getText()); }
    void focus(TextArea* area) { subject.focus().setInputFocus(pageViewOf(shownPage), &viewOf(area)); }

    // A key of the popups or the keypad: pushed and released.
    static void key(TextArea* area, int channel, const char* text = "")
    {
        viewOf(area).userInput(channel, 1, GfString(text));
        viewOf(area).userInput(channel, 0, GfString(text));
    }
    static void type(TextArea* area, const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c)
            key(area, TextAreaView::Character, std::string(1, *c).c_str());
    }
    static void command(TextArea* area, uint32_t id, uint16_t word = 0, const char* text = nullptr)
    {
        CommandData data;
        data.clear();
        if (text != nullptr)
            std::snprintf(data.record<CmdTextRecord>().text, CommandData::c_textSize, "%s", text);
        else
            data.record<CmdWordsRecord>().values[0] = word;
        data.id = id;
        area->executeCommand(data);
    }
    // The master text of the first state, as "^TXT-" leaves it.
    static void setText(TextArea* area, const char* text)
    {
        area->getState(0)->setText(wide(text));
        area->redrawState(area->getState(0));
    }
    std::vector<std::string> sent()
    {
        std::vector<std::string> out;
        for (const std::string& line : master.taken())
            if (line.rfind("1:", 0) == 0)
                out.push_back(line.substr(2));
        return out;
    }
    // Runs the driven clock on by ms in steps of step, firing what is due;
    // each callback's time goes to fired.
    void advance(uint64_t ms, uint64_t step = 5, std::vector<uint64_t>* fired = nullptr, int timerId = 0,
        TextAreaView* view = nullptr)
    {
        const uint64_t end = g_now.load() + ms;
        while (g_now.load() < end) {
            g_now.fetch_add(step);
            for (;;) {
                const int before = view != nullptr ? view->getRepeatCount() : 0;
                const bool any = clock.fastThread().fireNext() || clock.slowThread().fireNext();
                if (!any)
                    break;
                if (fired != nullptr && view != nullptr && timerId == 2 && view->getRepeatCount() != before)
                    fired->push_back(g_now.load());
            }
        }
    }
    // Font 41, DejaVu Sans 12 points, for the fields that draw.
    void installFont()
    {
        const std::string fonts = sysroot.path("/opt/qel/user/project/fonts");
        std::filesystem::create_directories(fonts);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts + "/sans.ttf",
            std::filesystem::copy_options::overwrite_existing);
        XmlDataPaths::getInstance()->setDataDirectory(GfString(sysroot.path("/opt/qel/user/").c_str()));
        auto* entry = new FontEntry(41, GfString("sans.ttf"), GfString("Sans"), 12, 0, 0);
        entry->realize();
        XmlDataPaths::getInstance()->setDataDirectory(GfString("/opt/qel/user/"));
        FontList::getInstance()->addFont(entry);
    }

    TimerManager clock { drivenClock };
    std::unique_ptr<Page> home;
    Page* shownPage = nullptr;
    // Before the panel's pages go: their views refer to the page views.
    std::vector<std::unique_ptr<TextArea>> fields;
};

} // namespace textareatest
