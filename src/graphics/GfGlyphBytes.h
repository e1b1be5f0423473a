// The coverage bytes of a glyph or of its effect, from the C allocator, so
// that running out of memory is an answer (an empty glyph) and not a throw.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

class GfGlyphBytes {
public:
    // Frees the bytes and, for n > 0, allocates n; on failure logs the
    // out-of-memory line with owner and keeps none.
    bool allocate(std::int64_t n, const char* owner);
    void reset() { m_bytes.reset(); }
    std::uint8_t* get() const { return m_bytes.get(); }
    explicit operator bool() const { return m_bytes != nullptr; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> m_bytes;
};
