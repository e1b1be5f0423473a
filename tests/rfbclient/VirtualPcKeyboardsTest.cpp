// The virtual-PC view's keyboards for host, password and port open the
// project's own popup where the project replaces the system one.
#include "rfbclient/VirtualPc.h"
#include "rfbclient/VirtualPcView.h"
#include "support/CategoryLogLines.h"
#include "ui/panel/Panel.h"
#include "ui/panel/Popup.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/State.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// One test body serves all rows because open is a pointer to member; projectPopup is both the page
// SetUp registers and the name looked for in the log.
struct KeyboardRow {
    const char* name;
    void (VirtualPcView::*open)();
    const char* projectPopup;
};

class VirtualPcKeyboards : public ::testing::TestWithParam<KeyboardRow> {
protected:
    void SetUp() override
    {
        // The global interface points into this fixture's panel, so TearDown must clear it before
        // the panel is destroyed.
        ViewPanelInterface::set(&panel.views());
        auto popup = std::make_unique<Popup>();
        popup->setParameterNoScale(Page::PageName, GetParam().projectPopup, nullptr);
        popup->addState(std::make_unique<State>(popup.get()), 0);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no row runs without its
        // popup.
        ASSERT_TRUE(panel.pageStore().addPopup(std::move(popup)));
    }
    void TearDown() override { ViewPanelInterface::set(nullptr); }

    Panel panel;
};

TEST_P(VirtualPcKeyboards, OpenTheProjectsPopup)
{
    VirtualPc model(nullptr);
    VirtualPcView view(&model, nullptr);
    CategoryLogLines lines("page");
    (view.*GetParam().open)();
    // The " @" closes the name: without it the "_keyboard" row would also accept a line for
    // "_keyboardPrivate".
    EXPECT_TRUE(lines.contains(std::string("Panel::attachPopup ") + GetParam().projectPopup + " @"));
}

INSTANTIATE_TEST_SUITE_P(Keyboards, VirtualPcKeyboards,
    ::testing::Values(KeyboardRow { "Host", &VirtualPcView::showHostKeyboard, "_keyboard" },
        KeyboardRow { "Password", &VirtualPcView::showPasswordKeyboard, "_keyboardPrivate" },
        KeyboardRow { "Port", &VirtualPcView::showPortKeypad, "_keypad" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
