// A text area of 1,000 characters (20 lines of 49 and their newlines) in a
// 400 x 400 field: one keystroke to pixels (a character typed in the middle
// line, or taken back, then the field's image drawn with the caret), and the
// layout of the whole text (set and drawn, nothing kept from an earlier
// layout). Beside each, cairo drawing the
// same lines with the same font file into an image of the same size, after
// the same change to its string.
#include "graphics/GfFontEngine.h"
#include "graphics/GfImage.h"
#include "resources/FontEntry.h"
#include "resources/FontList.h"
#include "ui/views/GfEditRect.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/State.h"
#include "xml/XmlDataPaths.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <hb-ft.h>
#include <hb.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const c_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int c_lines = 20;
constexpr int c_lineLength = 49;
constexpr int c_size = 400;
constexpr int c_points = 12;
constexpr uint32_t c_fontNumber = 41;

std::vector<std::string> lines()
{
    std::vector<std::string> out;
    for (int i = 0; i < c_lines; ++i) {
        std::string line;
        for (int j = 0; j < c_lineLength; ++j)
            line.push_back(static_cast<char>('a' + (i + j) % 26));
        out.push_back(line);
    }
    return out;
}

GfWideString text()
{
    GfWideString out;
    for (const std::string& line : lines()) {
        if (!out.empty())
            out.push_back(L'\n');
        out.append(line.begin(), line.end());
    }
    out.push_back(L'\n');
    return out;
}

// The font as a project's font entry, from a data directory of its own.
bool installFont()
{
    static bool installed = [] {
        GfFontEngine::getInstance()->realize();
        const char* tmp = std::getenv("TMPDIR");
        const std::filesystem::path root
            = std::filesystem::path(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") / "zev-bench-textarea";
        XmlDataPaths::getInstance()->setDataDirectory(GfString((root.string() + "/").c_str()));
        const std::filesystem::path fonts(XmlDataPaths::getInstance()->getProjectFontPath().c_str());
        std::error_code error;
        std::filesystem::create_directories(fonts, error);
        std::filesystem::copy_file(
            c_font, fonts / "sans.ttf", std::filesystem::copy_options::overwrite_existing, error);
        auto* entry = new FontEntry(c_fontNumber, GfString("sans.ttf"), GfString("Sans"), c_points, 0, 0);
        entry->realize();
        FontList::getInstance()->addFont(entry);
        const std::shared_ptr<GfFont> font = FontList::getInstance()->getFont(c_fontNumber);
        return font != nullptr && font->isValid();
    }();
    return installed;
}

struct Field {
    Field()
        : model(nullptr)
    {
        for (int i = 0; i < 2; ++i) {
            model.addState(std::make_unique<State>(&model), i);
            model.getState(i)->setFont(c_fontNumber);
            model.getState(i)->setTextColor(0xFF101010);
        }
        rect = std::make_unique<GfEditRect>(&model);
        rect->setRect(GfRect { 0, 0, c_size - 1, c_size - 1 });
    }
    Button model;
    std::unique_ptr<GfEditRect> rect;
};

void Keystroke_zev(benchmark::State& state)
{
    if (!installFont()) {
        state.SkipWithError("no test font");
        return;
    }
    Field field;
    field.rect->setText(text());
    field.rect->setCursor(c_lineLength / 2, c_lines / 2);
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            field.rect->backspace();
        else
            field.rect->insert(GfWideString(L"x"));
        typed = !typed;
        benchmark::DoNotOptimize(field.rect->render(true));
    }
    state.counters["keys/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Layout_zev(benchmark::State& state)
{
    if (!installFont()) {
        state.SkipWithError("no test font");
        return;
    }
    Field field;
    const GfWideString whole = text();
    const std::shared_ptr<GfFont> font = FontList::getInstance()->getFont(c_fontNumber);
    for (auto _ : state) {
        // Laid out afresh: the font keeps no paragraph of an earlier round.
        font->layoutCache().clear();
        field.rect->setText(whole);
        benchmark::DoNotOptimize(field.rect->render(false));
    }
}

// cairo's side: every line drawn again into a cleared image, as a field's
// image is; change: whether a keystroke edits the middle line first.
void drawWithCairo(benchmark::State& state, bool keystroke)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, c_font, 0, &face) != 0) {
        state.SkipWithError("no test font");
        return;
    }
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c_size, c_size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, fontFace);
    // 12 points at 72 dpi, as the font entry sizes it.
    cairo_set_font_size(cr, c_points * 96.0 / 72.0);
    std::vector<std::string> text = lines();
    bool typed = false;
    for (auto _ : state) {
        if (keystroke) {
            std::string& line = text[c_lines / 2];
            if (typed)
                line.erase(c_lineLength / 2, 1);
            else
                line.insert(c_lineLength / 2, 1, 'x');
            typed = !typed;
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0.06, 0.06, 0.06);
        for (int i = 0; i < c_lines; ++i) {
            cairo_move_to(cr, 0, i * 19 + 15);
            cairo_show_text(cr, text[static_cast<std::size_t>(i)].c_str());
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(fontFace);
    cairo_debug_reset_static_data();
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (keystroke)
        state.counters["keys/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same lines shaped by HarfBuzz (kerning and all, as ours are) and drawn
// by cairo from the shaped glyphs: what a layout that shapes costs without
// bidi levels, line breaks and a glyph cache of its own.
void Layout_cairo_harfbuzz(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Face shapingFace = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, c_font, 0, &face) != 0
        || FT_New_Face(library, c_font, 0, &shapingFace) != 0) {
        state.SkipWithError("no test font");
        return;
    }
    const double pixels = c_points * 96.0 / 72.0;
    FT_Set_Pixel_Sizes(shapingFace, 0, static_cast<FT_UInt>(pixels));
    hb_font_t* shaper = hb_ft_font_create_referenced(shapingFace);
    hb_buffer_t* buffer = hb_buffer_create();
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c_size, c_size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, fontFace);
    cairo_set_font_size(cr, pixels);
    const std::vector<std::string> text = lines();
    std::vector<cairo_glyph_t> glyphs;
    for (auto _ : state) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0.06, 0.06, 0.06);
        for (int i = 0; i < c_lines; ++i) {
            const std::string& line = text[static_cast<std::size_t>(i)];
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, line.data(), static_cast<int>(line.size()), 0, -1);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(shaper, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            glyphs.resize(count);
            double x = 0;
            for (unsigned g = 0; g < count; ++g) {
                glyphs[g] = { infos[g].codepoint, x + positions[g].x_offset / 64.0, i * 19 + 15.0 };
                x += positions[g].x_advance / 64.0;
            }
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(count));
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(fontFace);
    cairo_debug_reset_static_data();
    hb_buffer_destroy(buffer);
    hb_font_destroy(shaper);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void Keystroke_cairo(benchmark::State& state)
{
    drawWithCairo(state, true);
}

void Layout_cairo(benchmark::State& state)
{
    drawWithCairo(state, false);
}

} // namespace

BENCHMARK(Keystroke_zev)->Unit(benchmark::kMicrosecond);
BENCHMARK(Keystroke_cairo)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layout_zev)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layout_cairo)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layout_cairo_harfbuzz)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
