// The demo project read by the file loader into a panel: the reader's pages
// and popups become the panel's, each with the buttons of its file.
#include "loader/XmlFileLoader.h"
#include "resources/PageFileList.h"
#include "settings/LocalInfo.h"
#include "settings/Passcode.h"
#include "support/ExamplesRoot.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/panel/Popup.h"
#include "ui/widgets/GridBox.h"
#include "ui/widgets/ListBox.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

namespace {

// A set drops order and repeated names, so tests built on it check which buttons exist, not where
// they stand in the page.
std::set<std::string> buttonNames(const Page& page)
{
    std::set<std::string> names;
    for (const Model* button : page.getButtons())
        names.insert(std::string(button->getName()));
    return names;
}

// The loader, the paths and the page file list are process-wide singletons. What another test left
// in them is cleared before the load, and what this one leaves is cleared after it.
class PanelProjectLoadTest : public SysRootTest {
protected:
    void SetUp() override
    {
        // The helper returns an error text, and empty means success. A failure here skips the test
        // body, but TearDown still runs.
        const std::string problem = installExamples(sysroot);
        ASSERT_TRUE(problem.empty()) << problem;
        paths()->setRootDirectory(GfString(sysroot.path("/opt/qel").c_str()));
        paths()->setProjectDirectoryName(GfString("QELPanel/"));
        paths()->clearSupportFileNames();
        PageFileList::getInstance()->clear();
        // Has to come before any load: the targets are how the records that are read reach this
        // panel.
        loader()->setTargets(&panel.loadTargets());
    }
    void TearDown() override
    {
        // The targets belong to the panel member, which is destroyed after TearDown. Left in
        // place, the singleton would keep a dangling pointer for the next test.
        loader()->setTargets(nullptr);
        paths()->clearSupportFileNames();
        PageFileList::getInstance()->clear();
    }
    static XmlFileLoader* loader() { return XmlFileLoader::getInstance(); }
    static XmlDataPaths* paths() { return XmlDataPaths::getInstance(); }

    Panel panel;
};

TEST_F(PanelProjectLoadTest, PagesAndPopupsArriveWithTheirButtons)
{
    ASSERT_TRUE(loader()->loadProjectFiles());

    Page* home = panel.pageStore().getPage(GfString("Home"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(buttonNames(*home),
        (std::set<std::string> { "logo", "title", "lights", "info", "fan", "power", "doorbell", "setup", "topLeft",
            "centre", "bottomRight" }));
    // Each button has to point back at the very page object that the store hands out, not at a
    // temporary one used while reading.
    for (const Model* button : home->getButtons())
        EXPECT_EQ(button->getParent(), home) << button->getName();

    Page* lights = panel.pageStore().getPage(GfString("Lights"));
    ASSERT_NE(lights, nullptr);
    // Just these two are required; other buttons on the page do not matter to the test.
    EXPECT_TRUE(buttonNames(*lights).count("back"));
    EXPECT_TRUE(buttonNames(*lights).count("home"));

    Popup* info = panel.pageStore().getPopup(GfString("Info"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(buttonNames(*info), (std::set<std::string> { "heading", "body", "close", "toLights" }));
    // Pages and popups are looked up separately: a popup's name is not a page's name, nor the
    // other way round.
    EXPECT_FALSE(panel.pageStore().isPage(GfString("Info")));
    EXPECT_FALSE(panel.pageStore().isPopup(GfString("Home")));
}

// The list and grid pages: the boxes are made as their kinds, each followed by
// its cells in file order.
TEST_F(PanelProjectLoadTest, ListAndGridBoxesAreMadeFromTheirTypes)
{
    ASSERT_TRUE(loader()->loadProjectFiles());
    // Each row names a page, the box on it and how many cells the box has; the cells are named
    // from cell0 upwards.
    for (const auto& [pageName, boxName, cells] :
        { std::tuple { "Lists", "rooms", 15u }, std::tuple { "Grid", "scenes", 12u } }) {
        Page* page = panel.pageStore().getPage(GfString(pageName));
        ASSERT_NE(page, nullptr) << pageName;
        const std::vector<Model*>& buttons = page->getButtons();
        // The box may stand anywhere among the buttons, so it is found by name and its cells are
        // then addressed relative to it.
        auto box = std::find_if(
            buttons.begin(), buttons.end(), [&](const Model* m) { return m->getName() == GfString(boxName); });
        ASSERT_NE(box, buttons.end()) << boxName;
        if (std::string(pageName) == "Lists")
            EXPECT_NE(dynamic_cast<ListBox*>(*box), nullptr);
        else
            EXPECT_NE(dynamic_cast<GridBox*>(*box), nullptr);
        // Guards the indexing below. With 15 cells, box[15] has to exist, so at least 16 entries
        // must remain counting the box itself.
        ASSERT_GT(static_cast<std::size_t>(buttons.end() - box), static_cast<std::size_t>(cells));
        EXPECT_EQ(box[1]->getName(), GfString("cell0"));
        // The cell names start at 0 while the cells start one place after the box: for 15 cells,
        // box[15] is cell14.
        EXPECT_EQ(box[static_cast<std::ptrdiff_t>(cells)]->getName(), GfString("cell" + std::to_string(cells - 1)));
    }
}

// The system files' passcode list lands in the panel's own store, the one
// the dock and cradle-release events reach.
TEST_F(PanelProjectLoadTest, PasscodesFillThePanelsStore)
{
    // A settings object of the test's own takes what the system files contain, so the shared
    // LocalInfo is not overwritten.
    LocalInfo settings;
    loader()->setSettings(&settings);
    loader()->loadSystemFiles();
    // The shared settings go back right after the load, before an assertion can leave the test
    // early and strand the loader with a pointer to a dead local.
    loader()->setSettings(LocalInfo::getInstance());
    Passcode* store = panel.passcode();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getCount(), 1);
    EXPECT_TRUE(store->hasCode(GfString("2468")));
    // Enabled and reporting are separate flags, and the example file sets them differently, so
    // mixing them up would show here.
    EXPECT_FALSE(store->isEnabled());
    EXPECT_TRUE(store->isReporting());
}

} // namespace
