// The real page reader builds buttons with their states from the fixture
// project through the model layer's factory.
#include "UiTestSupport.h"

#include "base/nVariant.h"
#include "graphics/GfImageCacheManager.h"
#include "loader/ProjectPanelReceiver.h"
#include "loader/XmlPanelParser.h"
#include "settings/LocalInfo.h"
#include "ui/panel/Page.h"
#include "ui/panel/PanelModelBuilder.h"
#include "ui/panel/PanelPageSink.h"
#include "ui/panel/PanelPageStore.h"
#include "ui/panel/Popup.h"
#include "ui/widgets/Bargraph.h"
#include "ui/widgets/DigitalVideo.h"
#include "ui/widgets/TextArea.h"
#include "xml/XmlMemorySource.h"

#include <fstream>
#include <sstream>

using namespace uitest;

namespace {

class PageSink : public PageModelSink {
public:
    Model* beginPage(PanelPageKind) override
    {
        page = std::make_unique<Button>(nullptr);
        page->setParameterNoScale(Model::Width, "800", nullptr);
        page->setParameterNoScale(Model::Height, "480", nullptr);
        return page.get();
    }
    void addPage(const PanelPageRecord& record, std::vector<std::unique_ptr<Model>> first,
        std::vector<std::unique_ptr<Model>> second) override
    {
        pageName = record.elements.empty() ? "" : std::string(record.elements.front().text);
        buttons = std::move(first);
        extra = std::move(second);
        ++pages;
    }
    void dropPage() override { ++dropped; }

    std::unique_ptr<Button> page;
    std::vector<std::unique_ptr<Model>> buttons;
    std::vector<std::unique_ptr<Model>> extra;
    std::string pageName;
    int pages = 0;
    int dropped = 0;
};

class PanelModelBuilderTest : public UiTest {
protected:
    void load(GfFixed xScale, GfFixed yScale)
    {
        std::ifstream in(c_data + "project/panel.xml");
        std::stringstream text;
        text << in.rdbuf();
        file = text.str();
        PanelModelBuilder builder(sink);
        XmlPanelParser parser(xScale, yScale, 0, 0, &builder);
        XmlMemorySource source(file);
        parser.setSource(&source);
        ASSERT_FALSE(parser.parseFile());
    }

    // A page file given as text.
    void parse(const std::string& text)
    {
        PanelModelBuilder builder(sink);
        XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &builder);
        XmlMemorySource source(text);
        parser.setSource(&source);
        ASSERT_FALSE(parser.parseFile());
    }

    std::string file;
    PageSink sink;
};

TEST_F(PanelModelBuilderTest, GeneralButtonsWithTheirStatesReachThePage)
{
    load(c_FixedOne, c_FixedOne);
    ASSERT_EQ(sink.pages, 1);
    EXPECT_EQ(sink.pageName, "Main");
    // The bargraph follows as the element of its type.
    ASSERT_EQ(sink.buttons.size(), 2u);
    EXPECT_NE(dynamic_cast<Bargraph*>(sink.buttons[1].get()), nullptr);
    EXPECT_EQ(sink.buttons[1]->getRect(), (GfRect { 400, 20, 419, 219 }));
    ASSERT_EQ(sink.extra.size(), 1u);
    Button& b = dynamic_cast<Button&>(*sink.buttons[0]);
    EXPECT_EQ(b.getParent(), sink.page.get());
    EXPECT_EQ(b.getRect(), (GfRect { 10, 20, 209, 219 }));
    EXPECT_EQ(b.getName(), "Picture");
    EXPECT_EQ(b.getButtonIndex(), 7);
    EXPECT_EQ(b.getFeedbackType(), Button::Momentary);
    EXPECT_EQ(b.getAddressCode(), 41);
    EXPECT_EQ(b.getAddressPort(), 2);
    EXPECT_EQ(b.getChannelCode(), 42);
    EXPECT_EQ(b.getChannelPort(), 3);
    ASSERT_EQ(b.getStringOutputs().size(), 2u);
    EXPECT_EQ(b.getStringOutputs()[1], "second");
    EXPECT_EQ(b.getStringOutputPort(), 4);
    EXPECT_EQ(b.getCommandOutputs().size(), 1u);
    EXPECT_EQ(b.getCommandOutputPort(), 5);
    EXPECT_EQ(b.getHitMode(), Model::HitBounding);
    EXPECT_EQ(b.getPasswordLevel(), 2);
    EXPECT_EQ(b.getAnimationUpTime(), 400u);
    EXPECT_EQ(b.getAnimationDownTime(), 600u);
    EXPECT_EQ(b.getTransitionTime(), 25u);
    EXPECT_EQ(b.getTransitionDirection(), 3u);
    EXPECT_EQ(b.getTransitionName(), "fade");
    EXPECT_TRUE(b.getScrollUpFlag());
    EXPECT_FALSE(b.getScrollNextFlag());
    EXPECT_EQ(b.neighborEntry(4).address, 50);
    EXPECT_EQ(b.neighborEntry(1).address, 51);
    EXPECT_TRUE(b.hasNavNeighbors());

    const DirectLevel* level = b.getDirectLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->code, 9);
    EXPECT_EQ(level->port, 6);
    EXPECT_EQ(level->valueType, static_cast<uint32_t>(eVariantSInt));
    EXPECT_EQ(level->rangeLow.toInt(), -100);
    EXPECT_EQ(level->rangeHigh.toInt(), 100);
    EXPECT_EQ(level->mode, DirectLevel::Relative);
    EXPECT_EQ(level->value, -5);
    EXPECT_EQ(level->repeatInterval, 3);
    EXPECT_EQ(level->rampUpTime, 700);
    EXPECT_EQ(level->rampDownTime, 64); // 65600 in 16 bits

    // The "pf" of an unknown type adds nothing; the others keep the
    // button's transition.
    auto flips = b.getPageFlips().snapshot();
    ASSERT_EQ(flips->size(), 2u);
    EXPECT_EQ((*flips)[0]->action, PageFlipCommand::Standard);
    EXPECT_EQ((*flips)[0]->pageName, "Second");
    EXPECT_EQ((*flips)[1]->action, PageFlipCommand::ShowPopup);
    EXPECT_EQ((*flips)[1]->transitionName, "fade");
    EXPECT_EQ((*flips)[1]->transitionTime, 25u);
}

TEST_F(PanelModelBuilderTest, EveryStateTokenReachesItsState)
{
    load(c_FixedOne, c_FixedOne);
    ASSERT_EQ(sink.buttons.size(), 2u);
    Button& b = dynamic_cast<Button&>(*sink.buttons[0]);
    ASSERT_EQ(b.getStateCount(), 2);
    EXPECT_EQ(b.getCurrentState(), b.getState(0));
    State& s = *b.getState(0);
    EXPECT_EQ(s.getStateNumber(), 0u);
    EXPECT_EQ(s.getBorder().getStyle(), "Bevel");
    // Bit 0 of blue is the painters' mark: no palette colour has it.
    EXPECT_EQ(s.getBorderColor(), 0xFF112232u);
    EXPECT_EQ(s.getBorder().getColor(), 0xFF112232u);
    EXPECT_EQ(s.getFillColor(), 0xFF445566u);
    EXPECT_EQ(s.getTextColor(), 0xFF778898u);
    EXPECT_EQ(s.getVideoWindow(), 0u); // no video interface here
    EXPECT_TRUE(s.getTouchPassThrough());
    EXPECT_EQ(s.getVideoInput(), 12u);
    EXPECT_EQ(s.getSound(), 0u); // no sound manager
    EXPECT_EQ(s.getDesignedBitmapPosition(), (State::Point { -3, 4 }));
    EXPECT_EQ(s.getBitmapJustification(), 0u);
    EXPECT_EQ(s.getBitmapName(), "wide.png");
    EXPECT_NE(s.getLayerKey(State::BitmapLayer), 0);
    EXPECT_EQ(s.getDesignedIconPosition(), (State::Point { 5, 6 }));
    EXPECT_EQ(s.getIconJustification(), 0x11u);
    EXPECT_EQ(s.getIconNumber(), 3u);
    EXPECT_EQ(s.getTextJustification(), 0x44u);
    EXPECT_EQ(s.getDesignedTextJustification(), 0x44u);
    EXPECT_EQ(s.getDesignedTextPosition(), (State::Point { 7, 8 }));
    EXPECT_FALSE(s.getWordWrap()); // marquee mode 3 keeps it off
    EXPECT_EQ(s.getFont(), 2u);
    EXPECT_EQ(s.getText(), L"Off $V");
    EXPECT_TRUE(s.hasLevelFormat());
    EXPECT_EQ(s.getOpacity(), 128);
    EXPECT_EQ(s.getTextEffect(), 3);
    EXPECT_EQ(s.getEffectColor(), 0xFFAABBCCu);
    EXPECT_TRUE(s.getScaleBitmap());
    EXPECT_TRUE(s.getScaleMask());
    EXPECT_EQ(s.getDrawOrder(), (std::array<uint8_t, 5> { 5, 4, 3, 2, 1 }));
    EXPECT_EQ(s.getMaskName(), "mask.png");
    EXPECT_NE(s.getLayerKey(State::MaskLayer), 0);
    EXPECT_EQ(s.getStreamAddress(), "rtsp://camera/1");
    EXPECT_EQ(s.getMarqueeMode(), 3u);
    EXPECT_TRUE(s.getMarqueeRepeat());
    EXPECT_TRUE(s.getScaleX());
    EXPECT_FALSE(s.getScaleY());

    State& on = *b.getState(1);
    EXPECT_EQ(on.getText(), L"On\u263A");
    EXPECT_EQ(on.getBitmapJustification(), 0x44u);
}

// A 400 x 300 bitmap in a 200 x 200 element, fitted and centred.
TEST_F(PanelModelBuilderTest, AScaledBitmapShrinksToFitAndIsCentred)
{
    load(c_FixedOne, c_FixedOne);
    ASSERT_EQ(sink.buttons.size(), 2u);
    State& on = *sink.buttons[0]->getState(1);
    EXPECT_EQ(on.getLayerScale(State::BitmapLayer), (std::array<GfFixed, 2> { 128, 128 }));
    EXPECT_EQ(on.getLayerDrawnSize(State::BitmapLayer), (std::array<int, 2> { 201, 151 }));
    EXPECT_EQ(on.getLayerPosition(State::BitmapLayer), (State::Point { 0, 25 }));
    // The one column past the element is cut.
    EXPECT_EQ(on.getLayerSource(State::BitmapLayer), (GfRect { 0, 0, 199, 150 }));

    // Scaling x on its own: its own factor, the other axis keeps the fit.
    State& off = *sink.buttons[0]->getState(0);
    EXPECT_EQ(off.getLayerScale(State::BitmapLayer), (std::array<GfFixed, 2> { 128, 128 }));
}

// 1.5 in both directions: an edge that lost half a pixel widens the element.
TEST_F(PanelModelBuilderTest, ScaledGeometryCarriesTheHalfPixel)
{
    load(384, 384);
    ASSERT_EQ(sink.buttons.size(), 2u);
    // lt 10 -> 15 (no fraction), wt 200 -> 300: right = 15 - 1 + 300.
    EXPECT_EQ(sink.buttons[0]->getRect(), (GfRect { 15, 30, 314, 329 }));
    ASSERT_EQ(sink.extra.size(), 1u);
    // lt 300 -> 450, wt 50 -> 75: no carry.
    EXPECT_EQ(sink.extra[0]->getRect(), (GfRect { 450, 30, 524, 104 }));
}

TEST_F(PanelModelBuilderTest, APageThatBreaksOffEntersNothing)
{
    const std::string head = "<?xml version=\"1.0\" ?>\n<root>\n<page type=\"page\">\n<name>Cut</name>\n";
    const std::string cut = "<button type=\"general\"><lt>2</lt>";
    // The buttons read before the break go with the page, also one whose
    // states skip a number and so leave an empty slot between them.
    for (const std::string& before : { std::string("<button type=\"general\"><lt>1</lt><sr number=\"1\"><te>x</te></sr>"
                                                   "</button>\n"),
             std::string("<button type=\"general\"><lt>1</lt><sr number=\"1\"><te>x</te></sr>"
                         "<sr number=\"5\"><te>y</te></sr></button>\n") }) {
        SCOPED_TRACE(before);
        sink = PageSink();
        PanelModelBuilder builder(sink);
        XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &builder);
        const std::string broken = head + before + cut;
        XmlMemorySource source(broken);
        parser.setSource(&source);
        parser.parseFile();
        EXPECT_EQ(sink.pages, 0);
        EXPECT_EQ(sink.dropped, 1);
        EXPECT_TRUE(sink.buttons.empty());
    }
}

TEST_F(PanelModelBuilderTest, ATextAreaIsMadeWithItsFieldSettings)
{
    const std::string text = "<?xml version=\"1.0\" ?>\n<root>\n<page type=\"page\">\n<name>Text</name>\n"
                             "<button type=\"textArea\"><na>phone</na><lt>1</lt><wt>100</wt><ht>30</ht>"
                             "<dt>multiple</dt><pc>*</pc><mt>14</mt><im>(999) 000-0000</im>"
                             "<sr number=\"1\"><te>x</te></sr></button>\n</page>\n</root>\n";
    ASSERT_NO_FATAL_FAILURE(parse(text));
    ASSERT_EQ(sink.buttons.size(), 1u);
    auto* area = dynamic_cast<TextArea*>(sink.buttons[0].get());
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->isSingleLine());
    EXPECT_EQ(area->getPasswordChar(), static_cast<uint32_t>('*'));
    EXPECT_EQ(area->getMaxLength(), 14);
    ASSERT_TRUE(area->hasInputMask());
    EXPECT_EQ(area->getInputMask()->count(), 15);
    EXPECT_EQ(area->getFeedbackType(), Button::Focus);
}

TEST_F(PanelModelBuilderTest, AVideoWindowIsAModelNamedAfterItsSource)
{
    const std::string text = "<?xml version=\"1.0\" ?>\n<root>\n<page type=\"page\">\n<name>Video</name>\n"
                             "<button type=\"digitalVideo\"><lt>40</lt><tp>50</tp><wt>320</wt><ht>240</ht>"
                             "<cp>2</cp><ch>61</ch><vs>remote://0</vs><sr number=\"1\"><bs>Bevel</bs></sr></button>\n"
                             "</page>\n</root>\n";
    ASSERT_NO_FATAL_FAILURE(parse(text));
    ASSERT_EQ(sink.buttons.size(), 1u);
    auto* video = dynamic_cast<DigitalVideo*>(sink.buttons[0].get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(dynamic_cast<Button*>(sink.buttons[0].get()), nullptr);
    EXPECT_EQ(video->getParent(), sink.page.get());
    EXPECT_EQ(video->getRect(), (GfRect { 40, 50, 359, 289 }));
    EXPECT_EQ(video->getChannelPort(), 2);
    EXPECT_EQ(video->getChannelCode(), 61);
    EXPECT_EQ(video->getVideoSource(), "remote://0");
    // Its one state carries the source to the media fills.
    ASSERT_EQ(video->getStateCount(), 1);
    EXPECT_EQ(video->getCurrentState()->getStreamAddress(), "remote://0");
}

// The panel's own sink places what the reader read at an offset (pages and
// popups) or in the middle of the screen (popups of the reader's centring).
class NoProjectPanel : public ProjectPanelReceiver {
public:
    void setParameter(int, const char*, const XmlAttributes*) override { }
    bool setUserIrPort(int, uint32_t) override { return false; }
    void addResource(const ProjectResourceRecord&) override { }
    void addSubpageGroup(const SubpageGroupRecord&) override { }
    bool loadingSetupPages() const override { return false; }
};

struct Placement {
    const char* name;
    int xOffset;
    int yOffset;
    int centre;
    GfPoint popupHome;
    int pageButtonLeft;
    int pageButtonTop;
};

class PanelPagePlacement : public uitest::UiTest, public ::testing::WithParamInterface<Placement> { };

TEST_P(PanelPagePlacement, TheReadersOffsetOrCentringPlacesThePageAndThePopup)
{
    const Placement& row = GetParam();
    LocalInfo::getInstance()->setScreen(800, 480, 60, "800x480");
    PanelPageStore store;
    NoProjectPanel project;
    PanelPageSink sink(store, project);
    PanelModelBuilder builder(sink);
    XmlPanelParser parser(c_FixedOne, c_FixedOne, row.xOffset, row.yOffset, &builder);
    parser.m_centerPopups = row.centre;
    const std::string button = "<button type=\"general\"><lt>4</lt><tp>6</tp><wt>20</wt><ht>10</ht></button>";
    for (const std::string& text :
        { "<?xml version=\"1.0\" ?>\n<root><page type=\"page\"><name>Main</name>" + button + "</page></root>\n",
            "<?xml version=\"1.0\" ?>\n<root><page type=\"subpage\"><name>Clock</name><left>100</left>"
            "<top>50</top><width>200</width><height>100</height>"
                + button + "</page></root>\n" }) {
        XmlMemorySource source(text);
        parser.setSource(&source);
        ASSERT_FALSE(parser.parseFile());
    }
    Popup* popup = store.getPopup("Clock");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getHome().x, row.popupHome.x);
    EXPECT_EQ(popup->getHome().y, row.popupHome.y);
    Page* page = store.getPage("Main");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->getButtons().size(), 1u);
    EXPECT_EQ(page->getButtons()[0]->getRect().left, row.pageButtonLeft);
    EXPECT_EQ(page->getButtons()[0]->getRect().top, row.pageButtonTop);
}

INSTANTIATE_TEST_SUITE_P(Rows, PanelPagePlacement,
    ::testing::Values(Placement { "AsRead", 0, 0, 0, { 100, 50 }, 4, 6 },
        Placement { "Offset", 30, 20, 0, { 130, 70 }, 34, 26 }, Placement { "Centred", 0, 0, 1, { 300, 190 }, 4, 6 },
        Placement { "AnOffsetBeforeTheCentre", 30, 20, 1, { 130, 70 }, 34, 26 }),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

} // namespace
