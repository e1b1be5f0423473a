// Every effect in every direction on Mesa: the old page at t = 0, the new
// page at t = 1 (with the exceptions the effects themselves make), golden
// frames half-way, and the page curl following a finger.
#include "TransitionRig.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int c_width = 160;
constexpr int c_height = 96;

struct EffectRow {
    const char* name;
    const char* effect;
    // The least share of pixels like the old page at t = 0 and the new at 1.
    double atStart;
    double atEnd;
};

// Linear filtering softens the edges of the pictures; the mesh effects keep
// a wobble or narrow slats at their ends.
constexpr EffectRow c_effects[] = {
    { "fade", "fade", 0.99, 0.99 },
    { "unknownNameFades", "sparkle", 0.99, 0.99 },
    { "wipe", "wipe", 0.99, 0.99 },
    { "zoomIn", "zoomin", 0.99, 0.99 },
    { "zoomOut", "Zoom Out", 0.99, 0.99 },
    { "slide", "slide", 0.99, 0.99 },
    { "slideBounce", "sldbounce", 0.99, 0.99 },
    { "pageCurl", "page curl", 0.99, 0.99 },
    { "squish", "squish", 0.99, 0.90 },
    { "slats", "slats", 0.85, 0.85 },
    { "flipCard", "flipcard", 0.99, 0.97 },
    { "centerDoorFade", "center door fade", 0.99, 0.99 },
    { "doorFade", "door", 0.99, 0.99 },
    // At t = 0 the new page is already there, small and turned, in front.
    { "tumbleIn", "tumble", 0.5, 0.99 },
    { "blackGlass", "blkglass", 0.99, 0.99 },
    { "implode", "implode", 0.99, 0.99 },
    { "explode", "explode", 0.99, 0.99 },
    { "spinIn", "spinin", 0.99, 0.99 },
    { "spinOut", "spinout", 0.99, 0.99 },
    { "waves", "waves", 0.99, 0.99 },
};

struct EndsRow {
    EffectRow effect;
    int direction;
};

std::vector<EndsRow> endsRows()
{
    std::vector<EndsRow> rows;
    for (const EffectRow& e : c_effects)
        for (int d = -1; d <= 9; ++d)
            rows.push_back({ e, d });
    return rows;
}

// One thread for the whole suite: a context per test would only add time.
class TransitionEffects : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_rig = new TransitionRig(c_width, c_height); }
    static void TearDownTestSuite()
    {
        delete s_rig;
        s_rig = nullptr;
    }
    void TearDown() override
    {
        if (s_rig->m_fb.held())
            s_rig->end();
    }
    static TransitionRig* s_rig;
};

TransitionRig* TransitionEffects::s_rig = nullptr;

class TransitionEnds : public TransitionEffects, public ::testing::WithParamInterface<EndsRow> { };

TEST_P(TransitionEnds, OldPageAtTheStartNewPageAtTheEnd)
{
    const EndsRow& row = GetParam();
    TransitionRig& rig = *s_rig;
    ASSERT_TRUE(rig.begin(row.effect.effect, row.direction));
    ASSERT_TRUE(rig.m_gl.isGlUsable()) << "no GL context (Mesa llvmpipe)";
    const std::vector<uint32_t> start = rig.frameAt(0);
    const std::vector<uint32_t> end = rig.frameAt(1);
    const double startLike = TransitionRig::likeness(start, rig.m_old);
    const double endLike = TransitionRig::likeness(end, rig.m_new);
    EXPECT_GE(startLike, row.effect.atStart) << "t = 0";
    EXPECT_GE(endLike, row.effect.atEnd) << "t = 1, " << end.size() << " pixels";
    rig.end();
}

INSTANTIATE_TEST_SUITE_P(EveryDirection, TransitionEnds, ::testing::ValuesIn(endsRows()), [](const auto& info) {
    const int d = info.param.direction;
    return std::string(info.param.effect.name) + (d < 0 ? "_minus1" : "_" + std::to_string(d));
});

struct GoldenRow {
    const char* name;
    const char* effect;
    int direction;
    float t;
};

class TransitionGolden : public TransitionEffects, public ::testing::WithParamInterface<GoldenRow> { };

// Half-way frames (and both ends of a few) as recorded and looked at.
TEST_P(TransitionGolden, FrameMatchesTheReference)
{
    const GoldenRow& row = GetParam();
    TransitionRig& rig = *s_rig;
    ASSERT_TRUE(rig.begin(row.effect, row.direction));
    const std::vector<uint32_t> frame = rig.frameAt(row.t);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(c_width * c_height));
    // Different drivers round differently; Mesa's llvmpipe made these.
    EXPECT_SCREEN_MATCHES_WITHIN(
        std::string("graphics/transition_") + row.name + ".png", frame.data(), c_width, c_height, c_width * 4, 6);
    rig.end();
}

INSTANTIATE_TEST_SUITE_P(Frames, TransitionGolden,
    ::testing::Values(GoldenRow { "fade_0", "fade", 0, 0.0f }, GoldenRow { "fade_50", "fade", 0, 0.5f },
        GoldenRow { "fade_100", "fade", 0, 1.0f }, GoldenRow { "slide_left_0", "slide", 0, 0.0f },
        GoldenRow { "slide_left_50", "slide", 0, 0.5f }, GoldenRow { "slide_left_100", "slide", 0, 1.0f },
        GoldenRow { "slide_up_50", "slide", 3, 0.5f }, GoldenRow { "slide_bounce_50", "slidebounce", 0, 0.5f },
        GoldenRow { "wipe_right_50", "wipe", 0, 0.5f }, GoldenRow { "wipe_slanted_50", "wipe", 6, 0.3f },
        GoldenRow { "zoom_in_50", "zoomin", 0, 0.5f }, GoldenRow { "zoom_out_50", "zoomout", 0, 0.5f },
        GoldenRow { "implode_50", "implode", 0, 0.5f }, GoldenRow { "explode_50", "explode", 0, 0.5f },
        GoldenRow { "spin_in_50", "spinin", 0, 0.5f }, GoldenRow { "spin_out_50", "spinout", 0, 0.5f },
        GoldenRow { "flip_card_30", "flipcard", 0, 0.3f }, GoldenRow { "flip_card_70", "flipcard", 0, 0.7f },
        GoldenRow { "center_door_50", "centerdoor", 0, 0.5f }, GoldenRow { "door_fade_50", "doorfade", 0, 0.5f },
        GoldenRow { "tumble_in_0", "tumblein", 0, 0.0f }, GoldenRow { "tumble_in_50", "tumblein", 0, 0.5f },
        GoldenRow { "black_glass_50", "blackglass", 0, 0.5f }, GoldenRow { "waves_50", "waves", 0, 0.5f },
        GoldenRow { "squish_60", "squish", 0, 0.6f }, GoldenRow { "slats_70", "slats", 0, 0.7f },
        GoldenRow { "slats_bands_70", "slats", 2, 0.7f }, GoldenRow { "page_curl_0", "pagecurl", 0, 0.0f },
        GoldenRow { "page_curl_30", "pagecurl", 0, 0.3f }, GoldenRow { "page_curl_top_left_30", "pgcurl", 8, 0.3f },
        GoldenRow { "page_curl_100", "pagecurl", 0, 1.0f },
        // The direction rows of the effects that turn or tumble a page: the
        // hinge, the axis, the sense of the turn and the corner each show.
        GoldenRow { "door_fade_bottom_30", "doorfade", 3, 0.3f },
        GoldenRow { "door_fade_left_30", "doorfade", 4, 0.3f }, GoldenRow { "door_fade_top_30", "doorfade", 2, 0.3f },
        GoldenRow { "center_door_x_up_30", "centerdoor", 3, 0.3f },
        GoldenRow { "center_door_y_left_30", "centerdoor", 4, 0.3f },
        GoldenRow { "center_door_x_down_30", "centerdoor", 2, 0.3f },
        GoldenRow { "flip_card_up_30", "flipcard", 3, 0.3f }, GoldenRow { "flip_card_down_30", "flipcard", 2, 0.3f },
        GoldenRow { "flip_card_right_30", "flipcard", 4, 0.3f }, GoldenRow { "tumble_in_8_50", "tumblein", 8, 0.5f },
        GoldenRow { "tumble_in_9_50", "tumblein", 9, 0.5f }, GoldenRow { "tumble_in_6_50", "tumblein", 6, 0.5f },
        GoldenRow { "wipe_down_50", "wipe", 3, 0.5f }, GoldenRow { "wipe_up_50", "wipe", 2, 0.5f },
        GoldenRow { "wipe_left_50", "wipe", 4, 0.5f }, GoldenRow { "wipe_slanted_8_30", "wipe", 8, 0.3f },
        GoldenRow { "wipe_slanted_7_30", "wipe", 7, 0.3f }, GoldenRow { "wipe_slanted_9_30", "wipe", 9, 0.3f },
        GoldenRow { "slide_down_50", "slide", 2, 0.5f }, GoldenRow { "slide_right_50", "slide", 4, 0.5f },
        GoldenRow { "squish_2_60", "squish", 2, 0.6f }, GoldenRow { "squish_3_60", "squish", 3, 0.6f },
        GoldenRow { "squish_4_60", "squish", 4, 0.6f }, GoldenRow { "slats_4_70", "slats", 4, 0.7f },
        GoldenRow { "slats_bands_3_70", "slats", 3, 0.7f }, GoldenRow { "black_glass_4_50", "blackglass", 4, 0.5f },
        GoldenRow { "page_curl_top_right_30", "pgcurl", 9, 0.3f },
        GoldenRow { "page_curl_bottom_left_30", "pgcurl", 6, 0.3f }),
    [](const auto& info) { return std::string(info.param.name); });

// Mid-way frames differ from both pages.
TEST_F(TransitionEffects, HalfWayIsNeitherPage)
{
    TransitionRig& rig = *s_rig;
    for (const EffectRow& e : c_effects) {
        ASSERT_TRUE(rig.begin(e.effect, 0));
        // Slide bounce has arrived by then and is bouncing.
        const bool bounce = std::string(e.name) == "slideBounce";
        const std::vector<uint32_t> mid = rig.frameAt(bounce ? 0.1f : 0.5f);
        EXPECT_LT(TransitionRig::likeness(mid, rig.m_old), 0.9) << e.name;
        EXPECT_LT(TransitionRig::likeness(mid, rig.m_new), 0.9) << e.name;
        rig.end();
    }
}

TEST_F(TransitionEffects, TheLastFrameFinishesAndTheScreenIsGivenBack)
{
    TransitionRig& rig = *s_rig;
    const int gives = rig.m_fb.gives();
    ASSERT_TRUE(rig.begin("slide", 0));
    rig.m_clock = TransitionRig::c_base + 1001;
    rig.frame();
    EXPECT_EQ(rig.m_gl.getState(), OpenGLControlThread::Finished);
    // The next tick hands the screen back.
    rig.m_gl.tick();
    ASSERT_TRUE(rig.m_fb.waitReleased());
    EXPECT_EQ(rig.m_fb.gives(), gives + 1);
    EXPECT_TRUE(rig.m_fb.resync()) << "the display's page moved under the frame buffer";
    EXPECT_FALSE(rig.m_gl.isAnimating());
}

// The pixel at (x, y) of a frame.
uint32_t at(const std::vector<uint32_t>& frame, int x, int y)
{
    return frame[static_cast<std::size_t>(y) * c_width + x];
}

bool near(uint32_t a, uint32_t b, int tolerance = 40)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST_F(TransitionEffects, ThePageCurlFollowsTheFingerAndFinishesOnRelease)
{
    TransitionRig& rig = *s_rig;
    ASSERT_TRUE(rig.begin("page curl", 0)); // the bottom-right corner
    rig.frameAt(0.1f);
    // The finger takes the corner to the middle of the screen.
    rig.m_gl.sendMouseEvent(0x100, c_width / 2, c_height / 2);
    std::vector<uint32_t> held = rig.frameAt(0.2f);
    EXPECT_EQ(rig.m_gl.getEffect(), OpenGLControlThread::CurlDragged);
    // Between the corner and the fold the new page shows (in shadow); far
    // from it the old page stays; the flap is the old page's back, greyed.
    EXPECT_FALSE(near(at(held, c_width - 3, c_height - 3), rig.m_old[(c_height - 3) * c_width + c_width - 3]));
    EXPECT_TRUE(near(at(held, 5, 5), rig.m_old[5 * c_width + 5]));
    const double likeOld = TransitionRig::likeness(held, rig.m_old);
    EXPECT_LT(likeOld, 0.95);
    EXPECT_GT(likeOld, 0.4);

    // Held past the duration it still follows the finger.
    rig.m_gl.sendMouseEvent(0x100, c_width - 20, c_height - 10);
    std::vector<uint32_t> later = rig.frameAt(3.0f);
    EXPECT_EQ(rig.m_gl.getState(), OpenGLControlThread::Running);
    EXPECT_GT(TransitionRig::likeness(later, rig.m_old), likeOld) << "a smaller fold shows more of the old page";

    // A press changes nothing; a release lets go and the fold completes.
    rig.m_gl.sendMouseEvent(0x40, 10, 10);
    rig.frameAt(3.1f);
    EXPECT_EQ(rig.m_gl.getEffect(), OpenGLControlThread::CurlDragged);
    rig.m_gl.sendMouseEvent(0x80, c_width - 20, c_height - 10);
    rig.frameAt(3.2f);
    EXPECT_EQ(rig.m_gl.getEffect(), OpenGLControlThread::CurlReleased);
    std::vector<uint32_t> last;
    for (int i = 0; i < 50 && rig.m_gl.getState() == OpenGLControlThread::Running; ++i)
        last = rig.frameAt(3.2f + 0.1f * static_cast<float>(i));
    EXPECT_EQ(rig.m_gl.getState(), OpenGLControlThread::Finished);
    EXPECT_GE(TransitionRig::likeness(last, rig.m_new), 0.95);
    rig.m_gl.tick();
    EXPECT_TRUE(rig.m_fb.waitReleased());
}

TEST_F(TransitionEffects, TouchesReachOnlyAPageCurl)
{
    TransitionRig& rig = *s_rig;
    ASSERT_TRUE(rig.begin("fade", 0));
    rig.m_gl.sendMouseEvent(0x100, 10, 10);
    rig.frameAt(0.5f);
    EXPECT_EQ(rig.m_gl.getEffect(), OpenGLControlThread::Fade);
    rig.end();
}

TEST(TransitionRotation, AQuarterTurnDrawsTheDisplayUpright)
{
    // The logical screen is 96 x 160; the display (and the frame) 160 x 96.
    TransitionRig rig(c_height, c_width, 90);
    ASSERT_TRUE(rig.begin("fade", 0));
    const std::vector<uint32_t> start = rig.frameAt(0);
    ASSERT_EQ(rig.m_fb.frameWidth(), c_width);
    ASSERT_EQ(rig.m_fb.frameHeight(), c_height);
    // The logical top-left quarter (yellow) lies on the display's left,
    // bottom: the page is turned by the projection, not copied upright.
    const uint32_t yellow = 0xFFF0E040;
    int yellowLeft = 0;
    for (int y = 0; y < c_height; ++y)
        for (int x = 0; x < c_width; ++x)
            if (near(start[static_cast<std::size_t>(y) * c_width + x], yellow))
                yellowLeft += x < c_width / 2 ? 1 : -1;
    EXPECT_NE(yellowLeft, 0);
    EXPECT_SCREEN_MATCHES_WITHIN("graphics/transition_rotated_90.png", start.data(), c_width, c_height, c_width * 4, 6);
    rig.end();
}

} // namespace
