// The page file reader: what a page, popup or subpage file hands to the
// model factory.
#include "PanelRecording.h"

#include "loader/XmlPanelParser.h"
#include "xml/XmlMemorySource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using xmltest::RecordingFactory;
using xmltest::XmlLogCapture;

namespace {

const std::string c_Declaration = "<?xml version=\"1.0\" ?>\n";

// Runs one reader over a file body (inside root); true on failure.
bool readPage(XmlPanelParser& parser, const std::string& body)
{
    const std::string file = c_Declaration + "<root>\n" + body + "\n</root>\n";
    XmlMemorySource source(file);
    // The parser gets the address of a local source, which is gone once this function returns, so
    // each further file has to come through here with a source of its own.
    parser.setSource(&source);
    return parser.parseFile();
}

// Joins the element ids in list order, so the elements 2 and 99 give "2,99" and an empty list
// gives an empty text.
std::string ids(const std::vector<XmlElementRecord>& elements)
{
    std::string out;
    for (const XmlElementRecord& e : elements)
        out += (out.empty() ? "" : ",") + std::to_string(e.id);
    return out;
}

// One page file and the factory calls it must cause. A call such as "button general 1,2 3x4
// states=1:2" gives type, left and top, width and height, then each state as index and element
// count. The index is the file's state number less one, geometry the file leaves out is 0, and a
// page without a name shows as "-".
struct PageRow {
    const char* name;
    std::string body;
    bool failed;
    std::vector<std::string> calls;
    // An empty text means that the row does not check the ids, so a row cannot use it to demand a
    // button without elements.
    std::string firstButtonElements = ""; // ids, when the row checks them
};

void PrintTo(const PageRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlPanelPages : public ::testing::TestWithParam<PageRow> { };

// Each row starts with a new factory and parser, so nothing is carried over from another row. The
// return value and the calls are checked separately because a refused element is not a failed
// read: many rows drop something and still expect false.
TEST_P(XmlPanelPages, FactoryCalls)
{
    RecordingFactory factory;
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &factory);
    EXPECT_EQ(readPage(parser, GetParam().body), GetParam().failed);
    EXPECT_EQ(factory.calls, GetParam().calls);
    if (!GetParam().firstButtonElements.empty()) {
        // The row may expect a button that never arrived, and front() on an empty vector is
        // undefined, so the test stops here in that case.
        ASSERT_FALSE(factory.buttons.empty());
        EXPECT_EQ(ids(factory.buttons.front().elements), GetParam().firstButtonElements);
    }
}

// Some rows need a second look. States numbered 2, 1, 2 give "1:2,0:1": the second one numbered 2
// replaces the first but keeps its place in the list. Number 1024 is the highest accepted and
// becomes index 1023. "ltx" counts as "lt" because two letters decide, while "Lt", "1t" and "l"
// leave no element. In a truncated file the finished button has already gone to the factory when
// the page is dropped.
INSTANTIATE_TEST_SUITE_P(Files, XmlPanelPages,
    ::testing::Values(
        PageRow { "PageWithStatesAndButton",
            "<page type=\"page\"><name>P</name><width>640</width><sr number=\"1\"><cf>Red</cf></sr>"
            "<button type=\"general\"><lt>1</lt><tp>2</tp><wt>3</wt><ht>4</ht>"
            "<sr number=\"2\"><te>x</te><cb>Blue</cb></sr></button></page>",
            false, { "begin page", "button general 1,2 3x4 states=1:2", "add page P 0,0 640x0 states=0:1" } },
        PageRow { "ButtonAndBuBothEndAButton",
            "<page type=\"page\"><button type=\"general\"><lt>1</lt></bu>"
            "<button type=\"general\"><lt>2</lt></button></page>",
            false, { "begin page", "button general 1,0 0x0", "button general 2,0 0x0", "add page - 0,0 0x0" } },
        PageRow { "StateStartTagBeginsAPageStateButOnlySrEndsIt",
            "<page type=\"page\"><state number=\"1\"><cf>Red</cf></state><ct>Blue</ct></sr><name>P</name></page>",
            false, { "begin page", "add page P 0,0 0x0 states=0:2" } },
        PageRow { "InsideAButtonOnlySrStartsAState",
            "<page type=\"page\"><button type=\"general\"><state number=\"1\"><te>x</te></state></button></page>",
            false, { "begin page", "button general 0,0 0x0", "add page - 0,0 0x0" }, "99" },
        PageRow { "CodesAreTheFirstTwoLettersOnly",
            "<page type=\"page\"><button type=\"general\"><ltx>5</ltx><Lt>6</Lt><1t>7</1t><l>8</l></button></page>",
            false, { "begin page", "button general 5,0 0x0", "add page - 0,0 0x0" }, "2" },
        PageRow { "VpJoinsTheSecondList",
            "<page type=\"page\"><button type=\"listBox\"><vp>3</vp></button>"
            "<button type=\"gridBox\"><vp>0</vp></button></page>",
            false, { "begin page", "button listBox 0,0 0x0 vp=3", "button gridBox 0,0 0x0", "add page - 0,0 0x0" } },
        PageRow { "UnknownPageTypeCreatesNothing",
            "<page type=\"frame\"><name>X</name><button type=\"general\"><lt>1</lt></button></page>", false, {} },
        PageRow { "PageWithoutTypeCreatesNothing", "<page><name>X</name></page>", false, {} },
        PageRow { "SubpageWithoutSecondAttributeIsAPopup", "<page type=\"subpage\"><name>Pop</name></page>", false,
            { "begin popup", "add popup Pop 0,0 0x0" } },
        PageRow { "SubpageNamedBySecondAttributeIsASubpage",
            "<page type=\"subpage\" popupType=\"subpage\"><name>Sub</name></page>", false,
            { "begin subpage", "add subpage Sub 0,0 0x0" } },
        PageRow { "OtherSecondValueIsAPopup", "<page type=\"subpage\" popupType=\"popup\"><name>Pop</name></page>",
            false, { "begin popup", "add popup Pop 0,0 0x0" } },
        PageRow { "ShortSecondAttributeNeverReadsAnEarlierTag",
            "<page type=\"page\"><button type=\"general\" popupType=\"subpage\"></button></page>"
            "<page type=\"subpage\" x=\"y\"><name>Pop</name></page>",
            false,
            { "begin page", "button general 0,0 0x0", "add page - 0,0 0x0", "begin popup", "add popup Pop 0,0 0x0" } },
        PageRow { "ExternalButtonRefusedAndItsElementsDropped",
            "<page type=\"page\"><button type=\"extrenal\"><lt>1</lt><sr number=\"1\"><te>x</te></sr></button>"
            "<button type=\"general\"><lt>2</lt></button></page>",
            false, { "begin page", "button general 2,0 0x0", "add page - 0,0 0x0" } },
        PageRow { "ButtonWithoutTypeRefused",
            "<page type=\"page\"><button><lt>1</lt></button><button kind=\"general\"><lt>1</lt></button></page>", false,
            { "begin page", "add page - 0,0 0x0" } },
        PageRow { "ButtonsOfARefusedPageGoNowhere",
            "<page type=\"frame\"><button type=\"general\"><lt>1</lt></button></page>"
            "<page type=\"page\"><button type=\"general\"><lt>2</lt></button></page>",
            false, { "begin page", "button general 2,0 0x0", "add page - 0,0 0x0" } },
        PageRow { "SameStateNumberReplacesTheEarlierState",
            "<page type=\"page\"><button type=\"general\"><sr number=\"2\"><te>a</te></sr>"
            "<sr number=\"1\"><te>b</te></sr><sr number=\"2\"><te>c</te><cf>x</cf></sr></button></page>",
            false, { "begin page", "button general 0,0 0x0 states=1:2,0:1", "add page - 0,0 0x0" } },
        PageRow { "StateNumberZeroOrMissingRefused",
            "<page type=\"page\"><sr number=\"0\"><cf>a</cf></sr><sr><cf>b</cf></sr>"
            "<button type=\"general\"><sr number=\"x\"><te>c</te></sr></button></page>",
            false, { "begin page", "button general 0,0 0x0", "add page - 0,0 0x0" } },
        PageRow { "StateNumberBeyondTheLimitRefused",
            "<page type=\"page\"><button type=\"general\"><sr number=\"1025\"><te>a</te></sr>"
            "<sr number=\"4294967295\"><te>b</te></sr><sr number=\"1024\"><te>c</te></sr></button></page>",
            false, { "begin page", "button general 0,0 0x0 states=1023:1", "add page - 0,0 0x0" } },
        PageRow { "TwoPagesInOneFile",
            "<page type=\"page\"><name>A</name></page><page type=\"subpage\"><name>B</name></page>", false,
            { "begin page", "add page A 0,0 0x0", "begin popup", "add popup B 0,0 0x0" } },
        PageRow { "OtherTopElementEndsTheRead", "<fontList></fontList><page type=\"page\"></page>", false, {} },
        PageRow { "TruncatedPageIsDropped",
            "<page type=\"page\"><button type=\"general\"><lt>1</lt></button><button type=\"general\"><lt>2</lt>", true,
            { "begin page", "button general 1,0 0x0", "drop" } },
        PageRow { "BrokenStateEndsTheFile",
            "<page type=\"page\"><button type=\"general\"><sr number=\"1\"><te>&bad;</te></sr></button></page>", true,
            { "begin page", "drop" } }));

TEST(XmlPanelParser, ElementsKeepTheirTextsAttributesAndOrder)
{
    RecordingFactory factory;
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &factory);
    ASSERT_FALSE(readPage(parser,
        "<page type=\"page\"><button type=\"textArea\"><na>Volume &amp; Mute</na><lt>-3</lt>"
        "<sr number=\"1\"><te unicode=\"1\">00480069</te><do>0102</do></sr><op>PAGE-x</op><op>PAGE-y</op>"
        "</button><effect>fade</effect></page>"));
    ASSERT_EQ(factory.buttons.size(), 1u);
    const PanelButtonRecord& button = factory.buttons[0];
    EXPECT_EQ(button.type, PanelButtonType::TextArea);
    // The name, the left edge and both "op" elements. Repeated codes are all kept in file order,
    // and the elements inside the state go to the state's own list.
    ASSERT_EQ(button.elements.size(), 4u);
    // Compares the whole record: id 45 for "na", the text with its entity decoded, and no
    // attribute.
    EXPECT_EQ(button.elements[0], XmlElementRecord::from(45, "Volume & Mute", nullptr));
    EXPECT_EQ(button.elements[1].text, GfString("-3"));
    EXPECT_EQ(button.elements[2].text, GfString("PAGE-x"));
    EXPECT_EQ(button.elements[3].text, GfString("PAGE-y"));
    // The left edge is used twice: as a number in the geometry and as a raw text in the element
    // list.
    EXPECT_EQ(button.geometry.left, -3);
    ASSERT_EQ(button.states.size(), 1u);
    const PanelStateRecord& state = button.states[0];
    ASSERT_EQ(state.elements.size(), 2u);
    EXPECT_EQ(state.elements[0].id, 23); // te
    EXPECT_EQ(state.elements[0].attributeName, GfString("unicode"));
    EXPECT_EQ(state.elements[0].attributeValue, GfString("1"));
    EXPECT_EQ(state.elements[1].id, 28); // do
    // The element before this one had an attribute, so an empty name shows that it was not carried
    // over.
    EXPECT_EQ(state.elements[1].attributeName, GfString(""));
    ASSERT_EQ(factory.pages.size(), 1u);
    // Comes after the button's end tag, so it belongs to the page again and not to the last
    // button.
    EXPECT_EQ(xmltest::text(factory.pages[0].elements, 15), "fade");
}

// The reader keeps the element lists of states it handed on for the states
// that follow: every state still gets its own elements only, whatever the
// states before it held.
TEST(XmlPanelParser, EachStateGetsOnlyItsOwnElements)
{
    // Builds a state whose texts are consecutive numbers: state(2, 3, 200) holds 200, 201 and 202.
    // Each state starts from another number, so a stray element shows where it came from.
    auto state = [](int number, int elements, int firstText) {
        std::string out = "<sr number=\"" + std::to_string(number) + "\">";
        for (int i = 0; i < elements; ++i)
            out += "<te>" + std::to_string(firstText + i) + "</te>";
        return out + "</sr>";
    };
    RecordingFactory factory;
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &factory);
    // The order is chosen to expose leftovers: a state of 20 elements is followed by one of 3, an
    // empty state follows a filled one, and the third button gives number 1 twice.
    ASSERT_FALSE(readPage(parser,
        "<page type=\"page\">" + state(1, 2, 900) + "<button type=\"general\">" + state(1, 20, 100) + state(2, 3, 200)
            + "</button><button type=\"general\">" + state(2, 1, 300) + state(1, 0, 0) + state(3, 2, 400)
            + "</button><button type=\"general\">" + state(1, 4, 500) + state(1, 1, 600)
            + "</button><button type=\"general\"></button></page>"));
    // Writes a state as its index, counted from 0, and its texts, so an empty state still shows as
    // "0:".
    auto texts = [](const PanelStateRecord& record) {
        std::string out = std::to_string(record.index) + ":";
        for (const XmlElementRecord& e : record.elements)
            out += " " + std::string(e.text.c_str());
        return out;
    };
    std::vector<std::vector<std::string>> seen;
    for (const PanelButtonRecord& button : factory.buttons) {
        // Adds an entry even for a button without states, so the last button appears as an empty
        // list and the positions match the buttons.
        seen.emplace_back();
        for (const PanelStateRecord& record : button.states)
            seen.back().push_back(texts(record));
    }
    std::string twenty = "0:";
    for (int i = 0; i < 20; ++i)
        twenty += " " + std::to_string(100 + i);
    // States stay in file order, not sorted by number, as the second button shows with 1, 0, 2. Of
    // the third button's two states with the same number only the later one, 600, is left.
    EXPECT_EQ(seen,
        (std::vector<std::vector<std::string>> {
            { twenty, "1: 200 201 202" }, { "1: 300", "0:", "2: 400 401" }, { "0: 600" }, {} }));
    ASSERT_EQ(factory.pages.size(), 1u);
    ASSERT_EQ(factory.pages[0].states.size(), 1u);
    // The page's state was read before all the buttons, so it also shows that their states did not
    // overwrite it.
    EXPECT_EQ(texts(factory.pages[0].states[0]), "0: 900 901");
}

TEST(XmlPanelParser, GeometryIsScaledEachAxisByItsFactor)
{
    RecordingFactory factory;
    XmlPanelParser parser(320, 192, 0, 0, &factory); // 1.25 and 0.75
    ASSERT_FALSE(readPage(parser,
        "<page type=\"subpage\"><left>100</left><top>100</top><width>200</width><height>100</height>"
        "<button type=\"general\"><lt>-8</lt><tp>10</tp><wt>101</wt><ht>3</ht></button></page>"));
    ASSERT_EQ(factory.buttons.size(), 1u);
    // Left is -8 * 1.25 = -10, top 10 * 0.75 = 7.5 cut to 7, width 101 * 1.25 = 126.25 cut to 126,
    // and height 3 * 0.75 = 2.25 cut to 2.
    EXPECT_EQ(factory.buttons[0].geometry, (PanelRect { -10, 7, 126, 2 }));
    // The factors travel with the record in the same fixed-point form the parser was given, where
    // 256 is one.
    EXPECT_EQ(factory.buttons[0].xScale, 320);
    EXPECT_EQ(factory.buttons[0].yScale, 192);
    ASSERT_EQ(factory.pages.size(), 1u);
    // The same factors apply to the popup itself: 100 and 200 across become 125 and 250, while
    // both values of 100 down become 75.
    EXPECT_EQ(factory.pages[0].geometry, (PanelRect { 125, 75, 250, 75 }));
    // The raw texts stay as the file gave them, for the model's own codes.
    EXPECT_EQ(factory.buttons[0].elements[0].text, GfString("-8"));
}

// One page kind with an offset and a centre flag, and the text of the call that must add it.
struct PlacementRow {
    const char* name;
    const char* pageType; // the attributes of the page element
    int xOffset;
    int yOffset;
    int centre;
    std::string added;
};

void PrintTo(const PlacementRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlPanelPlacement : public ::testing::TestWithParam<PlacementRow> { };

TEST_P(XmlPanelPlacement, ByKindOffsetAndCentreFlag)
{
    RecordingFactory factory;
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &factory);
    // Set after construction with zeros but before the read, so the parser has to use the values
    // that hold while it reads the file.
    parser.m_xOffset = GetParam().xOffset;
    parser.m_yOffset = GetParam().yOffset;
    parser.m_centerPopups = GetParam().centre;
    ASSERT_FALSE(readPage(parser, std::string("<page ") + GetParam().pageType + "><name>N</name></page>"));
    // One call begins the page and one adds it; the check also guards the index below.
    ASSERT_EQ(factory.calls.size(), 2u);
    EXPECT_EQ(factory.calls[1], GetParam().added);
}

// One axis other than zero is enough to move a popup, as 0, 12 shows. For a popup the offset wins
// over the centre flag, which counts only when both offsets are 0. A page is never centred here,
// and a subpage takes neither.
INSTANTIATE_TEST_SUITE_P(Kinds, XmlPanelPlacement,
    ::testing::Values(
        PlacementRow { "PageWithOffsetMovesItsButtons", "type=\"page\"", 80, 60, 0, "add page N 0,0 0x0 offset=80,60" },
        PlacementRow { "PageWithoutOffsetStays", "type=\"page\"", 0, 0, 1, "add page N 0,0 0x0" },
        PlacementRow { "PopupWithOffsetMoves", "type=\"subpage\"", 0, 12, 1, "add popup N 0,0 0x0 offset=0,12" },
        PlacementRow {
            "PopupWithoutOffsetIsCentredOnRequest", "type=\"subpage\"", 0, 0, 1, "add popup N 0,0 0x0 centre" },
        PlacementRow { "PopupWithoutEitherStays", "type=\"subpage\"", 0, 0, 0, "add popup N 0,0 0x0" },
        PlacementRow {
            "SubpageIgnoresBoth", "type=\"subpage\" popupType=\"subpage\"", 5, 5, 1, "add subpage N 0,0 0x0" }));

TEST(XmlPanelParser, RefusalsAreLogged)
{
    // Has to exist before the read to collect the lines written during it.
    XmlLogCapture log;
    RecordingFactory factory;
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &factory);
    // One body holds four refusals, and the read still succeeds. The unknown top element comes
    // last because it ends the read, and anything after it would go unseen.
    ASSERT_FALSE(readPage(parser,
        "<page type=\"frame\"></page><page type=\"page\"><button type=\"extrenal\"></button>"
        "<button type=\"general\"><sr number=\"0\"></sr></button></page><iconList></iconList>"));
    EXPECT_EQ(log.with("XmlPanelParser::parsePage Attribute Error").size(), 1u);
    EXPECT_EQ(log.with("XmlPanelParser::parseButton Attribute Error extrenal").size(), 1u);
    EXPECT_EQ(log.with("XmlPanelParser::parseState Number Error 0").size(), 1u);
    EXPECT_EQ(log.with("XmlPanelParser::parseRoot Start Error tag=iconList").size(), 1u);
}

// A size given before its edge makes the model's button smaller by the
// edge: the reader says so, naming the button.
TEST(XmlPanelParser, ASizeBeforeItsEdgeIsLogged)
{
    // The elements of one button in file order, with the fragments that the warnings must contain.
    // Each axis is judged alone: in the last row "tp" comes before "ht" and only "lt" is late.
    // That row's warning has an empty name because "na" has not been read yet when "lt" arrives.
    const struct {
        const char* elements;
        std::vector<std::string> warned;
    } c_rows[] = {
        { "<na>fan</na><lt>100</lt><tp>50</tp><wt>400</wt><ht>240</ht>", {} },
        { "<na>fan</na><wt>400</wt><ht>240</ht><lt>100</lt><tp>50</tp>",
            { "button \"fan\": lt after wt", "button \"fan\": tp after ht" } },
        { "<tp>50</tp><wt>400</wt><lt>100</lt><ht>240</ht><na>fan</na>", { "button \"\": lt after wt" } },
    };
    for (const auto& row : c_rows) {
        SCOPED_TRACE(row.elements);
        XmlLogCapture log;
        RecordingFactory factory;
        XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &factory);
        ASSERT_FALSE(readPage(
            parser, std::string("<page type=\"page\"><button type=\"general\">") + row.elements + "</button></page>"));
        const auto warned = log.with("XmlPanelParser::parseButton button");
        // Stops on a different count, since the loop below uses one index for both lists.
        ASSERT_EQ(warned.size(), row.warned.size());
        for (size_t i = 0; i < warned.size(); ++i)
            EXPECT_NE(warned[i].find(row.warned[i]), std::string::npos) << warned[i];
    }
}

TEST(XmlPanelParser, WithoutAFactoryEverythingIsReadAndDropped)
{
    // A null factory is allowed: the file is still parsed to its end, and false means that the
    // read did not fail.
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, nullptr);
    EXPECT_FALSE(readPage(parser, "<page type=\"page\"><button type=\"general\"><lt>1</lt></button></page>"));
}

// A heap that reports low memory from the start.
class LowHeapParser : public XmlPanelParser {
public:
    using XmlPanelParser::XmlPanelParser;

protected:
    // Replaces the parser's own heap check, so the low-memory path can be tested without using up
    // any memory.
    bool heapLow() const override { return true; }
};

TEST(XmlPanelParser, LowMemoryEndsTheFileOnlyWhenThePlatformAsks)
{
    const std::string body = "<page type=\"page\"><button type=\"general\"><lt>1</lt><tp>2</tp></button>"
                             "<button type=\"general\"></button></page>";
    RecordingFactory keepsOn;
    LowHeapParser relaxed(c_FixedOne, c_FixedOne, 0, 0, &keepsOn);
    EXPECT_FALSE(readPage(relaxed, body));
    // With the flag left at its default the low heap changes nothing: the page begins, both
    // buttons arrive and the page is added.
    EXPECT_EQ(keepsOn.calls.size(), 4u);

    RecordingFactory stops;
    LowHeapParser strict(c_FixedOne, c_FixedOne, 0, 0, &stops);
    // The flag alone separates the two runs, as body, scale and heap answer are the same.
    strict.m_stopLoadOnLowMemory = true;
    EXPECT_TRUE(readPage(strict, body));
    // The first end tag inside the first button ends the file.
    EXPECT_EQ(stops.calls, (std::vector<std::string> { "begin page", "drop" }));
}

TEST(XmlPanelParser, OneReaderReadsFileAfterFile)
{
    RecordingFactory factory;
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &factory);
    // Breaks off inside an open button, which leaves the parser in the middle of a page when the
    // next file starts.
    EXPECT_TRUE(readPage(parser, "<page type=\"page\"><button type=\"general\"><lt>1</lt>"));
    EXPECT_FALSE(readPage(parser, "<page type=\"page\"><button type=\"general\"><lt>2</lt></button></page>"));
    // The second page shows only its own button with left edge 2. The unfinished button of the
    // first file reaches the factory in neither read.
    EXPECT_EQ(factory.calls,
        (std::vector<std::string> {
            "begin page", "drop", "begin page", "button general 2,0 0x0", "add page - 0,0 0x0" }));
}

TEST(XmlPanelParser, PageTagsIncludingAliases)
{
    // Only the tag lookup is used, so no factory and no source are needed.
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, nullptr);
    EXPECT_EQ(parser.pageTagId("page"), 1);
    EXPECT_EQ(parser.pageTagId("sr"), 16);
    EXPECT_EQ(parser.pageTagId("state"), 16);
    EXPECT_EQ(parser.pageTagId("stateRegular"), 16);
    EXPECT_EQ(parser.pageTagId("button"), 17);
    EXPECT_EQ(parser.pageTagId("pageID"), 27);
    // Tag names are case-sensitive, and 0 is the answer for a name that is not in the table, the
    // empty one included.
    EXPECT_EQ(parser.pageTagId("Page"), 0);
    EXPECT_EQ(parser.pageTagId(""), 0);
}

// The builder fills one attribute block for every element in turn: an
// element without an attribute must not see the texts of the one before.
TEST(XmlElementRecordBlock, AReusedBlockHoldsOnlyItsOwnElement)
{
    XmlAttributes given;
    std::strcpy(given.name, "type");
    std::strcpy(given.value, "standard page");
    std::strcpy(given.rest, " extra=\"1\"");
    // The block describes one parsed attribute, with the remaining attribute text kept apart in
    // rest.
    given.count = 1;
    XmlAttributes block;
    XmlElementRecord::from(7, "a", &given).toAttributes(block);
    EXPECT_EQ(block.count, 1);
    EXPECT_STREQ(block.name, "type");
    EXPECT_STREQ(block.value, "standard page");
    // A record keeps only the first attribute, so the rest given above does not come back.
    EXPECT_STREQ(block.rest, "");

    // Without attributes the block must be emptied and not merely left alone, since it still holds
    // "type" from the call before.
    XmlElementRecord::from(8, "b", nullptr).toAttributes(block);
    EXPECT_EQ(block.count, 0);
    EXPECT_STREQ(block.name, "");
    EXPECT_STREQ(block.value, "");
    EXPECT_STREQ(block.rest, "");

    // Only the name and the value change here; the count of 1 is still set from above. Texts
    // shorter than the first ones would show a leftover tail.
    std::strcpy(given.name, "n");
    std::strcpy(given.value, "v");
    XmlElementRecord::from(9, "c", &given).toAttributes(block);
    EXPECT_STREQ(block.name, "n");
    EXPECT_STREQ(block.value, "v");
}

} // namespace
