// The longest texts the setup page managers write into the fields of the
// setup pages, laid out by the panel's own text code in the field's font, at
// every screen size: every glyph must land inside the field (less its
// border), so that no text is cut.
#include "graphics/GfFont.h"
#include "graphics/GfText.h"
#include "support/ExamplesRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* c_fontDirectory = "/usr/share/fonts/truetype/dejavu/";

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string element(const std::string& block, const char* tag)
{
    std::smatch match;
    const std::regex pattern(std::string("<") + tag + ">([^<]*)</" + tag + ">");
    return std::regex_search(block, match, pattern) ? match[1].str() : std::string();
}

// One field as the page file lays it out: its size and its first state's
// font, border and wrapping.
struct Field {
    int width = 0;
    int height = 0;
    int font = 0;
    std::string border;
    bool wrap = false;
};

bool findField(const std::string& page, const std::string& name, Field& field)
{
    const std::regex button("<button\\b[\\s\\S]*?</button>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), button); it != std::sregex_iterator(); ++it) {
        const std::string block = it->str();
        if (element(block, "na") != name)
            continue;
        const std::string state = block.substr(block.find("<sr"));
        field.width = std::stoi(element(block, "wt"));
        field.height = std::stoi(element(block, "ht"));
        field.font = std::stoi(element(state, "fi"));
        field.border = element(state, "bs");
        field.wrap = element(state, "ww") == "1";
        return true;
    }
    return false;
}

// The text code's output: the box round every glyph bitmap it draws.
class ExtentRecorder : public GfText {
public:
    void drawGlyphBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t,
        const std::uint8_t*, GfRgb) override
    {
        if (width <= 0 || height <= 0)
            return;
        ++glyphs;
        extent.left = std::min(extent.left, x);
        extent.top = std::min(extent.top, y);
        extent.right = std::max(extent.right, x + width);
        extent.bottom = std::max(extent.bottom, y + height);
    }
    int glyphs = 0;
    GfRect extent { 1 << 20, 1 << 20, -(1 << 20), -(1 << 20) };
};

struct FitRow {
    const char* page;
    const char* field;
    const char* text;
    std::uint32_t justification;
};

// The fields' justification (4): left, centred from top to bottom.
constexpr std::uint32_t c_leftMiddle = GfText::AlignLeft;

// The widest each page manager writes: the log's date and longest source
// name, its longest connection message, the cache's figures of a cache of
// some tens of megabytes, and the keyboards' prompts.
const FitRow c_rows[] = {
    { "__setupConnectionLogs", "title", "Connection logs", c_leftMiddle },
    { "__setupConnectionLogs", "position", "16 of 16", c_leftMiddle },
    { "__setupConnectionLogs", "source0", "12-31-2026 WED 23:59:59 UnknownMasterDisconnect", c_leftMiddle },
    { "__setupConnectionLogs", "source8", "12-31-2026 WED 23:59:59 MasterNdpUdpConnect", c_leftMiddle },
    { "__setupConnectionLogs", "message0", "    Connected to (Sys=65535) Master 255.255.255.255 (URL UDP Mode)",
        c_leftMiddle },
    { "__setupConnectionLogs", "message8", "    VORP URL Connect failed, cannot connect to master for 192.168.100.200",
        c_leftMiddle },
    { "__setupCache", "used", "18350 kB", c_leftMiddle },
    { "__setupCache", "ramMax", "65536 kB", c_leftMiddle },
    { "__setupCache", "ramUsed", "18350 kB", c_leftMiddle },
    { "__setupCache", "ramHits", "100 %", c_leftMiddle },
    { "__setupCache", "ramItems", "65535", c_leftMiddle },
    { "__setupCache", "max", "2048 MB Max", c_leftMiddle },
    { "__masterList", "master1", "No master found yet", c_leftMiddle },
    // The prompts the setup pages open their keyboards and keypads with: the
    // longest of each, and the address an integrator types first.
    { "__keyboard", "prompt", "Certificate Authority(CA) File Location", c_leftMiddle },
    { "__keyboard", "prompt", "SIP Proxy Address", c_leftMiddle },
    { "__keyboardPrivate", "prompt", "Password 5 (protected)", c_leftMiddle },
    { "__keypad", "prompt", "Master System Number", c_leftMiddle },
    { "__keypadExtend", "prompt", "Host Number (2-254)", c_leftMiddle },
};

class ExamplesTextFit : public ::testing::TestWithParam<const char*> {
protected:
    std::shared_ptr<GfFont> font(int number)
    {
        if (m_fonts.count(number))
            return m_fonts[number];
        const std::string list = readText(examplesDirectory() + "/user/__system/graphics/fnt.leq");
        const std::regex entry("<font number=\"" + std::to_string(number)
            + "\"><file>([^<]*)</file><name>[^<]*</name><size>(\\d+)</size>");
        std::smatch match;
        if (!std::regex_search(list, match, entry))
            return nullptr;
        auto made = std::make_shared<GfFont>(number);
        made->setFontFile(GfString((c_fontDirectory + match[1].str()).c_str()), 0);
        made->setSize(std::stoi(match[2].str()));
        return m_fonts[number] = made;
    }

private:
    std::map<int, std::shared_ptr<GfFont>> m_fonts;
};

TEST_P(ExamplesTextFit, TheLongestTextsFitTheirFields)
{
    const std::string pages = examplesDirectory() + "/user/__system/pages/res" + GetParam() + "/";
    for (const FitRow& row : c_rows) {
        SCOPED_TRACE(std::string(row.page) + " " + row.field + " \"" + row.text + "\"");
        const std::string page = readText(pages + row.page + ".xml");
        Field field;
        ASSERT_TRUE(findField(page, row.field, field));
        ExtentRecorder text;
        text.m_font = font(field.font);
        ASSERT_TRUE(text.m_font && text.m_font->isValid()) << "font " << field.font;
        text.setTextColor(0xFFFFFFFF, 255);
        // The border pieces are 4 pixels, the rounded ones 8.
        const int inset = field.border.empty() ? 0 : field.border.find("Round") == 0 ? 8 : 4;
        const GfRect area { inset, inset, field.width - inset, field.height - inset };
        const std::string source(row.text);
        const GfWideString wide(source.begin(), source.end());
        text.layout(area, row.justification, GfPoint { 0, 0 }, field.wrap, wide, nullptr);
        // As many glyphs as the text has without bounds (a ligature such as
        // "fi" is one).
        ExtentRecorder unbounded;
        unbounded.m_font = text.m_font;
        unbounded.setTextColor(0xFFFFFFFF, 255);
        unbounded.layout(GfRect { 0, 0, 1 << 16, 1 << 10 }, row.justification, GfPoint { 0, 0 }, false, wide, nullptr);
        EXPECT_EQ(text.glyphs, unbounded.glyphs) << "glyphs drawn";
        EXPECT_GE(text.extent.left, area.left);
        EXPECT_GE(text.extent.top, area.top);
        EXPECT_LE(text.extent.right, area.right) << "field " << field.width << " wide";
        EXPECT_LE(text.extent.bottom, area.bottom) << "field " << field.height << " high";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ExamplesTextFit, ::testing::Values("800x480", "1024x600", "1280x800", "480x272"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        return "Screen" + name.replace(name.find('x'), 1, "_");
    });

} // namespace
