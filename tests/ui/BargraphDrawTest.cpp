// Bargraphs drawn against reference pictures: the fill of each direction and
// inversion, sliders tinted in their colour on horizontal and vertical bars,
// a bar inside a tinted border with a "$" text, and the strip a level change
// invalidates. The slider's pieces are written at set-up, so their shapes
// are plain to see here: round caps and a middle with a dark groove.
#include "BargraphTestSupport.h"

#include "graphics/BorderData.h"
#include "graphics/BorderSource.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfPainter.h"
#include "resources/FontEntry.h"
#include "resources/FontList.h"
#include "resources/SliderManager.h"
#include "support/DrawCanvas.h"
#include "support/GoldenImage.h"
#include "ui/widgets/Border.h"
#include "ui/widgets/MultiStateBargraph.h"

#include <filesystem>

using namespace viewtest;
using namespace bartest;

namespace {

class FrameBorder : public BorderSource {
public:
    bool findBorder(const GfString& name, BorderRecord& record) const override
    {
        if (name != "frame")
            return false;
        record.baseFile = GfString("/opt/qel/borders/frame");
        return true;
    }
};

// Mask pieces carry their coverage as grey (the pictures have no alpha).
void writePiece(const std::string& path, int w, int h, const std::function<GfRgb(int, int)>& pixel)
{
    std::vector<GfRgb> pixels(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y * w + x)] = pixel(x, y);
    ASSERT_TRUE(golden::writePng(path, pixels.data(), w, h, w * 4)) << path;
}

GfRgb grey(int v)
{
    return 0xFF000000u | (static_cast<GfRgb>(v) * 0x010101u);
}

// A cap across the bar: length along the bar's level axis is 3, its cross
// size 12; far is the side that faces away from the middle.
void writeSlider(const std::string& dir)
{
    const auto cap = [](bool vertical, bool far) {
        return [vertical, far](int x, int y) {
            const int along = vertical ? x : y; // 0..3 into the cap
            const int across = vertical ? y : x; // 0..11
            const int edge = far ? 3 - along : along; // distance from the round end
            const bool corner = edge == 0 && (across < 2 || across > 9);
            return grey(corner ? 0 : edge == 0 ? 128 : 255);
        };
    };
    writePiece(dir + "knob_l_alpha.png", 4, 12, cap(true, false));
    writePiece(dir + "knob_r_alpha.png", 4, 12, cap(true, true));
    writePiece(dir + "knob_t_alpha.png", 12, 4, cap(false, false));
    writePiece(dir + "knob_b_alpha.png", 12, 4, cap(false, true));
    // The middle: the tint with a see-through groove along the bar's axis.
    writePiece(dir + "knob_v_alpha.png", 4, 12, [](int, int y) { return grey(y == 5 || y == 6 ? 90 : 255); });
    writePiece(dir + "knob_h_alpha.png", 12, 4, [](int x, int) { return grey(x == 5 || x == 6 ? 90 : 255); });
}

class BargraphDraw : public ViewTest, protected DrawCanvas {
protected:
    static constexpr int c_width = 240;
    static constexpr int c_height = 130;

    BargraphDraw()
        : DrawCanvas(c_width, c_height)
    {
    }

    void SetUp() override
    {
        ViewTest::SetUp();
        clear(0xFF404040);
        std::filesystem::copy(uitest::c_data + "borders", sysroot.path("/opt/qel/borders"));
        GfImageCacheManager::getInstance()->insertBorderData(
            GfString("frame"), new BorderData(GfString("frame"), borders));
        writeSlider(sysroot.path("/opt/qel/user/project/images/"));
        auto slider = std::make_unique<SliderEntry>();
        slider->m_name = GfString("Knob");
        slider->m_baseFile = GfString("knob");
        SliderManager::getInstance()->addSlider(std::move(slider));
    }
    void TearDown() override
    {
        bars.clear();
        BorderStyleSource::set(nullptr);
        ViewTest::TearDown();
    }
    Bargraph& add(int l, int t, int w, int h, Tokens tokens, int level)
    {
        bars.push_back(makeBar(l, t, w, h, tokens));
        Bargraph& bar = show(*bars.back());
        bar.setLevel(ubyte(level));
        return bar;
    }
    void drawAll()
    {
        for (const auto& bar : bars)
            viewOf(*bar)->draw(painter);
    }
    void addFont()
    {
        const std::string fonts = sysroot.path("/opt/qel/user/project/fonts");
        std::filesystem::create_directories(fonts);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts + "/sans.ttf");
        XmlDataPaths::getInstance()->setDataDirectory(GfString(sysroot.path("/opt/qel/user/").c_str()));
        auto* entry = new FontEntry(41, GfString("sans.ttf"), GfString("Sans"), 11, 0, 0);
        entry->realize();
        XmlDataPaths::getInstance()->setDataDirectory(GfString("/opt/qel/user/"));
        FontList::getInstance()->addFont(entry);
    }

    FrameBorder borders;
    std::vector<std::unique_ptr<Bargraph>> bars;
};

TEST_F(BargraphDraw, FillsSlidersAndTintedBorders)
{
    addFont();
    OneBorderStyle styles("frame", { 3, 3, 3, 3 }, { 3, 3, 3, 3 });
    BorderStyleSource::set(&styles);
    const Tokens horizontal { { Bargraph::DirectionToken, "horizontal" } };
    // Left to right, and inverted from the right.
    add(8, 8, 100, 20, horizontal, 96);
    add(8, 34, 100, 20, { { Bargraph::DirectionToken, "horizontal" }, { Bargraph::InvertToken, "1" } }, 96);
    // Vertical from the bottom, and inverted from the top.
    add(120, 8, 20, 110, {}, 160);
    add(146, 8, 20, 110, { { Bargraph::InvertToken, "1" } }, 160);
    // Sliders in red across a horizontal bar and in blue across a vertical.
    add(8, 60, 100, 24,
        { { Bargraph::DirectionToken, "horizontal" }, { Bargraph::SliderNameToken, "Knob" },
            { Bargraph::SliderColourToken, "#E04040FF" } },
        128);
    add(172, 8, 24, 110, { { Bargraph::SliderNameToken, "Knob" }, { Bargraph::SliderColourToken, "#4060F0FF" } }, 64);
    // Inside a yellow frame, the level as a percentage on both halves.
    Bargraph& framed = add(8, 90, 100, 30, horizontal, 191);
    for (int i = 0; i < 2; ++i) {
        State& state = *framed.getState(i);
        state.setBorderStyle(GfString("frame"));
        state.setBorderColor(0xFFE0D020);
        state.setFont(41);
        state.setTextColor(0xFFFFFFFE);
        state.setText(GfWideString(L"$P%"));
    }
    viewOf(framed)->updateGeometry();
    drawAll();
    EXPECT_TRUE(picture("ui/bargraph_fills.png"));
    EXPECT_EQ(viewOf(framed)->getFormattedText(framed.getState(0)), GfWideString(L"75%"));
}

TEST_F(BargraphDraw, AMultiStateBargraphShowsTheStateItsLevelPicks)
{
    // Five states from dark to bright, each with its number as text; the
    // levels 0, 64, 128, 191 and 255 show states 1 to 5.
    addFont();
    const GfRgb colours[] = { 0xFF202830, 0xFF30405C, 0xFF3A6090, 0xFF4A88C8, 0xFF70B8F0 };
    int x = 8;
    for (const int level : { 0, 64, 128, 191, 255 }) {
        auto bar = std::make_unique<MultiStateBargraph>(nullptr);
        bar->setParameterNoScale(Model::Left, std::to_string(x).c_str(), nullptr);
        bar->setParameterNoScale(Model::Top, "8", nullptr);
        bar->setParameterNoScale(Model::Width, "40", nullptr);
        bar->setParameterNoScale(Model::Height, "40", nullptr);
        for (int i = 0; i < 5; ++i) {
            auto state = std::make_unique<State>(bar.get());
            state->setFillColor(colours[i]);
            state->setFont(41);
            state->setTextColor(0xFFFFFFFE);
            state->setText(GfWideString(L"$S"));
            bar->addState(std::move(state), i);
        }
        bar->setParameterNoScale(Bargraph::DirectionToken, "horizontal", nullptr);
        show(*bar);
        bar->setLevel(ubyte(level));
        bars.push_back(std::move(bar));
        x += 46;
    }
    drawAll();
    EXPECT_TRUE(picture("ui/bargraph_multistate.png"));
}

TEST_F(BargraphDraw, TheSliderShrinksTheLevelsTravelByHalfAtEachEnd)
{
    Bargraph& bar = add(0, 0, 100, 24,
        { { Bargraph::DirectionToken, "horizontal" }, { Bargraph::SliderNameToken, "Knob" },
            { Bargraph::SliderColourToken, "#E04040FF" } },
        0);
    const GfRect slider = viewOf(bar)->getSliderRect();
    EXPECT_EQ(slider.width(), 12);
    EXPECT_EQ(slider.height(), 24);
    EXPECT_EQ(viewOf(bar)->getClientRect(), (GfRect { 6, 0, 93, 23 }));
    EXPECT_FLOAT_EQ(viewOf(bar)->getLevelPosition(), 6.0F);
    bar.setLevel(ubyte(255));
    EXPECT_FLOAT_EQ(viewOf(bar)->getLevelPosition(), 94.0F);
    // The tinted pieces are kept under (name, colour, piece).
    EXPECT_NE(GfImageCacheManager::getInstance()->getBorderImage(
                  GfString("Knob"), static_cast<int32_t>(0xFFE04040), Border::c_sliderTopCap),
        nullptr);
}

TEST_F(BargraphDraw, AMissingSliderLeavesAPlainBar)
{
    Bargraph& bar = add(
        0, 0, 100, 24, { { Bargraph::DirectionToken, "horizontal" }, { Bargraph::SliderNameToken, "Nowhere" } }, 0);
    EXPECT_TRUE(viewOf(bar)->getSliderRect().isEmpty());
    EXPECT_EQ(viewOf(bar)->getClientRect(), (GfRect { 0, 0, 99, 23 }));
}

TEST(BorderImages, APieceIsTintedThroughItsMaskAndCached)
{
    std::unique_ptr<GfImage> mask(GfImage::getFactory()->create(2, 1, 32, false, GfString("m"), 0, 0, 0, 0));
    mask->setPixel(0, 0, 0xFFFFFFFF);
    mask->setPixel(1, 0, 0xFF000000);
    GfImage* tinted = Border::buildImage(nullptr, mask.get(), 0xFF20C040, GfString("tintTest"), 3);
    ASSERT_NE(tinted, nullptr);
    const auto* row = reinterpret_cast<const GfRgb*>(tinted->scanLine(0));
    const GfRgb covered = row[0];
    const GfRgb clear = row[1];
    tinted->unlockMemBuf();
    EXPECT_EQ(covered & 0xFFFFFF, 0x20C040u);
    EXPECT_EQ(covered >> 24, 0xFFu);
    EXPECT_EQ(clear >> 24, 0u);
    EXPECT_EQ(Border::buildImage(nullptr, nullptr, 0xFF20C040, GfString("tintTest"), 3), tinted) << "from the cache";
    EXPECT_EQ(Border::buildImage(nullptr, nullptr, 0xFF20C041, GfString("tintTest"), 3), nullptr)
        << "nothing to build from";
}

// A bar whose view notes the rectangles it invalidates.
class DirtyView : public BargraphView {
public:
    using BargraphView::BargraphView;
    void invalidateRect(const GfRect& r) override { last = r; }
    GfRect last;
};

class DirtyBar : public Bargraph {
public:
    using Bargraph::Bargraph;
    ModelView* createView(ModelView*) override
    {
        auto view = std::make_unique<DirtyView>(this, nullptr);
        DirtyView* made = view.get();
        setView(std::move(view));
        made->createControllers();
        made->updateGeometry();
        made->updateSlider();
        made->updateLevelPosition();
        return made;
    }
};

TEST_F(BargraphDraw, ALevelChangeRedrawsOnlyTheStripItMoves)
{
    const auto make = [this](int top, int height, Tokens tokens) -> DirtyBar& {
        bars.push_back(makeBar<DirtyBar>(20, top, 100, height, tokens));
        return static_cast<DirtyBar&>(show(*bars.back()));
    };
    DirtyBar& plain = make(10, 20, { { Bargraph::DirectionToken, "horizontal" } });
    DirtyBar& slid
        = make(40, 24, { { Bargraph::DirectionToken, "horizontal" }, { Bargraph::SliderNameToken, "Knob" } });
    DirtyBar& texted = make(70, 20, { { Bargraph::DirectionToken, "horizontal" } });
    texted.getState(1)->setText(GfWideString(L"$V"));
    const auto lastDirty = [](DirtyBar& bar, int level) {
        bar.setLevel(ubyte(level));
        return static_cast<DirtyView*>(bar.getView())->last;
    };
    EXPECT_EQ(lastDirty(plain, 51), (GfRect { 20, 10, 40, 29 })) << "from 0 to 20 pixels";
    // The slider's half width and a pixel more on each side: 6 + 1.
    EXPECT_EQ(lastDirty(slid, 255), (GfRect { 20 + 6 - 7, 40, 20 + 94 + 7, 63 }));
    EXPECT_EQ(lastDirty(texted, 100), (GfRect { 20, 70, 119, 89 })) << "a text with a level shows it all over";
}

} // namespace
