// Two threads lay out and draw text with shared fonts while the glyph cache
// evicts under them: every glyph handed out stays whole until its user is
// done with it, whatever the other thread makes the cache throw away, and a
// font replaced by one thread stays usable by the other. Under ASan a freed
// glyph read here fails the run; TSan by hand (see the report) checks races.
#include "graphics/GfFontEngine.h"
#include "graphics/GfText.h"

#include "FontTestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace fonttest;

namespace {

// Sums every byte it is asked to draw.
class SummingText : public GfText {
public:
    void drawGlyphBitmap(std::int32_t, std::int32_t, std::int32_t width, std::int32_t height, std::int32_t pitch,
        const std::uint8_t* coverage, GfRgb) override
    {
        if (!coverage)
            return;
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                sum += coverage[y * pitch + x];
    }
    std::uint64_t sum = 0;
};

GfWideString wide(const std::u32string& text)
{
    return GfWideString(text.begin(), text.end());
}

TEST(GfGlyphStress, TwoThreadsShareFontsWhileTheCacheEvicts)
{
    // Effect 5: a 5 x 5 spread with its cut-out, so glyphs are big.
    ScopedTestEffect effect(5, 5, Bytes(25, 200), true);

    std::shared_ptr<GfFont> latin = openFont(c_latinFont, 48);
    std::shared_ptr<GfFont> arabic = openFont(c_arabicFont, 48);
    const GfWideString labels[] = { wide(U"ABCDEFGHIJKLM abcdefghijklm"), wide(U"NOPQRSTUVWXYZ nopqrstuvwxyz"),
        wide(U"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 0123456789") };

    // What each label draws when nothing else runs: the threads must see it too.
    auto drawOnce = [&](const std::shared_ptr<GfFont>& font, const GfWideString& label) {
        SummingText text;
        text.m_font = font;
        text.m_textEffect = 5;
        text.setTextColor(0xFFFFFFFF, 255);
        text.setEffectColor(0xFF000000, 255);
        text.layout({ 0, 0, 2000, 200 }, 0x11, {}, false, label, nullptr);
        return text.sum;
    };
    const std::uint64_t expected[]
        = { drawOnce(latin, labels[0]), drawOnce(latin, labels[1]), drawOnce(arabic, labels[2]) };
    ASSERT_GT(expected[0], 0u);

    GfFontEngine* engine = GfFontEngine::getInstance();
    const std::uint64_t missesBefore = engine->glyphMisses();
    std::atomic<int> wrong { 0 };
    auto worker = [&](int seed) {
        std::shared_ptr<GfFont> mine = latin;
        for (int round = 0; round < 60; ++round) {
            int which = (round + seed) % 3;
            if (which == 2) {
                if (drawOnce(arabic, labels[2]) != expected[2])
                    ++wrong;
                continue;
            }
            // Now and then a fresh font object of the same file (a realize):
            // the other thread goes on with the one it holds.
            if (seed == 1 && round % 10 == 0)
                mine = openFont(c_latinFont, 48);
            if (drawOnce(mine, labels[which]) != expected[which])
                ++wrong;
        }
    };
    std::thread first(worker, 0);
    std::thread second(worker, 1);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
    // The cache held far fewer glyphs than the labels use: glyphs were
    // rendered again, so evictions happened while both threads drew.
    EXPECT_GT(engine->glyphMisses() - missesBefore, 100u);
}

} // namespace
