// A blitter context for a test, surfaces made from pictures and read back
// into pictures, and the state of a DrawState set on the context.
#pragma once

#include "C2dReference.h"

#include "platform/C2dLibrary.h"

#include <gtest/gtest.h>

#include <vector>

namespace c2dtest {

class C2dFixture {
public:
    C2dFixture();
    ~C2dFixture();
    C2dFixture(const C2dFixture&) = delete;
    C2dFixture& operator=(const C2dFixture&) = delete;

    C2D_CONTEXT context() const { return m_context; }
    // A library surface holding the picture (freed with the fixture); on
    // device memory: the caller's, with a physical address, as the display's.
    C2D_SURFACE surface(const Picture& picture, bool device = false);
    Picture read(C2D_SURFACE surface, uint32_t format) const;
    // Sets every piece of drawing state; rotation goes to the destination
    // rotation unless given apart.
    void apply(const DrawState& state, C2D_SURFACE src, C2D_SURFACE dst, C2D_SURFACE mask, uint32_t srcRotate = 0,
        uint32_t dstRotate = 0) const;

private:
    C2D_CONTEXT m_context = nullptr;
    std::vector<C2D_SURFACE> m_surfaces;
    std::vector<std::vector<uint32_t>> m_memory;
};

} // namespace c2dtest
