// Text layout of short labels as the panel draws them: GfText::layout of one
// label (paragraphs, bidi, shaping through the font's HarfBuzz view, line
// breaking, justification and one glyph request per glyph) into a painter
// that draws nothing ("zev": the lines kept by the font after the first
// draw; "label_fresh": laid out afresh every time), beside a direct HarfBuzz loop shaping the same
// text with the same font file and nothing else ("harfbuzz"). A fresh label
// does more than shaping: "label_bound" is the least a fresh label needs,
// the libraries called directly for each step (ICU's bidi paragraph and line
// breaks, HarfBuzz shaping with the advances of the rendered glyphs taken
// from the font's glyph cache, one glyph request per glyph to draw) without
// any layout of ours. A page of labels in three scripts, some with a text
// effect, reports the glyph cache's hit rate over the run.
#include "graphics/GfEffectSource.h"
#include "graphics/GfFontEngine.h"
#include "graphics/GfText.h"

#include <benchmark/benchmark.h>
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const c_latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const c_arabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
const char* const c_devanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";

struct Label {
    const char* font;
    std::u32string text;
};

const Label c_labels[] = {
    { c_latin, U"Living Room" },
    { c_arabic, U"\u063A\u0631\u0641\u0629 \u0627\u0644\u0645\u0639\u064A\u0634\u0629" },
    { c_devanagari, U"\u092C\u0948\u0920\u0915 \u0915\u0915\u094D\u0937" },
};

// Effect 2: a 3 x 3 glow, as a project's draw file might define it.
class BenchEffects : public GfEffectSource {
public:
    bool getEffectDef(std::uint32_t number, GfEffectDef& def) const override
    {
        if (number != 2)
            return false;
        def.width = def.pitch = def.height = 3;
        def.startX = def.startY = 2;
        def.pixelMap = std::make_shared<const std::vector<std::uint8_t>>(9, 160);
        return true;
    }
};

class NullPainter : public GfText {
public:
    void drawGlyphBitmap(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
        const std::uint8_t* coverage, GfRgb) override
    {
        benchmark::DoNotOptimize(coverage);
    }
};

std::shared_ptr<GfFont> font(const char* path, std::int32_t size)
{
    auto f = std::make_shared<GfFont>(1);
    f->setFontFile(GfString(path), 0);
    f->setSize(size);
    return f;
}

GfWideString wide(const std::u32string& text)
{
    return GfWideString(text.begin(), text.end());
}

std::u16string utf16(const std::u32string& text)
{
    return std::u16string(text.begin(), text.end()); // the labels are all in the BMP
}

void zevLabel(benchmark::State& state)
{
    const Label& label = c_labels[state.range(0)];
    NullPainter painter;
    painter.m_font = font(label.font, 20);
    painter.setTextColor(0xFFFFFFFF, 255);
    GfWideString text = wide(label.text);
    const GfRect rect { 0, 0, 199, 59 };
    for (auto _ : state)
        painter.layout(rect, 0x44, {}, true, text, nullptr);
}

// The same label laid out afresh each time: the font's laid-out lines are
// forgotten before every draw, as for a label whose text has changed.
void zevLabelFresh(benchmark::State& state)
{
    const Label& label = c_labels[state.range(0)];
    NullPainter painter;
    painter.m_font = font(label.font, 20);
    painter.setTextColor(0xFFFFFFFF, 255);
    GfWideString text = wide(label.text);
    const GfRect rect { 0, 0, 199, 59 };
    for (auto _ : state) {
        painter.m_font->layoutCache().clear();
        painter.layout(rect, 0x44, {}, true, text, nullptr);
    }
}

struct HbFont {
    explicit HbFont(const char* path, int size)
    {
        hb_blob_t* blob = hb_blob_create_from_file(path);
        hb_face_t* face = hb_face_create(blob, 0);
        font = hb_font_create(face);
        hb_ot_font_set_funcs(font);
        int scale = size * 64 * 96 / 72;
        hb_font_set_scale(font, scale, scale);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    ~HbFont() { hb_font_destroy(font); }
    hb_font_t* font;
};

void harfbuzzLabel(benchmark::State& state)
{
    const Label& label = c_labels[state.range(0)];
    HbFont hb(label.font, 20);
    std::u16string text = utf16(label.text);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(
            buffer, reinterpret_cast<const std::uint16_t*>(text.data()), static_cast<int>(text.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(hb.font, buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
    hb_buffer_destroy(buffer);
}

// HarfBuzz's own font for the glyphs of the font file, with the advances of
// the rendered glyphs of the label's font: the glyph cache answers them.
void cachedAdvances(hb_font_t*, void* font, unsigned count, const hb_codepoint_t* glyphs, unsigned glyphStride,
    hb_position_t* advances, unsigned advanceStride, void*)
{
    static_cast<GfFont*>(font)->getGlyphAdvances(count, glyphs, glyphStride, advances, advanceStride);
}

void labelBound(benchmark::State& state)
{
    const Label& label = c_labels[state.range(0)];
    HbFont hb(label.font, 20);
    std::shared_ptr<GfFont> glyphs = font(label.font, 20);
    hb_font_funcs_t* funcs = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advances_func(funcs, cachedAdvances, nullptr, nullptr);
    hb_font_t* shaper = hb_font_create_sub_font(hb.font);
    hb_font_set_funcs(shaper, funcs, glyphs.get(), nullptr);
    std::u16string text = utf16(label.text);
    const auto* chars = reinterpret_cast<const UChar*>(text.data());
    const auto count = static_cast<std::int32_t>(text.size());
    UErrorCode error = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(count, 0, &error);
    UBreakIterator* breaks = ubrk_open(UBRK_LINE, "", nullptr, 0, &error);
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<std::uint32_t> ids;
    std::vector<GfGlyphRef> held;
    std::vector<const GfGlyph*> drawn;
    for (auto _ : state) {
        ubidi_setPara(bidi, chars, count, UBIDI_DEFAULT_LTR, nullptr, &error);
        ubrk_setText(breaks, chars, count, &error);
        for (std::int32_t at = ubrk_first(breaks); at != UBRK_DONE; at = ubrk_next(breaks))
            benchmark::DoNotOptimize(at);
        const std::int32_t runs = ubidi_countRuns(bidi, &error);
        for (std::int32_t r = 0; r < runs; ++r) {
            std::int32_t start = 0;
            std::int32_t length = 0;
            const bool rightToLeft = ubidi_getVisualRun(bidi, r, &start, &length) == UBIDI_RTL;
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf16(
                buffer, reinterpret_cast<const std::uint16_t*>(chars), count, static_cast<unsigned>(start), length);
            hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(shaper, buffer, nullptr, 0);
            unsigned n = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
            ids.resize(n);
            for (unsigned g = 0; g < n; ++g)
                ids[g] = infos[g].codepoint;
            glyphs->getGlyphs(ids.data(), ids.size(), 0, held, drawn);
            benchmark::DoNotOptimize(drawn.data());
            held.clear();
        }
    }
    if (U_FAILURE(error))
        state.SkipWithError("ICU failed");
    hb_buffer_destroy(buffer);
    ubrk_close(breaks);
    ubidi_close(bidi);
    hb_font_destroy(shaper);
    hb_font_funcs_destroy(funcs);
}

// Sixty labels of a page: every script, three sizes, a third with a glow.
void zevPage(benchmark::State& state)
{
    static BenchEffects effects;
    GfEffectSource::install(&effects);
    std::vector<std::shared_ptr<GfFont>> fonts;
    for (const Label& label : c_labels)
        for (int size : { 16, 20, 28 })
            fonts.push_back(font(label.font, size));
    NullPainter painter;
    painter.setTextColor(0xFFFFFFFF, 255);
    std::vector<GfWideString> texts;
    for (const Label& label : c_labels)
        texts.push_back(wide(label.text));
    GfFontEngine* engine = GfFontEngine::getInstance();
    std::uint64_t hits = engine->glyphHits();
    std::uint64_t misses = engine->glyphMisses();
    const GfRect rect { 0, 0, 199, 59 };
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            int script = i % 3;
            painter.m_font = fonts[script * 3 + (i / 3) % 3];
            painter.m_textEffect = i % 3 == 0 ? 2 : 0;
            painter.setEffectColor(0xFF000000, 255);
            painter.layout(rect, 0x44, {}, true, texts[script], nullptr);
        }
    }
    double h = static_cast<double>(engine->glyphHits() - hits);
    double m = static_cast<double>(engine->glyphMisses() - misses);
    state.counters["hit_rate"] = h + m > 0 ? h / (h + m) : 0.0;
    state.counters["labels"]
        = benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    GfEffectSource::install(nullptr);
}

void harfbuzzPage(benchmark::State& state)
{
    std::vector<std::unique_ptr<HbFont>> fonts;
    for (const Label& label : c_labels)
        for (int size : { 16, 20, 28 })
            fonts.push_back(std::make_unique<HbFont>(label.font, size));
    std::vector<std::u16string> texts;
    for (const Label& label : c_labels)
        texts.push_back(utf16(label.text));
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            int script = i % 3;
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(texts[script].data()),
                static_cast<int>(texts[script].size()), 0, -1);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(fonts[script * 3 + (i / 3) % 3]->font, buffer, nullptr, 0);
            benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
        }
    }
    state.counters["labels"]
        = benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    hb_buffer_destroy(buffer);
}

} // namespace

BENCHMARK(zevLabel)->Name("label/zev")->ArgName("script")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(zevLabelFresh)->Name("label_fresh/zev")->ArgName("script")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(harfbuzzLabel)->Name("label/harfbuzz")->ArgName("script")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(labelBound)
    ->Name("label_bound/icu_harfbuzz_glyphcache")
    ->ArgName("script")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(zevPage)->Name("page/zev")->Unit(benchmark::kMicrosecond);
BENCHMARK(harfbuzzPage)->Name("page/harfbuzz")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
