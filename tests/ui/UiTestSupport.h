// Shared pieces of the object-model tests: a panel with a screen, a view that
// records what its model asks of it, a router that records custom events, and
// a fixture that points the file loader at the fixture project.
#pragma once

#include "base/nStringVariant.h"
#include "core/App.h"
#include "event/Router.h"
#include "support/TempSysRoot.h"
#include "ui/panel/PanelServices.h"
#include "ui/views/ModelView.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace uitest {

inline const std::string c_data = std::string(ZEV_TEST_DATA) + "/";

// The services as the program hands them to its panel: the application's
// slots, where the tests register their fakes. Taken on the first ask, so a
// test that never asks makes no application.
class AppServices {
public:
    const PanelServices& get() const
    {
        std::call_once(m_once, [this] { m_services = panelServicesOf(*App::getInstance()); });
        return m_services;
    }

private:
    mutable std::once_flag m_once;
    mutable PanelServices m_services;
};

class ScreenPanel : public ModelPanelInterface {
public:
    const PanelServices& services() const override { return app.get(); }
    int screenWidth() override { return width; }
    int screenHeight() override { return height; }
    int marqueeSpeed() override { return speed; }
    void markVideoWindowsDirty() override { ++videoDirty; }
    void setInputFocus(Model* page, Model* element) override
    {
        focusPage = page;
        focusElement = element;
    }
    void switchNavFocusToModel(Model* model, uint32_t, bool) override
    {
        navTarget = model;
        ++navSwitches;
    }

    int width = 800;
    int height = 480;
    int speed = 1;
    std::atomic<int> videoDirty { 0 };
    Model* focusPage = nullptr;
    Model* focusElement = nullptr;
    Model* navTarget = nullptr;
    int navSwitches = 0;
    AppServices app;
};

class RecordingView : public ModelView {
public:
    void setRect(const GfRect& r) override { rect = r; }
    void invalidate() override { ++invalidates; }
    void refresh() override { ++refreshes; }
    void enabledChanged() override { ++enabledChanges; }
    void visibilityChanged() override { ++visibilityChanges; }
    bool isOnScreen() const override { return onScreen; }
    void createControllers() override { ++controllerBuilds; }
    void playStateSound() override { ++sounds; }
    void stopLevelRamp() override { ++rampStops; }
    void submitText(CommandData&) override { ++submits; }
    void executeViewCommand(CommandData&) override { ++viewCommands; }
    bool handleMouseEvent(MouseEvent*) override
    {
        ++mouseEvents;
        return true;
    }
    GfRect getTextRect() const override { return textRect; }

    GfRect rect;
    GfRect textRect { 0, 0, 99, 29 };
    bool onScreen = true;
    std::atomic<int> invalidates { 0 };
    std::atomic<int> refreshes { 0 };
    int enabledChanges = 0;
    int visibilityChanges = 0;
    std::atomic<int> controllerBuilds { 0 };
    std::atomic<int> sounds { 0 };
    int rampStops = 0;
    int submits = 0;
    int viewCommands = 0;
    int mouseEvents = 0;
};

// Gives the model a recording view and returns it.
inline RecordingView* attachView(Model& model)
{
    auto view = std::make_unique<RecordingView>();
    RecordingView* raw = view.get();
    model.setView(std::move(view));
    return raw;
}

struct CustomEvent {
    uint16_t port;
    uint16_t address;
    uint16_t id;
    uint16_t flag;
    int32_t value1;
    int32_t value2;
    int32_t value3;
    std::string text;
    bool hasText;
};

class EventRouter : public Router {
public:
    int customEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t flag, int32_t value1, int32_t value2,
        int32_t value3, const nStringVariant* text) override
    {
        std::lock_guard lock(m_mutex);
        events.push_back({ port, address, eventId, flag, value1, value2, value3,
            text ? std::string(text->view()) : std::string(), text != nullptr });
        return 0;
    }
    std::vector<CustomEvent> taken()
    {
        std::lock_guard lock(m_mutex);
        return std::move(events);
    }

    std::vector<CustomEvent> events;

private:
    std::mutex m_mutex;
};

// Every test under its own system root, with the screen panel installed and
// the file loader on the fixture project.
class UiTest : public SysRootTest {
protected:
    void SetUp() override
    {
        ModelPanelInterface::set(&panel);
        // The panel reads its data under the system root.
        std::filesystem::create_directories(sysroot.path("/opt/qel/user"));
        std::filesystem::copy(
            c_data + "project", sysroot.path("/opt/qel/user/project"), std::filesystem::copy_options::recursive);
        XmlDataPaths::getInstance()->setDataDirectory(GfString("/opt/qel/user/"));
        XmlDataPaths::getInstance()->setProjectDirectoryName(GfString("project/"));
    }
    void TearDown() override { ModelPanelInterface::set(nullptr); }

    // A button of a page with states 0 and 1 holding the texts given.
    std::unique_ptr<Button> makeButton(Model* parent, int l, int t, int w, int h, int states = 2)
    {
        auto button = std::make_unique<Button>(parent);
        button->setParameterNoScale(Model::Left, std::to_string(l).c_str(), nullptr);
        button->setParameterNoScale(Model::Top, std::to_string(t).c_str(), nullptr);
        button->setParameterNoScale(Model::Width, std::to_string(w).c_str(), nullptr);
        button->setParameterNoScale(Model::Height, std::to_string(h).c_str(), nullptr);
        for (int i = 0; i < states; ++i)
            button->addState(std::make_unique<State>(button.get()), i);
        return button;
    }

    ScreenPanel panel;
};

} // namespace uitest
