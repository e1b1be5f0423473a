// The names of a resource: "$" codes, the encoding, the file, path, image name
// and full URL, for the states of a button.
#include "FetchTestSupport.h"

#include "ui/widgets/Bargraph.h"
#include "ui/widgets/Joystick.h"

using namespace fetchtest;

namespace {

// A negative state stands for no state at all; otherwise it is the zero-based index of a button
// state. The path is given without slashes, and the expected full name begins with one even when
// the path is empty.
struct NameRow {
    const char* name;
    const char* path;
    const char* file;
    const char* protocol;
    int state;
    const char* expectedFile;
    const char* expectedPathFile;
};

class URLNames : public FetchTest, public ::testing::WithParamInterface<NameRow> { };

TEST_P(URLNames, ExpandAndEncode)
{
    const NameRow& row = GetParam();
    std::shared_ptr<URL> url = resource("names", "host1", row.path, row.file);
    // The protocol decides the encoding: the same "img $BN.png" becomes "img%20Door%201.png" over
    // http and keeps its blanks over ftp.
    url->parseXmlToken(URL::Protocol, row.protocol);
    Button& b = button("none", 2, "Door 1");
    // Left and width differ so that a mix-up shows: "w$BX" must give the width, "w100", and not
    // "w10".
    b.setParameterNoScale(Model::Left, "10", nullptr);
    b.setParameterNoScale(Model::Width, "100", nullptr);
    // The index counts from zero but "$ST" counts from one, so state 1 turns "cam$ST.jpg" into
    // "cam2.jpg". With a null state the codes stay as written.
    const State* state = row.state < 0 ? nullptr : b.getState(row.state);
    EXPECT_EQ(url->getFile(state), row.expectedFile);
    EXPECT_EQ(url->getPathFile(state), row.expectedPathFile);
}

// A doubled dollar gives one dollar that is not read again: "a$$ST" ends as "a$ST", not "a1". The
// encoding does not depend on a state: with none, the tab, CR, LF and both bytes above 127 still
// vanish, and the blank in the path still becomes "%20".
INSTANTIATE_TEST_SUITE_P(Rows, URLNames,
    ::testing::Values(NameRow { "SecondStateNumber", "dir", "cam$ST.jpg", "HTTP", 1, "cam2.jpg", "/dir/cam2.jpg" },
        NameRow { "DoubledDollar", "", "a$$bc", "http", 0, "a$bc", "/a$bc" },
        NameRow { "DoubledDollarBeforeLetters", "", "a$$ST", "http", 0, "a$ST", "/a$ST" },
        NameRow { "UnknownCodePassesThrough", "", "$XY.jpg", "http", 0, "$XY.jpg", "/$XY.jpg" },
        NameRow { "IdIsRemoved", "", "$ID.jpg", "http", 0, ".jpg", "/.jpg" },
        NameRow {
            "ButtonNameEncodedOverHttp", "", "img $BN.png", "http", 0, "img%20Door%201.png", "/img%20Door%201.png" },
        NameRow { "ButtonNameKeptOverFtp", "", "img $BN.png", "ftp", 0, "img Door 1.png", "/img Door 1.png" },
        NameRow { "ButtonWidth", "", "w$BX", "http", 0, "w100", "/w100" },
        NameRow { "TrailingDollarStaysInside", "", "cam$S", "http", 0, "cam$S", "/cam$S" },
        NameRow { "LoneTrailingDollar", "", "cam$", "http", 0, "cam$", "/cam$" },
        NameRow { "ControlAndHighBytesDropped", "p a", "x\t\r\ny\xc3\xa9.jpg", "http", -1, "xy.jpg", "/p%20a/xy.jpg" },
        NameRow { "EmptyPath", "", "x.jpg", "http", -1, "x.jpg", "/x.jpg" },
        NameRow { "NoStateNoExpansion", "dir", "cam$ST.jpg", "http", -1, "cam$ST.jpg", "/dir/cam$ST.jpg" }),
    [](const auto& info) { return std::string(info.param.name); });

// "$LC": the level code of the model whose state loads the image.
struct LevelCodeRow {
    const char* name;
    const char* kind;
    const char* expectedFile;
};

class URLLevelCode : public FetchTest, public ::testing::WithParamInterface<LevelCodeRow> { };

// Each kind gets the same token and value, so a different result comes from the model's class
// alone: 12 for the bargraph and the joystick, 0 for the plain button.
TEST_P(URLLevelCode, IsTheModelsOwn)
{
    const LevelCodeRow& row = GetParam();
    std::shared_ptr<URL> url = resource("levels", "host1", "", "lvl$LC.png");
    std::unique_ptr<Button> model;
    if (std::string(row.kind) == "bargraph")
        model = std::make_unique<Bargraph>(nullptr);
    else if (std::string(row.kind) == "joystick")
        model = std::make_unique<Joystick>(nullptr);
    else
        model = std::make_unique<Button>(nullptr);
    // The bargraphs' level code and the button's level share the token.
    model->setParameterNoScale(Bargraph::LevelCodeToken, "12", nullptr);
    // getFile is handed only a state, so the state must carry the pointer to its model for "$LC"
    // to find the level.
    model->addState(std::make_unique<State>(model.get()), 0);
    EXPECT_EQ(url->getFile(model->getState(0)), row.expectedFile);
}

INSTANTIATE_TEST_SUITE_P(Rows, URLLevelCode,
    ::testing::Values(LevelCodeRow { "Bargraph", "bargraph", "lvl12.png" },
        LevelCodeRow { "JoystickGivesItsHorizontalLevel", "joystick", "lvl12.png" },
        LevelCodeRow { "ButtonHasNone", "button", "lvl0.png" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, ImageNamesAndFullUrl)
{
    std::shared_ptr<URL> coded = resource("coded", "host1", "dir", "cam$ST.jpg");
    std::shared_ptr<URL> shared = resource("shared", "host1", "dir", "cam.jpg");
    Button& b = button("none", 2);
    // A file with codes differs by state, so its image is named by host, path and expanded file.
    // Without codes, or without a state, the resource's own name serves.
    EXPECT_EQ(coded->getImageName(b.getState(1)), "host1/dir/cam2.jpg");
    EXPECT_EQ(coded->getImageName(nullptr), "coded");
    EXPECT_EQ(shared->getImageName(b.getState(1)), "shared");
    EXPECT_EQ(coded->getFullUrl(b.getState(0)), "http://host1/dir/cam1.jpg");
    EXPECT_TRUE(coded->hasEscapes());
    EXPECT_FALSE(shared->hasEscapes());
    EXPECT_EQ(coded->convertEscaped(nullptr), "");
}

TEST_F(FetchTest, EncodesTheSixteenCharacters)
{
    EXPECT_EQ(URL::encode(" \"#',<>[\\]^`{|}~"), "%20%22%23%27%2C%3C%3E%5B%5C%5D%5E%60%7B%7C%7D%7E");
    // The percent sign passes unchanged, so a name that already holds "%20" does not become
    // "%2520". The separators of a query and a path stay too.
    EXPECT_EQ(URL::encode("a%b?c&d=e/f"), "a%b?c&d=e/f");
}

TEST_F(FetchTest, ResourceTokensAndModes)
{
    std::shared_ptr<URL> url = URL::create("", urlServices(), programTimers());
    EXPECT_TRUE(url->parseXmlToken(URL::Name, "cam"));
    EXPECT_TRUE(url->parseXmlToken(URL::Refresh, " 70000x"));
    // The leading blank and the trailing letter are ignored, and the period keeps 16 bits: 70000 -
    // 65536 = 4464.
    EXPECT_EQ(url->getRefreshPeriod(), 70000u & 0xFFFF);
    EXPECT_TRUE(url->parseXmlToken(URL::Complete, "ONCE"));
    EXPECT_EQ(url->getCompleteMode(), 1);
    // An unknown word leaves the mode as it was, here still 1 from "ONCE", which also shows that
    // case does not matter.
    url->setCompleteMode("bogus");
    EXPECT_EQ(url->getCompleteMode(), 1);
    url->setCompleteMode("off");
    EXPECT_EQ(url->getCompleteMode(), 0);
    EXPECT_FALSE(url->parseXmlToken(2, "x"));
    EXPECT_TRUE(url->parseXmlToken(URL::Protocol, "FTP"));
    EXPECT_TRUE(url->isFtp());
    EXPECT_EQ(url->getName(), "cam");
}

} // namespace
