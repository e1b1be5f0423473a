/*
 * Splits a paragraph by bidi level and script into m_items, then hands out lines as visually
 * ordered glyph runs. The items lie in logical order, without gaps, and analyse fills them once
 * inside create. After that nextLine chooses a character range and buildLine clips the items to
 * it. Positions count UTF-16 units from the start of the paragraph in items, clusters and advances
 * alike, so ICU and HarfBuzz results combine without conversion. m_lineEnd carries the place from
 * one nextLine call to the next. The text is borrowed, not copied, and must stay unchanged while
 * the layout is in use.
 */
#include "graphics/GfParagraphLayout.h"

#include "graphics/GfFont.h"
#include "graphics/GfFontShaper.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace {

// Shaping buffers and line-break iterators are dear to make: one of each per
// thread, reused for every paragraph.
struct BufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};
struct BreakDeleter {
    void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

// The buffer stays owned by the thread and the next shape call clears it, so results must be
// copied out before then.
hb_buffer_t* threadBuffer()
{
    thread_local std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    return buffer.get();
}

// The initialiser runs once per thread, so a failed open leaves null for that thread's life;
// breakBefore copes with null.
UBreakIterator* threadLineBreaker()
{
    thread_local std::unique_ptr<UBreakIterator, BreakDeleter> breaker([] {
        UErrorCode error = U_ZERO_ERROR;
        UBreakIterator* b = ubrk_open(UBRK_LINE, "", nullptr, 0, &error);
        return U_FAILURE(error) ? nullptr : b;
    }());
    return breaker.get();
}

bool neutralScript(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Shaped advances and offsets come in 1/64 pixel: 640 is 10 pixels.
constexpr float c_unitsPerPixel = 64.0f;

} // namespace

std::unique_ptr<GfParagraphLayout> GfParagraphLayout::create(
    GfFont& font, const char16_t* chars, std::int32_t count, std::uint8_t paragraphLevel)
{
    std::shared_ptr<GfFontShaper> shaper = font.getShaper();
    // A count of 0 passes: analyse then makes no items and the first nextLine returns false.
    if (!shaper || !chars || count < 0)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<GfParagraphLayout> layout(new GfParagraphLayout(font, std::move(shaper), chars, count));
    if (!layout->analyse(paragraphLevel))
        return nullptr;
    return layout;
}

GfParagraphLayout::GfParagraphLayout(
    GfFont& font, std::shared_ptr<GfFontShaper> shaper, const char16_t* chars, std::int32_t count)
    : m_font(font)
    , m_shaper(std::move(shaper))
    , m_chars(chars)
    , m_count(count)
{
}

GfParagraphLayout::~GfParagraphLayout()
{
    // The line object refers to its paragraph object, so ICU wants it closed first.
    if (m_lineBidi)
        ubidi_close(m_lineBidi);
    if (m_bidi)
        ubidi_close(m_bidi);
}

bool GfParagraphLayout::analyse(std::uint8_t paragraphLevel)
{
    UErrorCode error = U_ZERO_ERROR;
    m_bidi = ubidi_openSized(m_count, 0, &error);
    if (U_SUCCESS(error))
        ubidi_setPara(m_bidi, m_chars, m_count, paragraphLevel, nullptr, &error);
    if (U_FAILURE(error))
        return false;
    // ICU's resolved level, 0 or 1 even where the caller passed one of the default values.
    m_level = ubidi_getParaLevel(m_bidi);
    for (std::int32_t start = 0; start < m_count;) {
        std::int32_t limit = m_count;
        UBiDiLevel level = 0;
        ubidi_getLogicalRun(m_bidi, start, &limit, &level);
        // A run that does not advance would keep this loop going for ever.
        if (limit <= start)
            return false;
        // Odd levels run right to left: Hebrew text is at level 1, a number inside it at level 2
        // and so left to right.
        splitByScript(start, limit, (level & 1) != 0);
        start = limit;
    }
    return true;
}

// Characters of no script of their own (blanks, digits, marks) go with the
// script before them, or with the first one after them at the start.
void GfParagraphLayout::splitByScript(std::int32_t start, std::int32_t limit, bool rightToLeft)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    hb_script_t current = HB_SCRIPT_INVALID;
    std::int32_t itemStart = start;
    for (std::int32_t i = start; i < limit;) {
        // Taken before U16_NEXT moves i, so a cut falls in front of a surrogate pair and not
        // inside it.
        std::int32_t at = i;
        UChar32 c;
        U16_NEXT(m_chars, i, limit, c);
        hb_script_t script = hb_unicode_script(unicode, static_cast<hb_codepoint_t>(c));
        if (neutralScript(script))
            continue;
        // The first real script opens no new item, since itemStart still points at the neutral
        // characters before it. In "1 ab я" the digit joins the Latin item 0 to 5, and the
        // Cyrillic item is 5 to 6.
        if (current == HB_SCRIPT_INVALID) {
            current = script;
        } else if (script != current) {
            m_items.emplace_back(itemStart, at, rightToLeft, current);
            itemStart = at;
            current = script;
        }
    }
    m_items.emplace_back(itemStart, limit, rightToLeft, current == HB_SCRIPT_INVALID ? HB_SCRIPT_COMMON : current);
}

// Fills item with the glyphs of start to limit. The range and direction come as arguments, and
// only the script is read from the item.
void GfParagraphLayout::shape(Item& item, std::int32_t start, std::int32_t limit, bool rightToLeft) const
{
    hb_buffer_t* buffer = threadBuffer();
    // The buffer last served another item, perhaps of another layout, so the direction, script,
    // language and flags are all set anew below.
    hb_buffer_clear_contents(buffer);
    // The whole paragraph goes in as context, so that joining and reordering
    // at a cut see their neighbours.
    hb_buffer_add_utf16(
        buffer, reinterpret_cast<const std::uint16_t*>(m_chars), m_count, static_cast<unsigned>(start), limit - start);
    // HarfBuzz returns right-to-left glyphs already in visual order, leftmost first, so addPiece
    // can add advances from left to right in both directions.
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, item.script);
    hb_buffer_set_language(buffer, hb_language_get_default());
    unsigned flags = HB_BUFFER_FLAG_DEFAULT;
    // Only the true ends of the paragraph are marked. HarfBuzz treats a combining mark at the
    // beginning of a text differently from one that follows other characters.
    if (start == 0)
        flags |= HB_BUFFER_FLAG_BOT;
    if (limit == m_count)
        flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(flags));
    hb_shape(m_shaper->font(), buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    item.glyphs.resize(count);
    item.clusters.resize(count);
    item.positions.assign(positions, positions + count);
    for (unsigned i = 0; i < count; ++i) {
        item.glyphs[i] = infos[i].codepoint;
        // Clusters count from the start of the whole text passed in, so an item starting at 10 has
        // clusters from 10 up.
        item.clusters[i] = static_cast<std::int32_t>(infos[i].cluster);
    }
    item.shaped = true;
}

// Sums glyph advances onto the first character of each cluster. An "fi" ligature on characters 3
// and 4 with an x_advance of 640 gives m_advances[3] = 10 and m_advances[4] = 0. The shaping stays
// in the items, where addPiece can use it again.
void GfParagraphLayout::measureCharacters()
{
    m_advances.assign(std::size_t(m_count), 0.0f);
    m_clusterStart.assign(std::size_t(m_count), false);
    for (Item& item : m_items) {
        if (!item.shaped)
            shape(item, item.start, item.limit, item.rightToLeft);
        for (std::size_t g = 0; g < item.glyphs.size(); ++g) {
            std::int32_t c = item.clusters[g];
            if (c < 0 || c >= m_count)
                continue;
            m_advances[c] += static_cast<float>(item.positions[g].x_advance) / c_unitsPerPixel;
            m_clusterStart[c] = true;
        }
    }
}

// Needs m_clusterStart from measureCharacters. Gives m_count when no later cluster starts.
std::int32_t GfParagraphLayout::nextCluster(std::int32_t character) const
{
    std::int32_t next = character + 1;
    while (next < m_count && !m_clusterStart[next])
        ++next;
    return next;
}

// The break opportunity at or before character, after white space and
// control characters that may hang in the margin.
std::int32_t GfParagraphLayout::breakBefore(std::int32_t character)
{
    // In "ab cd" with the blank at 2 not fitting, the skip reaches 3, where a break is allowed,
    // and the line becomes "ab ".
    while (character < m_count && (u_isWhitespace(m_chars[character]) || u_iscntrl(m_chars[character])))
        ++character;
    if (character >= m_count)
        return m_count;
    UBreakIterator* breaker = threadLineBreaker();
    if (!breaker)
        return character;
    UErrorCode error = U_ZERO_ERROR;
    // The breaker is shared within the thread and may still hold another paragraph's text.
    ubrk_setText(breaker, m_chars, m_count, &error);
    if (U_FAILURE(error))
        return character;
    // ubrk_preceding looks strictly before its argument, so the + 1 lets character itself be the
    // break. The result may lie at or before the line's start, which nextLine checks.
    std::int32_t at = ubrk_preceding(breaker, character + 1);
    return at == UBRK_DONE ? 0 : at;
}

bool GfParagraphLayout::nextLine(float width, GfTextLine& line)
{
    if (m_lineEnd >= m_count)
        return false;
    std::int32_t start = m_lineEnd;
    std::int32_t end = m_count;
    if (width > 0.0f) {
        if (m_advances.empty())
            measureCharacters();
        std::int32_t fit = start;
        float used = 0.0f;
        // Characters inside a cluster have advance 0 and fit whenever the ones before them did, so
        // fit stops at a cluster's start and splits no ligature. With 10-pixel characters and a
        // width of 25, two fit.
        while (fit < m_count && used + m_advances[fit] <= width)
            used += m_advances[fit++];
        if (fit == start)
            fit = nextCluster(start); // nothing fits: one cluster all the same
        if (fit < m_count) {
            end = breakBefore(fit);
            if (end <= start)
                end = fit; // a word wider than the line is cut
        }
    }
    // end is beyond start on every path, so each call makes progress.
    m_lineEnd = end;
    return buildLine(start, end, line);
}

bool GfParagraphLayout::buildLine(std::int32_t start, std::int32_t limit, GfTextLine& line)
{
    line = GfTextLine {};
    line.charStart = start;
    line.charLimit = limit;
    UErrorCode error = U_ZERO_ERROR;
    UBiDi* bidi = m_bidi;
    // A line of the whole paragraph needs no line object; m_bidi already holds its runs.
    if (start != 0 || limit != m_count) {
        // Opened at the paragraph's full size once, then reused for every later line.
        if (!m_lineBidi)
            m_lineBidi = ubidi_openSized(m_count, 0, &error);
        if (U_SUCCESS(error))
            ubidi_setLine(m_bidi, start, limit, m_lineBidi, &error);
        bidi = m_lineBidi;
    }
    std::int32_t runs = U_SUCCESS(error) ? ubidi_countRuns(bidi, &error) : 0;
    if (U_FAILURE(error))
        return false;
    for (std::int32_t r = 0; r < runs; ++r) {
        std::int32_t runStart = 0;
        std::int32_t length = 0;
        bool rightToLeft = ubidi_getVisualRun(bidi, r, &runStart, &length) == UBIDI_RTL;
        // Runs of a line object count from the line's start; this brings them back to paragraph
        // positions.
        runStart += start;
        std::int32_t runLimit = runStart + length;
        // The items are sorted and do not overlap, so those touching the run are neighbours. With
        // items 0-5, 5-9 and 9-12, a run 6-10 takes the last two, clipped to 6-9 and 9-10.
        auto first = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.limit > runStart; });
        auto last = std::find_if(first, m_items.end(), [&](const Item& i) { return i.start >= runLimit; });
        auto piece = [&](Item& item) {
            addPiece(item, std::max(item.start, runStart), std::min(item.limit, runLimit), rightToLeft, line);
        };
        // In a right-to-left run the logically last item stands leftmost, so the items are added
        // backwards.
        if (rightToLeft)
            std::for_each(std::make_reverse_iterator(last), std::make_reverse_iterator(first), piece);
        else
            std::for_each(first, last, piece);
    }
    return true;
}

void GfParagraphLayout::addPiece(Item& item, std::int32_t start, std::int32_t limit, bool rightToLeft, GfTextLine& line)
{
    const Item* shaped = &item;
    Item cut(start, limit, rightToLeft, item.script);
    // Direction is compared too, because white space ending a line takes the paragraph's level and
    // may turn against its item.
    if (start == item.start && limit == item.limit && rightToLeft == item.rightToLeft) {
        if (!item.shaped)
            shape(item, start, limit, rightToLeft);
    } else {
        shape(cut, start, limit, rightToLeft);
        shaped = &cut;
    }
    GfTextRun run;
    run.rightToLeft = rightToLeft;
    run.charStart = start;
    run.charLimit = limit;
    run.glyphs = shaped->glyphs;
    run.clusters = shaped->clusters;
    // One x, y pair per glyph and a last one for the pen's end: three glyphs give 8 floats.
    run.positions.reserve(2 * (shaped->glyphs.size() + 1));
    // Pieces arrive left to right, and each starts where the one before ended; line.width is the
    // running pen position.
    float x = line.width;
    for (const hb_glyph_position_t& p : shaped->positions) {
        run.positions.push_back(x + static_cast<float>(p.x_offset) / c_unitsPerPixel);
        run.positions.push_back(static_cast<float>(p.y_offset) / c_unitsPerPixel);
        x += static_cast<float>(p.x_advance) / c_unitsPerPixel;
    }
    run.positions.push_back(x);
    run.positions.push_back(0.0f);
    line.width = x;
    line.runs.push_back(std::move(run));
}
