// A subpage file read by the page reader becomes a subpage of the panel,
// entered under its page id with its buttons.
#include "loader/XmlPanelParser.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "xml/XmlMemorySource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text starts right after the opening parenthesis because an XML declaration must be the very
// first thing in a document; a line break before it would make the file malformed.
constexpr char c_SubpageFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <page type="subpage" popupType="subpage">
    <name>Room</name>
    <pageID>10</pageID>
    <width>160</width>
    <height>80</height>
    <button type="general">
      <name>play</name>
      <lt>0</lt>
      <tp>0</tp>
      <wt>160</wt>
      <ht>80</ht>
    </button>
  </page>
</root>
)";

TEST(PanelSubpageLoad, ASubpageFileIsEnteredUnderItsIdWithItsButtons)
{
    Panel panel;
    std::string file(c_SubpageFile);
    // The factory comes from the panel's own load targets, so the page that is read ends up in
    // this panel's store.
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, panel.loadTargets().pageFactory());
    XmlMemorySource source(file);
    parser.setSource(&source);
    // parseFile() returns false when the file was read without an error.
    ASSERT_FALSE(parser.parseFile());

    Page* room = panel.pageStore().getSubpage(10);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->getName(), GfString("Room"));
    EXPECT_EQ(panel.pageStore().getSubpageByName(GfString("Room")), room);
    // The name is entered among the subpages alone: looking for a page or a popup called "Room"
    // finds nothing.
    EXPECT_EQ(panel.pageStore().getPage(GfString("Room")), nullptr);
    EXPECT_EQ(panel.pageStore().getPopup(GfString("Room")), nullptr);
    ASSERT_EQ(room->getButtons().size(), 1u);
    // The button must point back to the very page object in the store, and the lookup by names
    // must give that same button.
    EXPECT_EQ(room->getButtons().front()->getParent(), room);
    EXPECT_EQ(panel.pageStore().findButton(GfString("Room"), GfString("play")), room->getButtons().front());
}

} // namespace
