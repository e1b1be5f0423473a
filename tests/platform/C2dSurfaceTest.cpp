// Surfaces (allocation, caller memory, locks) and the statuses of calls the
// library refuses.
#include "C2dFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace c2dtest {
namespace {

    // gtest builds this class anew for each test, so every test starts with its own C2dFixture.
    // Surfaces made with alloc() are handed back through release(), while those made by
    // m_f.surface() are not freed by the tests.
    class C2dSurface : public ::testing::Test {
    protected:
        // The definition goes in by reference because the library writes the stride it chose back
        // into it; tests read def.stride after the call.
        C2D_STATUS alloc(C2dSurfaceDef& def, C2D_SURFACE& s) { return c2dSurfAlloc(m_f.context(), &s, &def); }
        // A failed free is reported without ending the test, so later checks still run.
        void release(C2D_SURFACE s) { EXPECT_EQ(c2dSurfFree(m_f.context(), s), C2D_STATUS_OK); }
        C2dFixture m_f;
    };

    TEST_F(C2dSurface, LibraryChoosesStrideOfWholeAlignedRows)
    {
        // The expected strides are the bytes of a row rounded up to a multiple of 32: 13 ARGB
        // pixels are 52 bytes and give 64, 13 RGB565 pixels are 26 and give 32, 100 A8 pixels give
        // 128. Nine A1 pixels need 2 whole bytes and give 32, and 800 ARGB pixels are 3200
        // already, so nothing is added.
        struct {
            uint32_t format, width, stride;
        } const cases[] = { { C2D_COLOR_ARGB8888, 13, 64 }, { C2D_COLOR_ARGB8888, 800, 3200 },
            { C2D_COLOR_RGB565, 13, 32 }, { C2D_COLOR_A8, 100, 128 }, { C2D_COLOR_A1, 9, 32 } };
        for (const auto& c : cases) {
            // Stride 0 asks the library to choose. The null pointers and zero flags leave the
            // memory to it as well.
            C2dSurfaceDef def { c.format, c.width, 7, 0, nullptr, nullptr, 0 };
            C2D_SURFACE s = nullptr;
            ASSERT_EQ(alloc(def, s), C2D_STATUS_OK);
            EXPECT_EQ(def.stride, c.stride) << "format " << c.format << " width " << c.width;
            release(s);
        }
    }

    TEST_F(C2dSurface, GivenStrideIsKept)
    {
        // The row needs only 40 bytes, and 200 is no multiple of 32, so this shows that the
        // rounding applies to a stride the library picks and not to one the caller gives.
        C2dSurfaceDef def { C2D_COLOR_ARGB8888, 10, 4, 200, nullptr, nullptr, 0 };
        C2D_SURFACE s = nullptr;
        ASSERT_EQ(alloc(def, s), C2D_STATUS_OK);
        // Starts zeroed, so the values checked below can only have come from the query.
        C2dSurfaceDef query {};
        ASSERT_EQ(c2dSurfQuery(m_f.context(), s, &query), C2D_STATUS_OK);
        EXPECT_EQ(query.stride, 200u);
        EXPECT_EQ(query.width, 10u);
        EXPECT_EQ(query.height, 4u);
        EXPECT_NE(query.host, nullptr);
        release(s);
    }

    // One definition that the allocation must refuse. The name becomes the end of the test's name,
    // so it may hold only letters, digits and underscores and must not repeat.
    struct BadDefinition {
        const char* name;
        C2dSurfaceDef def;
    };

    // gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the
    // struct. Without it a parameter would be printed as raw bytes.
    void PrintTo(const BadDefinition& c, std::ostream* os)
    {
        *os << c.name;
    }

    class C2dBadDefinition : public ::testing::TestWithParam<BadDefinition> { };

    // The alignment is fixed so that g_memory + 2 is certainly off a 4-byte pixel boundary; an
    // unaligned array could make that address valid by chance.
    alignas(8) uint8_t g_memory[4096];

    TEST_P(C2dBadDefinition, IsRefused)
    {
        C2dFixture f;
        C2dSurfaceDef def = GetParam().def;
        // A non-null start value: the null check at the end then proves that a refused allocation
        // clears the caller's handle, and not merely that it left it alone.
        C2D_SURFACE s = reinterpret_cast<C2D_SURFACE>(1);
        EXPECT_EQ(c2dSurfAlloc(f.context(), &s, &def), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(s, nullptr);
    }

    // Each row breaks one rule and keeps the rest valid, so a refusal points at that rule. A row
    // of 4 ARGB pixels takes 16 bytes: a stride of 15 is one byte short, and 18 is long enough but
    // no multiple of the 4-byte pixel. The last two rows ask for caller memory; the sixth field is
    // the host pointer, which is null in one and 2 bytes off in the other.
    INSTANTIATE_TEST_SUITE_P(Definitions, C2dBadDefinition,
        ::testing::Values(BadDefinition { "ZeroWidth", { C2D_COLOR_ARGB8888, 0, 4, 0, nullptr, nullptr, 0 } },
            BadDefinition { "ZeroHeight", { C2D_COLOR_ARGB8888, 4, 0, 0, nullptr, nullptr, 0 } },
            BadDefinition { "TooWide", { C2D_COLOR_ARGB8888, 4097, 4, 0, nullptr, nullptr, 0 } },
            BadDefinition { "TooHigh", { C2D_COLOR_RGB565, 4, 4097, 0, nullptr, nullptr, 0 } },
            BadDefinition { "UnknownFormat", { 13, 4, 4, 0, nullptr, nullptr, 0 } },
            BadDefinition { "UnknownFlag", { C2D_COLOR_ARGB8888, 4, 4, 0, nullptr, nullptr, 2 } },
            BadDefinition { "StrideBelowRow", { C2D_COLOR_ARGB8888, 4, 4, 15, nullptr, nullptr, 0 } },
            BadDefinition { "StrideSplitsPixels", { C2D_COLOR_ARGB8888, 4, 4, 18, nullptr, nullptr, 0 } },
            BadDefinition { "CallerMemoryWithoutHost", { C2D_COLOR_ARGB8888, 4, 4, 16, g_memory, nullptr, 1 } },
            BadDefinition { "CallerMemoryMisaligned", { C2D_COLOR_ARGB8888, 4, 4, 16, nullptr, g_memory + 2, 1 } }),
        [](const ::testing::TestParamInfo<BadDefinition>& info) { return info.param.name; });

    TEST_F(C2dSurface, CallerMemoryIsDrawnInPlace)
    {
        // Six words a row for a surface five pixels wide: the sixth column is padding, and its
        // fill value shows whether a draw runs past the width.
        std::vector<uint32_t> memory(6 * 3, 0x11111111u);
        // The stride is 24 bytes, six pixels. The fifth field is a made-up address; the lock below
        // must return the host pointer and not this one.
        C2dSurfaceDef def { C2D_COLOR_ARGB8888, 5, 3, 6 * 4, reinterpret_cast<void*>(0x1000), memory.data(),
            C2D_SURFACE_CALLER_MEMORY };
        C2D_SURFACE s = nullptr;
        ASSERT_EQ(alloc(def, s), C2D_STATUS_OK);
        void* host = nullptr;
        ASSERT_EQ(c2dSurfLock(m_f.context(), s, &host), C2D_STATUS_OK);
        EXPECT_EQ(host, memory.data());
        ASSERT_EQ(c2dSurfUnlock(m_f.context(), s), C2D_STATUS_OK);

        ASSERT_EQ(c2dSetDstSurface(m_f.context(), s), C2D_STATUS_OK);
        ASSERT_EQ(c2dSetFgColor(m_f.context(), 0xFF00FF00u), C2D_STATUS_OK);
        // No destination rectangle has been set here, and the fill is expected to cover the whole
        // surface.
        ASSERT_EQ(c2dDrawRect(m_f.context(), C2D_PARAM_FILL_BIT), C2D_STATUS_OK);
        // Columns 0 to 4 take the colour, while column 5 must still hold 0x11111111. Reading the
        // vector directly shows that the library drew into it and not into a copy.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(memory[y * 6 + x], x < 5 ? 0xFF00FF00u : 0x11111111u) << x << "," << y;
        // Freed while the vector is still alive, since the surface refers to its memory.
        release(s);
    }

    // Locks are counted: both give the same address, and each needs an unlock of its own.
    TEST_F(C2dSurface, LocksNest)
    {
        C2dSurfaceDef def { C2D_COLOR_ARGB8888, 4, 4, 0, nullptr, nullptr, 0 };
        C2D_SURFACE s = nullptr;
        ASSERT_EQ(alloc(def, s), C2D_STATUS_OK);
        void* a = nullptr;
        void* b = nullptr;
        EXPECT_EQ(c2dSurfLock(m_f.context(), s, &a), C2D_STATUS_OK);
        EXPECT_EQ(c2dSurfLock(m_f.context(), s, &b), C2D_STATUS_OK);
        EXPECT_EQ(a, b);
        EXPECT_EQ(c2dSurfUnlock(m_f.context(), s), C2D_STATUS_OK);
        EXPECT_EQ(c2dSurfUnlock(m_f.context(), s), C2D_STATUS_OK);
        // Two locks and two unlocks leave none outstanding. The handle is still valid, so the
        // status is FAILED and not INVALID_PARAM.
        EXPECT_EQ(c2dSurfUnlock(m_f.context(), s), C2D_STATUS_FAILED);
        release(s);
    }

    TEST_F(C2dSurface, FreedSurfaceIsForgottenByTheContext)
    {
        C2dSurfaceDef def { C2D_COLOR_ARGB8888, 4, 4, 0, nullptr, nullptr, 0 };
        C2D_SURFACE s = nullptr;
        ASSERT_EQ(alloc(def, s), C2D_STATUS_OK);
        ASSERT_EQ(c2dSetSrcSurface(m_f.context(), s), C2D_STATUS_OK);
        ASSERT_EQ(c2dSetDstSurface(m_f.context(), s), C2D_STATUS_OK);
        // Freed while it is bound as both source and destination. The context must drop both
        // bindings, or the draws below would use a dead handle; they give the same status as on a
        // context that never had a surface.
        release(s);
        EXPECT_EQ(c2dDrawBlit(m_f.context()), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dDrawRect(m_f.context(), C2D_PARAM_FILL_BIT), C2D_STATUS_INVALID_PARAM);
    }

    TEST_F(C2dSurface, OtherFormatsAllocateButDoNotDraw)
    {
        // The stride rule holds for this format too: 8 pixels of 2 bytes are 16, rounded up to 32.
        C2dSurfaceDef def { C2D_COLOR_ARGB4444, 8, 8, 0, nullptr, nullptr, 0 };
        C2D_SURFACE odd = nullptr;
        ASSERT_EQ(alloc(def, odd), C2D_STATUS_OK);
        EXPECT_EQ(def.stride, 32u);
        C2D_SURFACE plain = m_f.surface(pattern(C2D_COLOR_ARGB8888, 8, 8, 1));
        C2D_SURFACE argbMask = m_f.surface(pattern(C2D_COLOR_ARGB8888, 8, 8, 1));
        const C2D_CONTEXT c = m_f.context();

        ASSERT_EQ(c2dSetSrcSurface(c, plain), C2D_STATUS_OK);
        ASSERT_EQ(c2dSetDstSurface(c, odd), C2D_STATUS_OK);
        EXPECT_EQ(c2dDrawBlit(c), C2D_STATUS_NOT_SUPPORTED);
        EXPECT_EQ(c2dDrawRect(c, C2D_PARAM_FILL_BIT), C2D_STATUS_NOT_SUPPORTED);
        // The same pair the other way round, so the format is refused as a source as well as a
        // destination.
        ASSERT_EQ(c2dSetSrcSurface(c, odd), C2D_STATUS_OK);
        ASSERT_EQ(c2dSetDstSurface(c, plain), C2D_STATUS_OK);
        EXPECT_EQ(c2dDrawBlit(c), C2D_STATUS_NOT_SUPPORTED);
        // Masks are 8-bit alpha.
        ASSERT_EQ(c2dSetSrcSurface(c, plain), C2D_STATUS_OK);
        // Source and destination are both the drawable ARGB surface by now, which leaves the
        // mask's format as the only reason to refuse. Setting the mask succeeds; the draw is what
        // checks it.
        ASSERT_EQ(c2dSetMaskSurface(c, argbMask, nullptr), C2D_STATUS_OK);
        EXPECT_EQ(c2dDrawBlit(c), C2D_STATUS_NOT_SUPPORTED);
        release(odd);
    }

    // The state the program's blitter interface sets once on a new context.
    TEST_F(C2dSurface, InterfaceStartStateIsAccepted)
    {
        const C2D_CONTEXT c = m_f.context();
        // Null is accepted here, although RefusedSettings shows that a real brush surface is not.
        EXPECT_EQ(c2dSetBrushSurface(c, nullptr, nullptr), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetMaskSurface(c, nullptr, nullptr), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetDstRectangle(c, nullptr), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetSrcRectangle(c, nullptr), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetBlendMode(c, C2D_ALPHA_BLEND_NONE), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetGlobalAlpha(c, 255), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetSrcColorkey(c, 0, 0), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetDstColorkey(c, 0, 0), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetSrcRotate(c, 0), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetDstRotate(c, 0), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetRop(c, 0xF0F0), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetFgColor(c, 0xFF000000u), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetBgColor(c, 0), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetGradientDirection(c, 5), C2D_STATUS_OK);
        EXPECT_EQ(c2dSetStretchMode(c, 1), C2D_STATUS_OK);
    }

    TEST_F(C2dSurface, RefusedSettings)
    {
        const C2D_CONTEXT c = m_f.context();
        C2D_SURFACE s = m_f.surface(pattern(C2D_COLOR_ARGB8888, 4, 4, 1));
        const C2dRect negative { 0, 0, -1, 4 };
        // NOT_SUPPORTED answers a well-formed request the library does not carry out, such as a
        // brush or this raster operation. INVALID_PARAM answers a value out of range.
        EXPECT_EQ(c2dSetBrushSurface(c, s, nullptr), C2D_STATUS_NOT_SUPPORTED);
        EXPECT_EQ(c2dSetRop(c, 0xCCCC), C2D_STATUS_NOT_SUPPORTED);
        // One past 255, which the start state above sets successfully.
        EXPECT_EQ(c2dSetGlobalAlpha(c, 256), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dSetSrcRotate(c, 45), C2D_STATUS_INVALID_PARAM);
        // A full turn is not folded to 0, so callers must reduce the angle themselves.
        EXPECT_EQ(c2dSetDstRotate(c, 360), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dSetStretchMode(c, 2), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dSetGradientDirection(c, 8), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dSetSrcRectangle(c, &negative), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dSetDstClipRect(c, &negative), C2D_STATUS_INVALID_PARAM);
        // A handle that is not a surface.
        EXPECT_EQ(c2dSetSrcSurface(c, c), C2D_STATUS_INVALID_PARAM);
        // Context and surface handles convert to one another without a cast, so the compiler
        // cannot catch a mix-up and the library has to at run time.
        EXPECT_EQ(c2dSetMaskSurface(c, c, nullptr), C2D_STATUS_INVALID_PARAM);
    }

    TEST_F(C2dSurface, RefusedDraws)
    {
        const C2D_CONTEXT c = m_f.context();
        C2D_SURFACE s = m_f.surface(pattern(C2D_COLOR_ARGB8888, 4, 4, 1));
        // The surfaces are added one at a time: a blit with neither, or with a source alone, is
        // refused.
        EXPECT_EQ(c2dDrawBlit(c), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dDrawRect(c, C2D_PARAM_FILL_BIT), C2D_STATUS_INVALID_PARAM);
        ASSERT_EQ(c2dSetSrcSurface(c, s), C2D_STATUS_OK);
        EXPECT_EQ(c2dDrawBlit(c), C2D_STATUS_INVALID_PARAM);
        ASSERT_EQ(c2dSetDstSurface(c, s), C2D_STATUS_OK);
        // Zero width is accepted by the setters, unlike a negative one. What it means is decided
        // at the draw.
        const C2dRect empty { 1, 1, 0, 2 };
        ASSERT_EQ(c2dSetSrcRectangle(c, &empty), C2D_STATUS_OK);
        // The destination is not empty yet, so there would be pixels to fill and none to take them
        // from.
        EXPECT_EQ(c2dDrawBlit(c), C2D_STATUS_INVALID_PARAM);
        ASSERT_EQ(c2dSetDstRectangle(c, &empty), C2D_STATUS_OK);
        // With the destination empty too the blit succeeds, so an empty destination outweighs the
        // empty source that was refused just before.
        EXPECT_EQ(c2dDrawBlit(c), C2D_STATUS_OK) << "nothing to draw";
        // The destination is still empty, yet these are refused: the mode bits are checked before
        // the shortcut for nothing to draw. An extra bit beside the fill bit is refused as well.
        EXPECT_EQ(c2dDrawRect(c, 0), C2D_STATUS_NOT_SUPPORTED) << "outlines";
        EXPECT_EQ(c2dDrawRect(c, C2D_PARAM_FILL_BIT | 0x80), C2D_STATUS_NOT_SUPPORTED);
    }

    // A plain TEST, because no case here needs a live context.
    TEST(C2dContext, NoContextIsAnInvalidParameter)
    {
        C2D_SURFACE s = nullptr;
        C2dSurfaceDef def { C2D_COLOR_ARGB8888, 4, 4, 0, nullptr, nullptr, 0 };
        void* host = nullptr;
        EXPECT_EQ(c2dCreateContext(nullptr), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dSurfAlloc(nullptr, &s, &def), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dSurfLock(nullptr, s, &host), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dSetGlobalAlpha(nullptr, 1), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dDrawBlit(nullptr), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dDrawRect(nullptr, C2D_PARAM_FILL_BIT), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dFlush(nullptr), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dFinish(nullptr), C2D_STATUS_INVALID_PARAM);
        EXPECT_EQ(c2dDestroyContext(nullptr), C2D_STATUS_INVALID_PARAM);
    }

} // namespace
} // namespace c2dtest
