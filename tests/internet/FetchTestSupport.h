// The fixture of the fetch tests: a system root, the panel's side of the
// resources (states find theirs by name here), a broker of the test's own, a
// recorder of the custom events to the master, and buttons whose states show
// dynamic images.
#pragma once

#include "support/HttpPeers.h"

#include "base/EventLogger.h"
#include "base/TimerManager.h"
#include "base/nStringVariant.h"
#include "core/ISipUserAgent.h"
#include "core/IntercomInterface.h"
#include "core/MediaManagerInterface.h"
#include "event/Router.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfImageCacheManager.h"
#include "internet/ImageBroker.h"
#include "internet/TcpRequest.h"
#include "internet/URL.h"
#include "kv/kvTimeScale.h"
#include "settings/LocalInfo.h"
#include "support/Eventually.h"
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"
#include "ui/views/ModelView.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fetchtest {

// Sets up what a fetch needs and takes it down again in a fixed order. SetUp() registers the
// panel, the broker factory and the master router where the program looks for them; resource()
// then adds a URL under a name, button() builds states that refer to that name, and show() puts
// them on screen. The panel and the router keep their data behind a mutex, so they may be called
// from a thread other than the test's. TearDown() drops buttons and resources first, then the
// broker, and only then what its requests could still call.
class ResourcePanel : public ModelPanelInterface {
public:
    std::shared_ptr<URLInterface> getResource(const GfString& name) override
    {
        std::lock_guard lock(m_mutex);
        // The shared pointer is copied out under the lock, so a clear() right after it cannot
        // destroy a URL the caller still uses. An unknown name gives null.
        auto it = m_resources.find(name);
        return it == m_resources.end() ? nullptr : it->second;
    }
    void add(const std::shared_ptr<URL>& url)
    {
        std::lock_guard lock(m_mutex);
        // A second resource of the same name replaces the first. The key is the name at this
        // moment; a later change of the URL's name is not followed.
        m_resources[url->getName()] = url;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        // Drops the panel's references only: a URL lives on while something else holds it.
        m_resources.clear();
    }

private:
    std::mutex m_mutex;
    std::map<GfString, std::shared_ptr<URLInterface>> m_resources;
};

// Stands in for a real view so that a button can live without a window: it draws nothing, always
// claims to be on screen, and counts the redraws asked for.
class QuietView : public ModelView {
public:
    void setRect(const GfRect&) override { }
    void invalidate() override { ++invalidates; }
    void refresh() override { }
    void enabledChanged() override { }
    void visibilityChanged() override { }
    bool isOnScreen() const override { return true; }
    void createControllers() override { }
    void playStateSound() override { }
    void stopLevelRamp() override { }
    void submitText(CommandData&) override { }
    void executeViewCommand(CommandData&) override { }
    bool handleMouseEvent(MouseEvent*) override { return true; }
    GfRect getTextRect() const override { return {}; }
    // Atomic because invalidate() may be called from another thread while the test reads the
    // count.
    std::atomic<int> invalidates { 0 };
};

// The completion events the master would get.
class CompletionRouter : public Router {
public:
    // Keeps only completion events on port 1 and drops the rest silently. An event without text is
    // stored as an empty string, so the number of texts still equals the number of events.
    int customEvent(uint16_t port, uint16_t, uint16_t eventId, uint16_t, int32_t, int32_t, int32_t,
        const nStringVariant* text) override
    {
        std::lock_guard lock(m_mutex);
        if (port == 1 && eventId == URL::c_completionEvent)
            m_texts.push_back(text ? std::string(text->view()) : std::string());
        return 0;
    }
    // Returns a copy, so a test can go through it while further events arrive.
    std::vector<std::string> texts()
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

// The resources' services, apart from the application's registry; they
// outlive every resource a test leaves behind, and hold nothing between
// tests.
inline ServiceSlot<MediaManagerInterface> g_media;
inline ServiceSlot<IntercomInterface> g_intercom;
inline ServiceSlot<ISipUserAgent> g_sipUserAgent;
inline UrlServices urlServices()
{
    return { g_media.ref(), g_intercom.ref(), g_sipUserAgent.ref() };
}

// A clock the refresh timers run on, moved by the test.
inline std::atomic<uint64_t> g_now { 1000000 };
// Reading does not advance the time: timers on this clock stand still until a test moves g_now.
// The fixture does not reset g_now, so a test must count from its current value, not from 1000000.
inline uint64_t manualClock()
{
    return g_now.load();
}

class FetchTest : public SysRootTest {
protected:
    void SetUp() override
    {
        ModelPanelInterface::set(&panel);
        ImageBroker::setClassFactory(new ImageBrokerClassFactory);
        StringCommandDispatcher::getInstance()->registerRouter(&master, 1);
        // The log is shared by the whole process; without this eventLogHas() could find an entry
        // of an earlier test.
        EventLogger::instance()->clearAllLogs();
    }
    void TearDown() override
    {
        // The buttons go while panel, broker and master are still registered, so whatever their
        // destruction calls is still there.
        buttons.clear();
        panel.clear();
        // The broker's requests are joined here.
        ImageBroker::setClassFactory(nullptr);
        // Must follow the joining of the requests: one still running could otherwise report its
        // completion to a router that is gone.
        StringCommandDispatcher::getInstance()->unregisterRouter(&master, 1);
        ModelPanelInterface::set(nullptr);
        g_media.held = nullptr;
        g_intercom.held = nullptr;
        g_sipUserAgent.held = nullptr;
        // The time scale is global, so a test that changed it would alter the timing of the next
        // one.
        kvTimeScaleSet(1.0);
        // The cache outlives the test too: an image left under a name would let cachedWidth()
        // succeed later without any fetch.
        GfImageCacheManager::getInstance()->purgeCache(GfImageCacheManager::c_purgeImageRam);
    }

    // The URL joins the panel only after its address is set, so a state never finds it half
    // described. A test that moves the time itself passes its own timer manager.
    std::shared_ptr<URL> resource(const std::string& name, const std::string& host, const std::string& path,
        const std::string& file, TimerManager& timers = programTimers())
    {
        std::shared_ptr<URL> url = URL::create(GfString(name.c_str()), urlServices(), timers);
        url->parseXmlToken(URL::Protocol, "http");
        url->parseXmlToken(URL::Host, host.c_str());
        url->parseXmlToken(URL::Path, path.c_str());
        url->parseXmlToken(URL::File, file.c_str());
        panel.add(url);
        return url;
    }

    // A visible button with n states, each showing the resource's image.
    Button& button(const std::string& resourceName, int states, const std::string& name = "cam")
    {
        // Held by pointer, so the reference returned stays valid when later calls make the vector
        // grow.
        auto made = std::make_unique<Button>(nullptr);
        made->setParameterNoScale(Model::Width, "100", nullptr);
        made->setParameterNoScale(Model::Height, "80", nullptr);
        made->setParameterNoScale(Model::Name, name.c_str(), nullptr);
        for (int i = 0; i < states; ++i)
            made->addState(std::make_unique<State>(made.get()), i);
        made->setView(std::make_unique<QuietView>());
        // A loop of its own, after the view is set: the button is complete before the first state
        // names the resource.
        for (int i = 0; i < states; ++i)
            made->getState(i)->setBitmap(GfString(resourceName.c_str()), false);
        buttons.push_back(std::move(made));
        return *buttons.back();
    }

    static void show(Button& b)
    {
        for (int i = 0; i < b.getStateCount(); ++i)
            b.getState(i)->setOnScreen(true, true);
    }

    // Read under the model's lock, as the drawing reads it.
    static bool redrawNeeded(State& state)
    {
        ModelLock lock(*state.getOwner());
        return state.isRedrawNeeded();
    }

    // The cached image of the name: its width, 0 without one.
    static int cachedWidth(const GfString& name)
    {
        GfImageCacheManager* cache = GfImageCacheManager::getInstance();
        GfImage* image = cache->getImage(cache->getMemoryImageKey(name));
        if (!image)
            return 0;
        // The width is read before the mutex is released; after that the image must not be
        // touched. The early return above has no image and so nothing to release.
        const int width = image->getWidth();
        cache->releaseImageMutex(image);
        return width;
    }

    static bool eventLogHas(const std::string& text)
    {
        // Matches any part of a message, and skips an index that yields no entry.
        EventLogger* log = EventLogger::instance();
        for (int i = 0; i < log->getLogCount(); ++i)
            if (auto entry = log->getLog(i))
                if (std::string(entry->getMessage()).find(text) != std::string::npos)
                    return true;
        return false;
    }

    // Gives the real path inside the test's own root. Asking twice for a name gives the same
    // directory, with its contents kept.
    std::string temp(const std::string& name) const
    {
        const std::string path = sysroot.path("/tmp/" + name);
        std::filesystem::create_directories(path);
        return path;
    }

    ResourcePanel panel;
    CompletionRouter master;
    // Declared last and so destroyed first, before the panel and the master.
    std::vector<std::unique_ptr<Button>> buttons;
};

} // namespace fetchtest
