/*
 * Drives the i.MX frame buffer against an emulated device and checks what ends up in its pages,
 * its state and the log. In most tests a rectangle is painted into the drawing buffer,
 * copyToScreen hands it on, and the test waits for a flip before it reads page pixels or the pan
 * offset. The frame buffer mutex stands for a page transition: while it is held, copies wait or go
 * to the transition thread's queue. Waiting for the flip matters, because the pass runs on another
 * thread and pages read earlier may still hold the old picture.
 */
#include "support/FrameBufferFixture.h"

#include "graphics/GfPainter.h"
#include "graphics/OpenGLControlThread.h"
#include "graphics/OpenGLMsg.h"
#include "imx/C2dBuffer.h"
#include "platform/FbDevice.h"
#include "platform/FbEmulatedState.h"
#include "support/LineCollector.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

using namespace fbtest;

// These tests read the transition thread's queue themselves: the frame
// buffers they make start no thread on it.
[[maybe_unused]] const bool c_noTransitionThread = (OpenGLControlThread::setSpawnThread(false), true);

// Alpha is the top byte and is set in both colours, since pagePixel and the textures are compared
// as whole 32-bit words.
constexpr GfRgb c_red = 0xFFFF0000;
constexpr GfRgb c_black = 0xFF000000;

// Fills the drawing buffer; the pages keep their content until copyToScreen is called for the
// area. Corners are inclusive, hence the minus one in the clip: a 320 pixel wide screen is clipped
// to columns 0 to 319.
void paint(IMXC2dFrameBuffer& fb, const GfRect& rect, GfRgb colour)
{
    GfPainter* painter = fb.getPainter();
    painter->setClip({ 0, 0, fb.getWidth() - 1, fb.getHeight() - 1 });
    painter->fillRect(rect, colour, 255);
}

struct GeometryRow {
    const char* name;
    const char* size;
    int aligned;
    // Three times the aligned height: 3 * 608 = 1824 for the 600 line screen, 3 * 480 = 1440 for
    // the one that needs no rounding.
    uint32_t virtualHeight;
};

class IMXC2dFrameBufferGeometry : public fbtest::FrameBufferFixture,
                                  public ::testing::WithParamInterface<GeometryRow> { };

TEST_P(IMXC2dFrameBufferGeometry, ThreePagesOfAlignedHeightOnAThirtyTwoBitDevice)
{
    IMXC2dFrameBuffer& fb = make(GetParam().size);
    ASSERT_TRUE(fb.isActive());
    EXPECT_EQ(fb.getAlignedHeight(), GetParam().aligned);
    FbEmulatedState state = device();
    EXPECT_EQ(state.bitsPerPixel, 32u); // it was 32 bits before: the virtual screen is set all the same
    EXPECT_EQ(state.yresVirtual, GetParam().virtualHeight);
    EXPECT_EQ(state.blank, 0u);
    EXPECT_EQ(fb.getWidth(), 800);
    // In bytes, not pixels: 800 pixels of 4 bytes each.
    EXPECT_EQ(fb.getStride(), 3200);
}

INSTANTIATE_TEST_SUITE_P(Rows, IMXC2dFrameBufferGeometry,
    ::testing::Values(
        GeometryRow { "Height600", "800x600", 608, 1824 }, GeometryRow { "Height480", "800x480", 480, 1440 }),
    [](const auto& info) { return std::string(info.param.name); });

class IMXC2dFrameBufferFlip : public fbtest::FrameBufferFixture { };

TEST_F(IMXC2dFrameBufferFlip, EachPassPansToTheOtherPageAndUpdatesBoth)
{
    IMXC2dFrameBuffer& fb = make("320x200");
    ASSERT_TRUE(fb.isActive());
    EXPECT_EQ(fb.getDisplayedPage(), 0);
    paint(fb, { 10, 20, 29, 39 }, c_red);
    fb.copyToScreen({ 10, 20, 29, 39 }, fb.getBuffer());
    // The number is the running count of flips in the test, not flips per copy, so the second copy
    // below waits for 2.
    ASSERT_TRUE(flipped(fb, 1));
    EXPECT_EQ(fb.getDisplayedPage(), 1);
    EXPECT_EQ(device().yoffset, static_cast<uint32_t>(fb.getAlignedHeight()));
    // Both pages must hold the rectangle, or the next flip would bring back a page without it.
    // Column 29 is the last one painted and column 30 the first left black.
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(pagePixel(fb, page, 10, 20), c_red) << page;
        EXPECT_EQ(pagePixel(fb, page, 29, 39), c_red) << page;
        EXPECT_EQ(pagePixel(fb, page, 30, 39), c_black) << page;
    }

    // A single pixel is enough to cause a pass. The pan returns to page 0, so passes alternate
    // between two pages although the virtual screen is three pages high.
    fb.copyToScreen({ 0, 0, 0, 0 }, fb.getBuffer());
    ASSERT_TRUE(flipped(fb, 2));
    EXPECT_EQ(fb.getDisplayedPage(), 0);
    EXPECT_EQ(device().yoffset, 0u);
}

// The device hears of a finished pass (the drawing thread has nothing more
// to paint) once the last copy is on the glass, and each pan after it marks
// the screen changed: what tells a picture taker that the screen is at rest.
TEST_F(IMXC2dFrameBufferFlip, TheDeviceHearsOfAFinishedPassOnceItIsOnTheGlass)
{
    IMXC2dFrameBuffer& fb = make("320x200");
    // Reads the device afresh on each call, so that eventually can poll it. The order is passes,
    // pending, effects.
    auto state = [&] {
        const FbEmulatedState now = device();
        return std::vector<uint32_t> { now.passes, now.pending, now.effects };
    };
    EXPECT_EQ(state(), (std::vector<uint32_t> { 0, 1, 0 })) << "a new opener's screen is not at rest";
    fb.copyToScreen({ 10, 20, 29, 39 }, fb.getBuffer());
    ASSERT_TRUE(flipped(fb, 1));
    EXPECT_EQ(state(), (std::vector<uint32_t> { 0, 1, 0 })) << "the drawing thread may have more";
    // The flip alone left the pass count at 0; this call is what lets it reach 1 and clears
    // pending. The argument comes back as the effects value.
    fb.drawPassEnded(0);
    EXPECT_TRUE(eventually([&] { return state() == std::vector<uint32_t> { 1, 0, 0 }; })) << device().passes;

    // A copy, then the pass that painted it ends with an effect running.
    fb.copyToScreen({ 10, 20, 29, 39 }, fb.getBuffer());
    ASSERT_TRUE(flipped(fb, 2));
    EXPECT_EQ(state(), (std::vector<uint32_t> { 1, 1, 0 }));
    fb.drawPassEnded(1);
    EXPECT_TRUE(eventually([&] { return state() == std::vector<uint32_t> { 2, 0, 1 }; })) << device().passes;

    // The effect's end, while a page transition holds the screen: heard of
    // once the transition gives it back.
    ASSERT_EQ(fb.takeFrameBufferMutex(-1), 0);
    fb.drawPassEnded(0);
    // The old effect is still reported, as the end of the pass is held back until the mutex is
    // given.
    EXPECT_EQ(state(), (std::vector<uint32_t> { 2, 0, 1 }));
    fb.giveFrameBufferMutex(false);
    EXPECT_TRUE(eventually([&] { return state() == std::vector<uint32_t> { 3, 0, 0 }; })) << device().passes;
}

TEST_F(IMXC2dFrameBufferFlip, RectanglesDuringATransitionGoToTheTransitionThread)
{
    IMXC2dFrameBuffer& fb = make("320x200");
    OpenGLControlThread* gl = OpenGLControlThread::getInstance();
    // Drops whatever is already queued, so that the message fetched below is the one this copy
    // posts.
    gl->clearMsgs();
    EXPECT_EQ(gl->getWidth(), 320);
    ASSERT_EQ(fb.takeFrameBufferMutex(-1), 0);
    gl->setAnimating(true);
    paint(fb, { 5, 6, 14, 25 }, c_red);
    fb.copyToScreen({ 5, 6, 14, 25 }, fb.getBuffer());
    // The test owns the message it takes from the queue, and the unique_ptr frees it.
    std::unique_ptr<OpenGLMsg> msg(gl->getMsg(1000));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->getCode(), OpenGLMsg::RectChanged);
    // Checked before the memcpy, which reads a whole TextureRect from the message data.
    ASSERT_EQ(msg->getLength(), sizeof(TextureRect));
    TextureRect rect;
    std::memcpy(&rect, msg->getData(), sizeof rect);
    EXPECT_EQ(rect.x, 5);
    EXPECT_EQ(rect.y, 6);
    // Inclusive corners become sizes: rows 6 to 25 give 20, columns 5 to 14 give 10.
    EXPECT_EQ(rect.height, 20);
    EXPECT_EQ(rect.width, 10);
    // Gives a wrong flip time to happen; without the pause the zero count would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fb.getFlipCount(), 0u);
    gl->setAnimating(false);
    fb.giveFrameBufferMutex(false);

    // The first pass after it flips what waited as well.
    fb.copyToScreen({ 100, 100, 100, 100 }, fb.getBuffer());
    // The copy names one pixel at 100,100, yet the rectangle painted during the transition must
    // show up too.
    ASSERT_TRUE(flipped(fb, 1));
    EXPECT_EQ(pagePixel(fb, 1, 5, 6), c_red);
    EXPECT_EQ(pagePixel(fb, 1, 14, 25), c_red);
}

TEST_F(IMXC2dFrameBufferFlip, ACopyMadeWhileTheMutexIsHeldFlipsAsSoonAsItIsGiven)
{
    IMXC2dFrameBuffer& fb = make("320x200");
    ASSERT_EQ(fb.takeFrameBufferMutex(-1), 0);
    paint(fb, { 40, 50, 59, 69 }, c_red);
    fb.copyToScreen({ 40, 50, 59, 69 }, fb.getBuffer());
    // Time for the vsync thread to wake and find the mutex taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fb.getFlipCount(), 0u);
    // The copy is remembered while the mutex is held, which is what lets the release alone bring
    // about the flip.
    EXPECT_TRUE(fb.isPassPending());
    fb.giveFrameBufferMutex(false);

    // No further copy comes to wake it.
    ASSERT_TRUE(flipped(fb, 1));
    EXPECT_FALSE(fb.isPassPending());
    for (int page = 0; page < 2; ++page)
        EXPECT_EQ(pagePixel(fb, page, 40, 50), c_red) << page;
}

TEST_F(IMXC2dFrameBufferFlip, AfterATransitionThePassFollowsTheDevicesOffset)
{
    IMXC2dFrameBuffer& fb = make("320x200");
    fb.copyToScreen({ 0, 0, 9, 9 }, fb.getBuffer());
    ASSERT_TRUE(flipped(fb, 1));
    ASSERT_EQ(fb.getDisplayedPage(), 1);

    // The transition ends having panned back to offset 0 itself.
    ASSERT_EQ(fb.takeFrameBufferMutex(-1), 0);
    // A second handle on the same device moves the offset behind the frame buffer's back, as a
    // transition would.
    auto device = FbDevice::open(sysroot.path("/dev/fb0"));
    ASSERT_NE(device, nullptr);
    fb_var_screeninfo var {};
    // The current settings are read first so that the pan changes yoffset and nothing else.
    ASSERT_EQ(device->getVarInfo(&var), 0);
    var.yoffset = 0;
    ASSERT_EQ(device->pan(&var), 0);
    // True is passed where the screen was panned while the mutex was held; the tests that left the
    // offset alone pass false.
    fb.giveFrameBufferMutex(true);

    fb.copyToScreen({ 0, 0, 9, 9 }, fb.getBuffer());
    ASSERT_TRUE(flipped(fb, 2));
    // Page 1 was shown before the transition, so a pass trusting its old page number would go to
    // 0. Going by the device's offset of 0 it goes to 1 again.
    EXPECT_EQ(fb.getDisplayedPage(), 1);
    // The local device pointer hides the fixture's method, hence the explicit this.
    EXPECT_EQ(this->device().yoffset, static_cast<uint32_t>(fb.getAlignedHeight()));
}

// The frames of a transition go straight to the page not shown, which is
// then panned to; the vsync pass afterwards goes on from it, and the texture
// buffers over the transition's memory take the drawing buffer's pixels.
TEST_F(IMXC2dFrameBufferFlip, TransitionFramesArePannedToAndTheTexturesFilled)
{
    IMXC2dFrameBuffer& fb = make("320x200");
    ASSERT_EQ(fb.getDisplayedPage(), 0);
    // The textures are the screen's row stride wide.
    const int w = fb.getLineLength() / 4;
    std::vector<uint32_t> texture(static_cast<std::size_t>(w) * 200, 0);
    EglImageDescription image {};
    image.words[0] = texture.data();
    fb.createTextureBuffer(1, &image);
    // Done after createTextureBuffer, which blackens the memory; the marker value then shows which
    // pixels the copy left alone.
    std::fill(texture.begin(), texture.end(), 0x12345678u);
    paint(fb, { 0, 0, 319, 199 }, c_red);
    const TextureRect rect { 10, 20, 5, 30 }; // x, y, height, width
    fb.copyTextureBuffer(1, &rect);
    // Height comes before width in TextureRect, so the copy covers rows 20 to 24 and columns 10 to
    // 39. Swapping the two would fail the checks below.
    EXPECT_EQ(texture[20 * w + 10], c_red);
    EXPECT_EQ(texture[24 * w + 39], c_red);
    EXPECT_EQ(texture[25 * w + 10], 0x12345678u) << "below the rectangle";
    EXPECT_EQ(texture[20 * w + 40], 0x12345678u) << "right of the rectangle";
    fb.deleteTextureBuffer(1);

    ASSERT_EQ(fb.takeFrameBufferMutex(-1), 0);
    std::vector<uint32_t> frame(320 * 200, 0xFF00FF00);
    fb.presentTransitionFrame(frame.data(), 320, 200);
    EXPECT_EQ(fb.getDisplayedPage(), 1);
    EXPECT_EQ(device().yoffset, static_cast<uint32_t>(fb.getAlignedHeight()));
    EXPECT_EQ(pagePixel(fb, 1, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(pagePixel(fb, 1, 319, 199), 0xFF00FF00u);
    // The second frame goes to the page the first one left hidden, so page 0 is shown when the
    // mutex is given back.
    fb.presentTransitionFrame(frame.data(), 320, 200);
    EXPECT_EQ(fb.getDisplayedPage(), 0);
    fb.giveFrameBufferMutex(true);

    fb.copyToScreen({ 0, 0, 9, 9 }, fb.getBuffer());
    ASSERT_TRUE(flipped(fb, 1));
    EXPECT_EQ(fb.getDisplayedPage(), 1) << "the pass follows the page the transition showed";
}

struct RotationRow {
    const char* name;
    int rotation;
    // Where the logical rectangle, 10 wide and 20 high at the origin, lies on an 800x480 device.
    // At 90 degrees the sides swap and y is 480 - 10 = 470; at 180 it starts at 800 - 10, 480 -
    // 20; at 270 x is 800 - 20 = 780.
    C2dRect expected;
};

class IMXC2dFrameBufferRotation : public ::testing::TestWithParam<RotationRow> { };

TEST_P(IMXC2dFrameBufferRotation, LogicalRectangleLandsOnTheDevice)
{
    // The sizes passed are the device's own, not the turned screen's. The call is static, so no
    // frame buffer or device is needed.
    const C2dRect got = IMXC2dFrameBuffer::deviceRect({ 0, 0, 9, 19 }, GetParam().rotation, 800, 480);
    EXPECT_EQ(got.x, GetParam().expected.x);
    EXPECT_EQ(got.y, GetParam().expected.y);
    EXPECT_EQ(got.width, GetParam().expected.width);
    EXPECT_EQ(got.height, GetParam().expected.height);
}

INSTANTIATE_TEST_SUITE_P(Rows, IMXC2dFrameBufferRotation,
    ::testing::Values(RotationRow { "None", 0, { 0, 0, 10, 20 } }, RotationRow { "Quarter", 90, { 0, 470, 20, 10 } },
        RotationRow { "Half", 180, { 790, 460, 10, 20 } }, RotationRow { "ThreeQuarters", 270, { 780, 0, 20, 10 } },
        RotationRow { "OtherAsNone", 45, { 0, 0, 10, 20 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IMXC2dFrameBufferFlip, QuarterTurnPutsTheLogicalCornerAtTheBottomLeft)
{
    IMXC2dFrameBuffer& fb = make("320x200", 90);
    ASSERT_TRUE(fb.isActive());
    EXPECT_EQ(fb.getWidth(), 200); // the logical screen is the device's height wide
    EXPECT_EQ(fb.getHeight(), 320);
    paint(fb, { 0, 0, 9, 19 }, c_red);
    fb.copyToScreen({ 0, 0, 9, 19 }, fb.getBuffer());
    ASSERT_TRUE(flipped(fb, 1));
    // The 10 by 20 rectangle becomes 20 wide and 10 high, starting at row 200 - 10 = 190. The two
    // black checks lie just right of it and just above it.
    EXPECT_EQ(pagePixel(fb, 1, 0, 190), c_red);
    EXPECT_EQ(pagePixel(fb, 1, 19, 199), c_red);
    EXPECT_EQ(pagePixel(fb, 1, 20, 199), c_black);
    EXPECT_EQ(pagePixel(fb, 1, 0, 189), c_black);
}

// tools/fbshot turns the device's picture back by what the device was told.
TEST_F(IMXC2dFrameBufferFlip, TheDeviceKeepsTheDisplayRotation)
{
    IMXC2dFrameBuffer& fb = make("320x200", 180);
    ASSERT_TRUE(fb.isActive());
    FbEmulatedState state;
    // Loaded from the state file beside the emulated device, so the rotation must have been
    // written out, not just kept in the frame buffer.
    ASSERT_TRUE(state.load(FbEmulatedState::pathFor(sysroot.path("/dev/fb0"))));
    EXPECT_EQ(state.rotate, 180u);
    auto device = FbDevice::open(sysroot.path("/dev/fb0"));
    ASSERT_NE(device, nullptr);
    // Cleared first, so that EINVAL can come from the refused call alone. The device rejects 45,
    // whereas deviceRect treats it as no rotation.
    errno = 0;
    EXPECT_EQ(device->noteDisplayRotation(45), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(IMXC2dFrameBufferFlip, WithoutADeviceNothingIsDrawn)
{
    // Must exist before make, as the failure to open is logged while the frame buffer is being
    // made.
    LineCollector lines;
    ::unlink(sysroot.path("/dev/fb0").c_str());
    IMXC2dFrameBuffer& fb = make();
    EXPECT_FALSE(fb.isActive());
    EXPECT_FALSE(lines.with("IMXC2dFrameBuffer: Failed to open device /dev/fb0").empty());
    // The test brings its own source, so the copy does not depend on the inactive frame buffer
    // having a drawing buffer.
    C2dBuffer source(10, 10);
    fb.copyToScreen({ 0, 0, 9, 9 }, &source);
    EXPECT_FALSE(lines.with("fb_active = 0").empty());
    EXPECT_EQ(fb.getFlipCount(), 0u);
}

TEST_F(IMXC2dFrameBufferFlip, DisplayOffBlanksThePagesToBlack)
{
    IMXC2dFrameBuffer& fb = make("320x200");
    paint(fb, { 0, 0, 319, 199 }, c_red);
    fb.copyToScreen({ 0, 0, 319, 199 }, fb.getBuffer());
    ASSERT_TRUE(flipped(fb, 1));
    // Makes sure the hidden page was red as well, so that black afterwards is displayOff's doing.
    ASSERT_EQ(pagePixel(fb, 0, 100, 100), c_red);
    fb.displayOff();
    EXPECT_EQ(pagePixel(fb, 0, 100, 100), c_black);
    EXPECT_EQ(pagePixel(fb, 1, 100, 100), c_black);
}

TEST_F(IMXC2dFrameBufferFlip, TextureBuffersCopyFromTheDrawingBuffer)
{
    IMXC2dFrameBuffer& fb = make("64x32");
    std::vector<GfRgb> texture(64 * 32, 0);
    // The image points into the vector, which therefore has to live until deleteTextureBuffer.
    EglImageDescription image { { texture.data(), nullptr, nullptr, nullptr } };
    fb.createTextureBuffer(1, &image);
    paint(fb, { 0, 0, 63, 31 }, c_red);
    TextureRect rect { 2, 3, 4, 5 }; // x, y, height, width
    fb.copyTextureBuffer(1, &rect);
    EXPECT_EQ(texture[3 * 64 + 2], c_red);
    // The last pixel copied: columns 2 to 6 and rows 3 to 6. Row 7 is the first one outside.
    EXPECT_EQ(texture[6 * 64 + 6], c_red);
    EXPECT_EQ(texture[7 * 64 + 6], c_black); // the new buffer's black, not copied
    // A null rectangle copies the whole buffer, down to the last pixel at 63,31.
    fb.copyTextureBuffer(1, nullptr);
    EXPECT_EQ(texture[31 * 64 + 63], c_red);
    fb.deleteTextureBuffer(1);
    LineCollector lines;
    // The number is no longer valid after the delete, and the copy answers with a log line instead
    // of writing to the old memory.
    fb.copyTextureBuffer(1, nullptr);
    EXPECT_FALSE(lines.with("copyTextureBuffer: Destination buffer is invalid").empty());
}

} // namespace
