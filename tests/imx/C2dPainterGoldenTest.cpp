// The painters' reference scene drawn by the blitter painter into a blitter
// buffer, with blitter images for the pictures that are big enough: the
// software painter's reference, translucent pixels within rounding.
#include "imx/C2dBuffer.h"
#include "imx/C2dImageFactory.h"
#include "imx/C2dPainter.h"
#include "phal/PHALKeeper.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/GoldenImage.h"
#include "support/PainterScene.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The blitter's blends round where the software painter truncates.
constexpr int c_blendRounding = 2;

class C2dPainterGolden : public SysRootTest {
protected:
    void SetUp() override
    {
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&m_phal);
        GfImage::setFactory(new C2dImageFactory);
    }
    void TearDown() override
    {
        GfImage::setFactory(nullptr); // deletes the blitter factory
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
    }

    FakePhal m_phal;
    PHAL* m_previousPhal = nullptr;
};

TEST_F(C2dPainterGolden, SampleStateOfAPageMatchesTheSoftwarePainters)
{
    using namespace painterscene;
    C2dBuffer buffer(c_width, c_height);
    // The blitter copies of the pictures are made by the conversion pool in
    // the background; until one is ready its picture is drawn on a later
    // pass, as a page's view redraws. The scene is drawn again until it
    // settles (on a loaded machine that can take well over a second).
    bool drawn = true;
    eventually(
        [&] {
            buffer.fill(0xFF000000);
            {
                C2dPainter painter(&buffer);
                painter.setClip({ 0, 0, c_width - 1, c_height - 1 });
                drawn = draw(painter);
            }
            if (!drawn)
                return true;
            GfRgb* pixels = buffer.lockMemBuf();
            const bool same = static_cast<bool>(
                ::golden::matches(c_reference, pixels, c_width, c_height, buffer.getStride(), c_blendRounding));
            buffer.unlockMemBuf();
            return same;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(20));
    ASSERT_TRUE(drawn);
    GfRgb* pixels = buffer.lockMemBuf();
    EXPECT_SCREEN_MATCHES_WITHIN(c_reference, pixels, c_width, c_height, buffer.getStride(), c_blendRounding);
    buffer.unlockMemBuf();
}

} // namespace
