/*
 * Checks the converter that turns a packed video frame into RGB with three bytes per pixel. The
 * constructor fixes input size, crop and output size, start() takes the frame, and getBuffer()
 * hands over the result, so the calls must come in that order. The tests cover the size
 * arithmetic, the refusals, and the pixels themselves, which are compared with libswscale's
 * conversion of the same frame.
 */
#include "media/IMXConverter.h"
#include "MediaTestSupport.h"
#include "platform/GstFramePack.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The first line of numbers is what the constructor is given, the second what the input, its crop
// window and the output must then be.
struct SizeRow {
    const char* name;
    int width, height, extraWidth, extraHeight, rotation, outWidth, outHeight;
    int inWidth, inHeight, cropW, cropH, wantWidth, wantHeight;
};

class ConverterSizes : public ::testing::TestWithParam<SizeRow> { };

// The input is the size plus the extra columns, the crop is the size without them: 720 + 16 gives
// 736, cropped to 720. Output sides are raised to multiples of eight, 300 to 304 and 201 to 208.
// Rotations 4 and 7 exchange them, and the height is capped: 1100x500 becomes 504x1024. The
// output's rot field stays 0 in each row, even where a turn is asked for.
TEST_P(ConverterSizes, InputCropAndAlignedOutput)
{
    const SizeRow& row = GetParam();
    IMXConverter converter(row.width, row.height, row.extraWidth, row.extraHeight, ipuFourcc("I420"), row.rotation,
        row.outWidth, row.outHeight);
    EXPECT_EQ(converter.input().width, row.inWidth);
    EXPECT_EQ(converter.input().height, row.inHeight);
    EXPECT_EQ(converter.input().input_crop_win.pos_x, 0);
    EXPECT_EQ(converter.input().input_crop_win.pos_y, 0);
    EXPECT_EQ(converter.input().input_crop_win.win_w, row.cropW);
    EXPECT_EQ(converter.input().input_crop_win.win_h, row.cropH);
    EXPECT_EQ(converter.output().width, row.wantWidth);
    EXPECT_EQ(converter.output().height, row.wantHeight);
    EXPECT_EQ(converter.output().rot, 0);
    EXPECT_EQ(converter.output().fmt, ipuFourcc("RGB3"));
}

INSTANTIATE_TEST_SUITE_P(Table, ConverterSizes,
    ::testing::Values(
        SizeRow { "ExtraColumnsStayOutOfTheCrop", 720, 576, 16, 0, 0, 720, 576, 736, 576, 720, 576, 720, 576 },
        SizeRow { "SidesRaisedToMultiplesOfEight", 320, 240, 0, 0, 0, 300, 201, 320, 240, 320, 240, 304, 208 },
        SizeRow { "QuarterTurnExchangesSides", 320, 240, 0, 0, 4, 300, 201, 320, 240, 320, 240, 208, 304 },
        SizeRow { "QuarterTurnCapsHeightAt1024", 320, 240, 0, 0, 7, 1100, 500, 320, 240, 320, 240, 504, 1024 },
        SizeRow { "HalfTurnKeepsTheSize", 320, 240, 0, 0, 3, 300, 201, 320, 240, 320, 240, 304, 208 },
        SizeRow { "MultipleOfEightStays", 64, 48, 0, 0, 0, 64, 48, 64, 48, 64, 48, 64, 48 }),
    [](const ::testing::TestParamInfo<SizeRow>& info) { return std::string(info.param.name); });

TEST(Converter, FrameOfTheInputSizeIsTakenOneByteMoreRefused)
{
    // I420 takes one and a half bytes per pixel, so 64x48 needs 4608 bytes. The vector holds one
    // more, which lets the oversized length be passed without pointing past the data.
    const std::size_t size = ipuFrameSize(ipuFourcc("I420"), 64, 48);
    std::vector<uint8_t> frame(size + 1, 128);
    {
        IMXConverter converter(64, 48, 0, 0, ipuFourcc("I420"), 0, 64, 48);
        EXPECT_GE(converter.start(frame.data(), static_cast<int>(size)), 0);
    }
    IMXConverter converter(64, 48, 0, 0, ipuFourcc("I420"), 0, 64, 48);
    // After a refused start there is no result, so getBuffer must also return -1.
    EXPECT_EQ(converter.start(frame.data(), static_cast<int>(size + 1)), -1);
    void* buffer = nullptr;
    EXPECT_EQ(converter.getBuffer(nullptr, nullptr, nullptr, 0, &buffer), -1);
}

TEST(Converter, NoResultBeforeStartAndNoneIntoTheCallersBuffer)
{
    std::vector<uint8_t> frame(ipuFrameSize(ipuFourcc("I420"), 16, 16), 16);
    IMXConverter converter(16, 16, 0, 0, ipuFourcc("I420"), 0, 16, 16);
    void* buffer = nullptr;
    EXPECT_EQ(converter.getBuffer(nullptr, nullptr, nullptr, 0, &buffer), -1);
    ASSERT_GE(converter.start(frame.data(), static_cast<int>(frame.size())), 0);
    char own = 0;
    void* given = &own;
    // A pointer that is already set is not filled: the call returns 0 and the result stays
    // available for the next call. Callers must therefore pass a null pointer to receive the
    // picture.
    EXPECT_EQ(converter.getBuffer(nullptr, nullptr, nullptr, 0, &given), 0);
    int width = 0, height = 0, format = 0;
    // The return value is the size in bytes, 16 * 16 * 3 = 768. The buffer now belongs to the
    // caller, who releases it with free().
    ASSERT_EQ(converter.getBuffer(&width, &height, &format, 0, &buffer), 16 * 16 * 3);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(static_cast<uint32_t>(format), ipuFourcc("RGB3"));
    // Studio black.
    EXPECT_EQ(static_cast<uint8_t*>(buffer)[0], 0);
    std::free(buffer);
}

// The constructor accepts an unknown format; the error appears as a negative result of start().
TEST(Converter, UnknownFormatFailsToStart)
{
    std::vector<uint8_t> frame(1024, 0);
    IMXConverter converter(16, 16, 0, 0, ipuFourcc("ABCD"), 0, 16, 16);
    EXPECT_LT(converter.start(frame.data(), static_cast<int>(frame.size())), 0);
}

struct SwsRow {
    const char* name;
    const char* gstFormat;
    AVPixelFormat avFormat;
    int outWidth, outHeight;
    // Highest accepted mean difference per colour sample, in levels of 0 to 255.
    double meanLimit;
    // Share of samples more than 24 levels apart: colour edges only.
    double farLimit;
};

class ConverterAgainstSwscale : public ::testing::TestWithParam<SwsRow> { };

// libswscale's picture of the packed frame at the output size.
std::vector<uint8_t> swscaleRgb(const std::vector<uint8_t>& frame, AVPixelFormat format, int w, int h, int ow, int oh)
{
    SwsContext* context = sws_getContext(
        w, h, format, ow, oh, AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    const uint8_t* planes[4] = { nullptr, nullptr, nullptr, nullptr };
    int strides[4] = { 0, 0, 0, 0 };
    // Chroma sides are rounded up, so an odd width or height still has a sample for its last
    // column or row.
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    planes[0] = frame.data();
    switch (format) {
    case AV_PIX_FMT_YUV420P:
        strides[0] = w, strides[1] = strides[2] = cw;
        // The planes follow each other without gaps. At 320x240 the first chroma plane starts at
        // 76800 and the second at 76800 + 160 * 120 = 96000.
        planes[1] = planes[0] + w * h, planes[2] = planes[1] + cw * ch;
        break;
    case AV_PIX_FMT_NV12:
        strides[0] = w, strides[1] = 2 * cw, planes[1] = planes[0] + w * h;
        break;
    case AV_PIX_FMT_YUV422P:
        strides[0] = w, strides[1] = strides[2] = cw;
        // 4:2:2 halves the chroma width but not its height, so the second chroma plane starts at
        // 76800 + 160 * 240 = 115200.
        planes[1] = planes[0] + w * h, planes[2] = planes[1] + cw * h;
        break;
    case AV_PIX_FMT_YUYV422:
        // Two pixels share four bytes, which makes 640 bytes for a row of 320.
        strides[0] = 4 * cw;
        break;
    default:
        strides[0] = 4 * w;
        break;
    }
    std::vector<uint8_t> out(static_cast<std::size_t>(ow) * oh * 3);
    uint8_t* outPlanes[4] = { out.data(), nullptr, nullptr, nullptr };
    int outStrides[4] = { ow * 3, 0, 0, 0 };
    sws_scale(context, planes, strides, 0, h, outPlanes, outStrides);
    sws_freeContext(context);
    return out;
}

TEST_P(ConverterAgainstSwscale, SamePicture)
{
    const SwsRow& row = GetParam();
    constexpr int w = 320;
    constexpr int h = 240;
    // The "ball" pattern's smooth edges and the colour bars' hard ones.
    for (int pattern : { 0, 18 }) {
        GstSample* sample = mediatest::testFrame(pattern, w, h, row.gstFormat);
        ASSERT_NE(sample, nullptr);
        GstVideoInfo info;
        ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
        std::vector<uint8_t> frame;
        // Both conversions read this one packed copy. Since it no longer depends on the sample,
        // the sample can be released right after.
        ASSERT_TRUE(packVideoFrame(gst_sample_get_buffer(sample), info, frame));
        gst_sample_unref(sample);

        IMXConverter converter(w, h, 0, 0, ipuFormatOf(GST_VIDEO_INFO_FORMAT(&info)), 0, row.outWidth, row.outHeight);
        ASSERT_GE(converter.start(frame.data(), static_cast<int>(frame.size())), 0);
        // libswscale is given the size the converter reports, not the one in the row, because the
        // sides may have been raised: 200x150 becomes 200x152. Otherwise the two pictures could
        // not be compared sample by sample.
        int ow = 0, oh = 0, format = 0;
        void* pixels = nullptr;
        const int size = converter.getBuffer(&ow, &oh, &format, 0, &pixels);
        ASSERT_EQ(size, ow * oh * 3);
        const std::vector<uint8_t> want = swscaleRgb(frame, row.avFormat, w, h, ow, oh);
        const uint8_t* got = static_cast<uint8_t*>(pixels);
        double sum = 0;
        std::size_t far = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const int d = std::abs(int(got[i]) - int(want[i]));
            sum += d;
            // Adds one for each sample that is more than 24 levels off. At 320x240 there are
            // 230400 samples, so a limit of 0.02 allows 4608 of them.
            far += d > 24;
        }
        std::free(pixels);
        const double mean = sum / static_cast<double>(want.size());
        EXPECT_LE(mean, row.meanLimit) << "pattern " << pattern;
        EXPECT_LE(static_cast<double>(far) / want.size(), row.farLimit) << "pattern " << pattern;
    }
}

// BGRx is already RGB and merely needs its bytes reordered at the same size, so its limits are
// close to zero. The YUV rows leave room for rounding in the colour conversion.
INSTANTIATE_TEST_SUITE_P(Formats, ConverterAgainstSwscale,
    // Scaling down, libswscale widens its filter where the IPU (and this
    // task) samples two by two: sharp edges then differ more.
    ::testing::Values(SwsRow { "I420SameSize", "I420", AV_PIX_FMT_YUV420P, 320, 240, 1.5, 0.02 },
        SwsRow { "NV12SameSize", "NV12", AV_PIX_FMT_NV12, 320, 240, 1.5, 0.02 },
        SwsRow { "YUY2SameSize", "YUY2", AV_PIX_FMT_YUYV422, 320, 240, 1.5, 0.02 },
        SwsRow { "Y42BSameSize", "Y42B", AV_PIX_FMT_YUV422P, 320, 240, 1.5, 0.02 },
        SwsRow { "BGRxSameSize", "BGRx", AV_PIX_FMT_BGR0, 320, 240, 0.01, 0.0 },
        SwsRow { "I420ScaledDown", "I420", AV_PIX_FMT_YUV420P, 200, 150, 6.0, 0.08 },
        SwsRow { "I420ScaledUp", "I420", AV_PIX_FMT_YUV420P, 500, 400, 3.0, 0.03 }),
    [](const ::testing::TestParamInfo<SwsRow>& info) { return std::string(info.param.name); });

} // namespace
