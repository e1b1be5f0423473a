/*
 * Builds fonts and cmap tables byte by byte for the tests, and supplies the opened fonts, effect
 * source and child processes they use. The builders nest: format4 and format12 produce subtables,
 * cmapTable joins them behind a directory of records, and fontWithCmap appends that table to a
 * copy of a font and points the font's own directory at it. A second fontWithCmap and openFont
 * turn a font file into a GfFont with its size set. The byte helpers write high byte first, as
 * font files need.
 */
#include "FontTestFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "graphics/GfFont.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fonttest {

const char* const c_latinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const c_latinBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const c_monoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const c_arabicFont = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
const char* const c_hebrewFont = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
const char* const c_devanagariFont = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";

namespace {

    // Only the low 16 bits are kept, so a wider value is cut silently: 0x12345 is written as 23
    // 45.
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

    // Overwrites four bytes in place and never grows the buffer, so at + 4 must not pass its end.
    void set32(Bytes& out, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }

    // The first three bytes are widened before the shift, because a plain byte would be promoted
    // to signed int and could overflow when moved up by 24 bits.
    std::uint32_t get32(const Bytes& in, std::size_t at)
    {
        return std::uint32_t(in[at]) << 24 | std::uint32_t(in[at + 1]) << 16 | std::uint32_t(in[at + 2]) << 8
            | in[at + 3];
    }

} // namespace

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("test font missing: " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// FreeType is asked twice: with a null buffer it only reports the table's length, then it fills a
// vector of that size. A font that does not open leaves the vector empty too. The face is released
// before the library that owns it.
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
    // Finds the largest power of two within the segment count. For 5 segments the loop stops at
    // selector 2, so searchRange is 8 and the range shift written below is 2 * 5 - 8 = 2.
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
    // A reserved zero word separates the end codes from the start codes; without it every later
    // array would be read two bytes off.
    put16(out, 0);
    for (const auto& s : segments)
        put16(out, s.start);
    // The cast keeps the two's complement bits, so a delta of -29 is stored as 0xFFE3.
    for (const auto& s : segments)
        put16(out, static_cast<std::uint16_t>(s.delta));
    // Range offsets point into the glyph id array that follows them.
    std::size_t glyphsBefore = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].glyphs.empty()) {
            put16(out, 0);
            continue;
        }
        // The offset is counted in bytes from this very entry: first the entries left in this
        // array, itself included, then the glyphs of earlier segments. With three segments, where
        // the first has two glyphs and the second none, the first gets 2 * (3 - 0 + 0) = 6 and the
        // third 2 * (3 - 2 + 2) = 6.
        put16(out, static_cast<std::uint32_t>(2 * (segments.size() - i + glyphsBefore)));
        glyphsBefore += segments[i].glyphs.size();
    }
    for (const auto& s : segments)
        for (auto g : s.glyphs)
            put16(out, g);
    // The length is known only now and has 16 bits, so a subtable must stay below 65536 bytes.
    out[2] = static_cast<std::uint8_t>(out.size() >> 8);
    out[3] = static_cast<std::uint8_t>(out.size());
    return out;
}

Bytes format12(const std::vector<Group>& groups)
{
    Bytes out;
    put16(out, 12);
    put16(out, 0);
    // The header takes 16 bytes and each group 12, so two groups give a length of 40.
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
    // Offsets count from the start of the cmap table. With two records and a first subtable of 40
    // bytes they are 4 + 16 = 20 and 20 + 40 = 60.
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

std::string fontWithCmap(
    const std::string& fontPath, const Bytes& cmap, const std::string& dir, const std::string& name)
{
    Bytes font = readFile(fontPath);
    // Padding first makes the appended table start on a four-byte boundary.
    while (font.size() % 4)
        font.push_back(0);
    std::uint32_t tables = std::uint32_t(font[4]) << 8 | font[5];
    bool patched = false;
    for (std::uint32_t i = 0; i < tables; ++i) {
        std::size_t entry = 12 + 16 * i;
        if (std::memcmp(&font[entry], "cmap", 4) != 0)
            continue;
        // The present size becomes the table's offset, so this has to run before the new bytes are
        // appended. The old cmap bytes stay in the file, but the directory no longer leads to
        // them.
        set32(font, entry + 8, static_cast<std::uint32_t>(font.size()));
        set32(font, entry + 12, static_cast<std::uint32_t>(cmap.size()));
        patched = true;
        break;
    }
    if (!patched || get32(font, 0) == 0)
        throw std::runtime_error("font without cmap: " + fontPath);
    font.insert(font.end(), cmap.begin(), cmap.end());
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    return path;
}

// The source installed before is remembered first, for the destructor to put back. For size 5 the
// anchor is 5 / 2 + 1 = 3, the middle counted from one.
ScopedTestEffect::ScopedTestEffect(std::uint32_t number, std::int32_t size, Bytes map, bool cutout)
    : m_number(number)
    , m_previous(GfEffectSource::installed())
{
    m_def.width = m_def.pitch = m_def.height = size;
    m_def.startX = m_def.startY = size / 2 + 1;
    m_def.cutout = cutout;
    m_def.pixelMap = std::make_shared<const Bytes>(std::move(map));
    GfEffectSource::install(this);
}

// Overlapping objects must end in reverse order of construction. If the older one ended first, the
// younger would later install a pointer to a destroyed object.
ScopedTestEffect::~ScopedTestEffect()
{
    GfEffectSource::install(m_previous);
}

// Any other number is refused with def untouched; the previously installed source is not asked.
bool ScopedTestEffect::getEffectDef(std::uint32_t number, GfEffectDef& def) const
{
    if (number != m_number)
        return false;
    def = m_def;
    return true;
}

std::unique_ptr<GfFont> fontWithCmap(
    const Bytes& cmap, const std::string& dir, const std::string& name, std::int32_t number)
{
    std::string path = fontWithCmap(c_latinFont, cmap, dir, name);
    auto font = std::make_unique<GfFont>(number);
    font->setFontFile(GfString(path.c_str()), 0);
    font->setSize(16);
    return font;
}

std::shared_ptr<GfFont> openFont(const char* path, std::int32_t size, std::int32_t number)
{
    auto font = std::make_shared<GfFont>(number);
    font->setFontFile(GfString(path), 0);
    font->setSize(size);
    return font;
}

std::string runTool(const std::vector<std::string>& argv, int& status, int timeoutMs)
{
    // Set first, so that every path that does not reach a normal exit reports -1.
    status = -1;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the duplicate made on descriptor 1
    // lacks that flag and survives.
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    std::vector<char*> args;
    std::vector<std::string> copy = argv;
    for (auto& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or read would not report the end of output after the
    // child has finished.
    close(out[1]);
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // The killed child is still waited for, so no zombie remains; the output gathered so
            // far is returned.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(out[0]);
            return text;
        }
        pollfd p { out[0], POLLIN, 0 };
        // A timeout and an interrupted poll both go back to the top, where the time left is worked
        // out anew from the fixed deadline.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int wstatus = 0;
    // A child ended by a signal has no exit code and leaves status at -1.
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        status = WEXITSTATUS(wstatus);
    return text;
}

} // namespace fonttest
