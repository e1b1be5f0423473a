/*
 * Owns a C2D context for one test, copies Picture pixels into surfaces and back, and turns a
 * DrawState into the matching setter calls. A test creates its surfaces, calls apply(), issues the
 * draw itself and then reads the destination. Surfaces and the memory behind device surfaces are
 * kept in members until the fixture goes away, so tests free nothing. Failed calls are reported
 * through EXPECT and do not stop the test.
 */
#include "C2dFixture.h"

#include <cstring>

namespace c2dtest {

namespace {

    // Every format other than the two named here counts as one byte per pixel.
    size_t bytesOf(uint32_t format)
    {
        return format == C2D_COLOR_ARGB8888 ? 4 : format == C2D_COLOR_RGB565 ? 2 : 1;
    }

} // namespace

C2dFixture::C2dFixture()
{
    EXPECT_EQ(c2dCreateContext(&m_context), C2D_STATUS_OK);
}

C2dFixture::~C2dFixture()
{
    // Surfaces belong to the context, so they are freed before it is destroyed.
    for (C2D_SURFACE s : m_surfaces)
        EXPECT_EQ(c2dSurfFree(m_context, s), C2D_STATUS_OK);
    EXPECT_EQ(c2dDestroyContext(m_context), C2D_STATUS_OK);
}

C2D_SURFACE C2dFixture::surface(const Picture& picture, bool device)
{
    // The stride of 0 is for c2dSurfAlloc() to fill in; the pixel loop below uses the value it
    // leaves in def.
    C2dSurfaceDef def { picture.format, static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height), 0,
        nullptr, nullptr, 0 };
    if (device) {
        // Rows are rounded up to whole 32-bit words: 1003 pixels of 565 take 2006 bytes and get a
        // stride of 2008.
        def.stride = static_cast<uint32_t>(picture.width * bytesOf(picture.format) + 3) / 4 * 4;
        m_memory.emplace_back(static_cast<size_t>(def.stride / 4) * picture.height);
        def.host = m_memory.back().data();
        def.buffer = reinterpret_cast<void*>(uintptr_t { 0x40000000 });
        def.flags = C2D_SURFACE_CALLER_MEMORY;
    }
    C2D_SURFACE s = nullptr;
    EXPECT_EQ(c2dSurfAlloc(m_context, &s, &def), C2D_STATUS_OK);
    // Returns before the surface is recorded, so the destructor does not try to free a null one.
    if (s == nullptr)
        return nullptr;
    m_surfaces.push_back(s);
    void* host = nullptr;
    EXPECT_EQ(c2dSurfLock(m_context, s, &host), C2D_STATUS_OK);
    const size_t bytes = bytesOf(picture.format);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t v = picture.at(x, y);
            uint8_t* p = static_cast<uint8_t*>(host) + static_cast<size_t>(y) * def.stride + x * bytes;
            if (bytes == 4)
                std::memcpy(p, &v, 4);
            else if (bytes == 2) {
                const auto w = static_cast<uint16_t>(v);
                std::memcpy(p, &w, 2);
            } else
                *p = static_cast<uint8_t>(v);
        }
    EXPECT_EQ(c2dSurfUnlock(m_context, s), C2D_STATUS_OK);
    return s;
}

Picture C2dFixture::read(C2D_SURFACE surface, uint32_t format) const
{
    C2dSurfaceDef def {};
    EXPECT_EQ(c2dSurfQuery(m_context, surface, &def), C2D_STATUS_OK);
    Picture picture { format, static_cast<int>(def.width), static_cast<int>(def.height),
        std::vector<uint32_t>(static_cast<size_t>(def.width) * def.height) };
    void* host = nullptr;
    EXPECT_EQ(c2dSurfLock(m_context, surface, &host), C2D_STATUS_OK);
    const size_t bytes = bytesOf(format);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(host) + static_cast<size_t>(y) * def.stride + x * bytes;
            // Cleared for each pixel because the copy fills only one or two bytes for the smaller
            // formats.
            uint32_t v = 0;
            std::memcpy(&v, p, bytes); // little-endian host
            picture.at(x, y) = v;
        }
    EXPECT_EQ(c2dSurfUnlock(m_context, surface), C2D_STATUS_OK);
    return picture;
}

// Sets every part of the state, passing null or a disabled key for what is absent, so nothing
// carries over from an earlier draw on the same context.
void C2dFixture::apply(const DrawState& state, C2D_SURFACE src, C2D_SURFACE dst, C2D_SURFACE mask, uint32_t srcRotate,
    uint32_t dstRotate) const
{
    // Callers that give no separate rotations get the one in the state, applied on the destination
    // side.
    if (srcRotate == 0 && dstRotate == 0)
        dstRotate = state.rotation;
    const C2D_CONTEXT c = m_context;
    EXPECT_EQ(c2dSetSrcSurface(c, src), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetDstSurface(c, dst), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetMaskSurface(c, mask, &state.maskOffset), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetSrcRectangle(c, state.srcRect ? &*state.srcRect : nullptr), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetDstRectangle(c, state.dstRect ? &*state.dstRect : nullptr), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetDstClipRect(c, state.clip ? &*state.clip : nullptr), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetSrcRotate(c, srcRotate), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetDstRotate(c, dstRotate), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetBlendMode(c, static_cast<C2D_ALPHA_BLEND_MODE>(state.blend)), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetGlobalAlpha(c, state.globalAlpha), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetStretchMode(c, state.bilinear ? C2D_STRETCH_BILINEAR : C2D_STRETCH_NEAREST), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetSrcColorkey(c, state.srcKey.value_or(0), state.srcKey.has_value()), C2D_STATUS_OK);
    EXPECT_EQ(c2dSetDstColorkey(c, state.dstKey.value_or(0), state.dstKey.has_value()), C2D_STATUS_OK);
}

} // namespace c2dtest
