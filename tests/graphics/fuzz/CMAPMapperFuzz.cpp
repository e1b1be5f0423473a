// libFuzzer target of the 'cmap' readers. The first byte chooses how the rest
// becomes a table: as it is, or as the subtable of a one-record cmap (BMP or
// full repertoire), so that the fuzzer reaches the format readers at once.
#include "graphics/CMAPMapper.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    CMAPMapper::Table table;
    std::uint8_t mode = data[0] % 3;
    if (mode != 0)
        table = { 0, 0, 0, 1, 0, 3, 0, static_cast<std::uint8_t>(mode == 1 ? 1 : 10), 0, 0, 0, 12 };
    table.insert(table.end(), data + 1, data + size);
    auto mapper = CMAPMapper::createUnicodeMapper(std::move(table));
    if (!mapper)
        return 0;
    std::uint32_t sink = 0;
    for (std::int32_t c = 0; c < 0x400; ++c)
        sink += mapper->unicodeToGlyph(c);
    for (std::int32_t c : { 0xF041, 0xFFFE, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x7FFFFFFF, -1 })
        sink += mapper->unicodeToGlyph(c);
    return sink == 0xDEADBEEF ? 0 : 0;
}
