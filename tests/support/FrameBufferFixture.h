// The i.MX frame buffer on the emulated device: a system root with an empty
// regular file "/dev/fb0" (the device layer sizes it), a platform whose
// rotation the test sets and whose resizeFrameBuffer makes the frame buffer.
#pragma once

#include "graphics/GfGraphic.h"
#include "imx/IMXC2dFrameBuffer.h"
#include "phal/PHALKeeper.h"
#include "platform/FbEmulatedState.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace fbtest {

class ScreenPhal : public FakePhal {
public:
    int getDisplayRotation() override { return m_rotation; }
    GfFrameBuffer* resizeFrameBuffer() override
    {
        m_frameBuffer.reset();
        m_frameBuffer = std::make_unique<IMXC2dFrameBuffer>();
        return m_frameBuffer.get();
    }
    int m_rotation = 0;
    std::unique_ptr<IMXC2dFrameBuffer> m_frameBuffer;
};

class FrameBufferFixture : public SysRootTest {
protected:
    void SetUp() override
    {
        sysroot.write("/dev/fb0", "");
        PHALKeeper::getInstance()->setPhal(&m_phal);
    }
    void TearDown() override
    {
        GfGraphic::getInstance()->setPageView(nullptr);
        GfGraphic::getInstance()->hideCursor();
        m_phal.m_frameBuffer.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
        ::unsetenv("P7_FB_SIZE");
    }

    // A frame buffer of its own (not through the drawing engine).
    IMXC2dFrameBuffer& make(const char* size = "800x480", int rotation = 0)
    {
        ::setenv("P7_FB_SIZE", size, 1);
        m_phal.m_rotation = rotation;
        m_phal.resizeFrameBuffer();
        return *m_phal.m_frameBuffer;
    }
    FbEmulatedState device() const
    {
        FbEmulatedState state;
        EXPECT_TRUE(state.load(FbEmulatedState::pathFor(sysroot.path("/dev/fb0"))));
        return state;
    }
    static bool flipped(IMXC2dFrameBuffer& fb, unsigned count)
    {
        return eventually([&] { return fb.getFlipCount() >= count; });
    }
    static GfRgb pagePixel(IMXC2dFrameBuffer& fb, int page, int x, int y)
    {
        const auto* row = reinterpret_cast<const unsigned char*>(fb.getPageAddress(page))
            + static_cast<std::ptrdiff_t>(y) * fb.getLineLength();
        return reinterpret_cast<const GfRgb*>(row)[x];
    }

    ScreenPhal m_phal;
};

} // namespace fbtest
