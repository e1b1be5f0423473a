// The reference scene drawn by the software painter.
#include "graphics/GfBuffer.h"
#include "graphics/GfPainter.h"
#include "support/GoldenImage.h"
#include "support/PainterScene.h"

#include <gtest/gtest.h>

namespace {

TEST(GfPainterGolden, SampleStateOfAPage)
{
    using namespace painterscene;
    GfBuffer buffer(c_width, c_height);
    buffer.fill(0xFF000000);
    GfPainter painter(&buffer);
    // GfPainter starts with an empty clip that lets nothing through, so the whole buffer is opened
    // before draw. Right and bottom are inclusive, hence the minus ones.
    painter.setClip({ 0, 0, c_width - 1, c_height - 1 });
    ASSERT_TRUE(draw(painter));

    EXPECT_BUFFER_MATCHES(c_reference, buffer);
}

} // namespace
