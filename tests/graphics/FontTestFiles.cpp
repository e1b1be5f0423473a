#include "FontTestFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fonttest {

const char* const c_latinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const c_latinBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const c_monoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const c_arabicFont = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
const char* const c_hebrewFont = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
const char* const c_devanagariFont = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";

namespace {

void put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put32(Bytes& out, std::uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

void set32(Bytes& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t get32(const Bytes& in, std::size_t at)
{
    return std::uint32_t(in[at]) << 24 | std::uint32_t(in[at + 1]) << 16 | std::uint32_t(in[at + 2]) << 8 | in[at + 3];
}

} // namespace

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("test font missing: " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes sfntTable(const std::string& path, const char tag[4])
{
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    Bytes table;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        FT_ULong tagValue = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face, tagValue, 0, nullptr, &length) == 0 && length) {
            table.resize(length);
            FT_Load_Sfnt_Table(face, tagValue, 0, table.data(), &length);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return table;
}

Bytes format4(const std::vector<Segment>& segments)
{
    std::uint16_t count = static_cast<std::uint16_t>(segments.size());
    int selector = 0;
    while ((2 << selector) <= count)
        ++selector;
    std::uint16_t searchRange = static_cast<std::uint16_t>(2 << selector);
    Bytes out;
    put16(out, 4);
    put16(out, 0); // length, patched below
    put16(out, 0);
    put16(out, 2 * count);
    put16(out, searchRange);
    put16(out, selector);
    put16(out, 2 * count - searchRange);
    for (const auto& s : segments)
        put16(out, s.end);
    put16(out, 0);
    for (const auto& s : segments)
        put16(out, s.start);
    for (const auto& s : segments)
        put16(out, static_cast<std::uint16_t>(s.delta));
    // Range offsets point into the glyph id array that follows them.
    std::size_t glyphsBefore = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].glyphs.empty()) {
            put16(out, 0);
            continue;
        }
        put16(out, static_cast<std::uint32_t>(2 * (segments.size() - i + glyphsBefore)));
        glyphsBefore += segments[i].glyphs.size();
    }
    for (const auto& s : segments)
        for (auto g : s.glyphs)
            put16(out, g);
    out[2] = static_cast<std::uint8_t>(out.size() >> 8);
    out[3] = static_cast<std::uint8_t>(out.size());
    return out;
}

Bytes format12(const std::vector<Group>& groups)
{
    Bytes out;
    put16(out, 12);
    put16(out, 0);
    put32(out, static_cast<std::uint32_t>(16 + 12 * groups.size()));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(groups.size()));
    for (const auto& g : groups) {
        put32(out, g.start);
        put32(out, g.end);
        put32(out, g.glyph);
    }
    return out;
}

Bytes cmapTable(const std::vector<Record>& records)
{
    Bytes out;
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(records.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(4 + 8 * records.size());
    for (const auto& r : records) {
        put16(out, r.platform);
        put16(out, r.encoding);
        put32(out, offset);
        offset += static_cast<std::uint32_t>(r.subtable.size());
    }
    for (const auto& r : records)
        out.insert(out.end(), r.subtable.begin(), r.subtable.end());
    return out;
}

std::string fontWithCmap(const std::string& fontPath, const Bytes& cmap, const std::string& dir)
{
    Bytes font = readFile(fontPath);
    while (font.size() % 4)
        font.push_back(0);
    std::uint32_t tables = std::uint32_t(font[4]) << 8 | font[5];
    bool patched = false;
    for (std::uint32_t i = 0; i < tables; ++i) {
        std::size_t entry = 12 + 16 * i;
        if (std::memcmp(&font[entry], "cmap", 4) != 0)
            continue;
        set32(font, entry + 8, static_cast<std::uint32_t>(font.size()));
        set32(font, entry + 12, static_cast<std::uint32_t>(cmap.size()));
        patched = true;
        break;
    }
    if (!patched || get32(font, 0) == 0)
        throw std::runtime_error("font without cmap: " + fontPath);
    font.insert(font.end(), cmap.begin(), cmap.end());
    std::string path = dir + "/patched-cmap.ttf";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    return path;
}

} // namespace fonttest
