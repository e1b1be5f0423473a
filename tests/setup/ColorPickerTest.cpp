/*
 * Drives a ColorPicker through its setters, bargraph levels and button channels, and compares the
 * exact lines it leaves in a SetupRecord. The recording host writes the commands, levels and
 * channel states, and TestPicker adds the colours handed on, so one list shows the order of
 * everything. Tests clear the record after preparing the picker, because preparing writes lines
 * too. The last test recomputes the conversions in a python3 process and so needs that program on
 * the machine.
 */
#include "setup/color/ColorPicker.h"

#include "base/nVariant.h"
#include "setup/RecordingSetupHost.h"
#include "setup/color/HslColor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The picker with the colour it hands on, and the colour of the pressed
// button, written down instead of reaching the master and the panel.
class TestPicker : public ColorPicker {
public:
    TestPicker(SetupHost& host, SetupRecord& record)
        : ColorPicker(host)
        , m_record(record)
    {
    }

    bool m_hasSource = true;
    GfRgb m_sourceColor = 0xFF3366CCu;
    // The colour handed on as the program hands it, to the master and the host.
    bool m_sendsThrough = false;

protected:
    bool sourceColor(VORPNotification* source, GfRgb& colour) override
    {
        // The tests pass a null source, so this path shows what the picker does when no button
        // gives a colour.
        if (!m_hasSource)
            return ColorPicker::sourceColor(source, colour);
        colour = m_sourceColor;
        return true;
    }
    void sendColor(const GfString& text, GfRgb colour) override
    {
        if (m_sendsThrough)
            return ColorPicker::sendColor(text, colour);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", colour);
        m_record.add("send " + std::string(text.c_str()) + " " + hex);
    }

private:
    SetupRecord& m_record;
};

class ColorPickerTest : public ::testing::Test {
protected:
    void level(uint16_t port, uint16_t number, uint32_t value)
    {
        nVariant variant;
        variant.setUInt(value);
        picker.levelInput(port, number, &variant, nullptr);
    }

    // Order matters: the host refers to the record and the picker registers with the host, so both
    // are built first, and destroyed last, after the picker has unregistered.
    SetupRecord record;
    RecordingSetupHost host { record };
    TestPicker picker { host, record };
};

TEST_F(ColorPickerTest, RegistersOnPortZeroForItsLifetime)
{
    {
        SetupRecord local;
        RecordingSetupHost localHost { local };
        {
            TestPicker other(localHost, local);
        }
        EXPECT_EQ(local.lines(), (Lines { "register", "unregister" }));
    }
}

TEST_F(ColorPickerTest, TheDefaultRedComesBackOneStepDarker)
{
    record.clear();
    picker.setDefaultColor();
    EXPECT_EQ(record.lines(),
        (Lines { "lvl 91=0", "lvl 92=255", "lvl 93=127", "lvl 94=255", "cmd ^BCF-91,0,#ff0000ff",
            "cmd ^BCF-92,0,#fe0000ff", "cmd ^BCF-93,0,#fe0000ff" }));
    EXPECT_EQ(picker.color(), 0xFFFE0000u);
}

// With bit 0 set the alpha byte is passed over: 0x00336601 has alpha 0 but counts as 255. With bit
// 0 clear, 0x80336600 keeps its alpha 0x80.
TEST_F(ColorPickerTest, TheMarkBitMakesAColourOpaque)
{
    picker.setColor(0x00336601u);
    EXPECT_EQ(picker.alpha(), 255u);
    EXPECT_EQ(record.with("lvl 94=").back(), "255");
    picker.setColor(0x80336600u);
    EXPECT_EQ(picker.alpha(), 0x80u);
}

// The command puts the alpha last, as rrggbbaa. 0x0A0B0C0D has bit 0 set and gets ff, while
// 0x0A0B0C0C has it clear and gets its own 0a.
TEST_F(ColorPickerTest, AFillCommandNamesTheColourInLowerCaseHex)
{
    EXPECT_EQ(std::string(ColorPicker::makeFillCommand(92, 0xFF3366CCu).c_str()), "^BCF-92,0,#3366ccff");
    EXPECT_EQ(std::string(ColorPicker::makeFillCommand(93, 0x0A0B0C0Du).c_str()), "^BCF-93,0,#0b0c0dff");
    EXPECT_EQ(std::string(ColorPicker::makeFillCommand(93, 0x0A0B0C0Cu).c_str()), "^BCF-93,0,#0b0c0c0a");
}

// Level 94 carries the alpha. At 0 the previews 91 and 92 stay opaque and 93 shows it, and no lvl
// lines are written in answer to a level that came in.
TEST_F(ColorPickerTest, ZeroOpacityShowsOnlyOnTheLastPreview)
{
    picker.setDefaultColor();
    record.clear();
    level(0, 94, 0);
    EXPECT_EQ(
        record.lines(), (Lines { "cmd ^BCF-91,0,#ff0000ff", "cmd ^BCF-92,0,#fe0000ff", "cmd ^BCF-93,0,#fe000000" }));
    EXPECT_EQ(picker.color(), 0x00FE0000u);
}

// The picker listens to levels 91 to 94 on port 0; 90 and 95 test both edges of that range, and 91
// on port 1 tests the port.
TEST_F(ColorPickerTest, OtherPortsAndLevelsChangeNothing)
{
    picker.setDefaultColor();
    record.clear();
    level(1, 91, 40);
    level(0, 95, 40);
    level(0, 90, 40);
    level(0, 100, 40);
    EXPECT_TRUE(record.lines().empty());
    EXPECT_EQ(picker.hue(), 0u);
}

TEST_F(ColorPickerTest, ALevelIsCutToEightBits)
{
    picker.setDefaultColor();
    // 0x155 is 341; its low byte 0x55 is kept rather than the value being limited to 255.
    level(0, 91, 0x155);
    EXPECT_EQ(picker.hue(), 0x55u);
}

TEST_F(ColorPickerTest, TheColourHandedOnGoesToTheFocusedViewThroughTheHost)
{
    picker.setDefaultColor();
    // Lets sendColor run the base version, so the line comes from the host, with the channel
    // number of the button, 192.
    picker.m_sendsThrough = true;
    record.clear();
    picker.channelInput(0, 192, 1, nullptr);
    EXPECT_EQ(record.lines(), (Lines { "ch 192=1", "focus 192 fffe0000" }));
}

// One button event and the complete, ordered list of lines it may write.
struct ChannelRow {
    const char* name;
    uint16_t port;
    uint16_t channel;
    int state;
    bool hasSource;
    Lines lines;
};

class ColorPickerChannels : public ColorPickerTest, public ::testing::WithParamInterface<ChannelRow> { };

TEST_P(ColorPickerChannels, CommandButtons)
{
    picker.setDefaultColor();
    picker.m_hasSource = GetParam().hasSource;
    record.clear();
    picker.channelInput(GetParam().port, GetParam().channel, GetParam().state, nullptr);
    EXPECT_EQ(record.lines(), GetParam().lines);
}

// 0xFF3366CC is h 0.6111, s 0.6, l 0.5: 155, 153, 127 on the bargraphs, which
// convert back to 0x3269cc at lightness 0.5 and 0x3268cb (mark bit cleared)
// at 127.
const Lines c_taken = { "lvl 91=155", "lvl 92=153", "lvl 93=127", "lvl 94=255", "cmd ^BCF-91,0,#3269ccff",
    "cmd ^BCF-92,0,#3268caff", "cmd ^BCF-93,0,#3268caff" };

Lines join(Lines first, const Lines& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The row for pressing 193 shows the order: the channel is mirrored, the button's colour is taken,
// and the colour sent is the new one, ff3268ca and not the default fffe0000. An empty list means
// the event isn't even mirrored.
INSTANTIATE_TEST_SUITE_P(Picker, ColorPickerChannels,
    ::testing::Values(ChannelRow { "ReleaseOfSendOnlyMirrors", 0, 192, 0, true, { "ch 192=0" } },
        ChannelRow { "SendHandsTheColourOn", 0, 192, 1, true, { "ch 192=1", "send #FE0000FF fffe0000" } },
        ChannelRow { "TakeSetsTheButtonsColour", 0, 191, 1, true, join({ "ch 191=1" }, c_taken) },
        ChannelRow { "TakeWithoutAButtonTakesNothing", 0, 191, 1, false, { "ch 191=1" } },
        ChannelRow {
            "TakeAndSend", 0, 193, 1, true, join(join({ "ch 193=1" }, c_taken), { "send #3268CAFF ff3268ca" }) },
        ChannelRow { "ReleaseOfTakeOnlyMirrors", 0, 193, 0, true, { "ch 193=0" } },
        ChannelRow { "OpenAndCloseOnlyMirror", 0, 190, 1, true, { "ch 190=1" } },
        ChannelRow { "CloseOnlyMirrors", 0, 194, 1, true, { "ch 194=1" } },
        ChannelRow { "AnotherChannelIsNotThePickers", 0, 195, 1, true, {} },
        ChannelRow { "AnotherPortIsNotThePickers", 1, 192, 1, true, {} }),
    [](const ::testing::TestParamInfo<ChannelRow>& row) { return std::string(row.param.name); });

// The model's steps transcribed into Python as the oracle (the CSS HSL
// model: hue-to-rgb with its sector tests, the inverse with its sector order
// and lightness test): for each colour the bargraph values and the colour
// the picker shows for them.
std::vector<std::vector<unsigned>> modelTable(const std::vector<GfRgb>& colours)
{
    std::ostringstream script;
    // The script is passed to the shell inside single quotes, so it must not hold a single quote
    // itself; the colours are appended as decimal numbers, and Python accepts the trailing comma.
    script << "def hue(m1, m2, h):\n"
              " if h < 0: h = h + 1\n"
              " if h > 1: h = h - 1\n"
              " if h * 6 < 1: return m1 + (m2 - m1) * h * 6\n"
              " if h * 2 < 1: return m2\n"
              " if h * 3 < 2: return m1 + (m2 - m1) * (0.6666666666666666 - h) * 6\n"
              " return m1\n"
              "def rgb(h, s, l):\n"
              " if s == 0: return (l, l, l)\n"
              " m2 = l * (s + 1) if l <= 0.5 else l + s - l * s\n"
              " m1 = l * 2 - m2\n"
              " return (hue(m1, m2, h + 0.3333333333333333), hue(m1, m2, h), hue(m1, m2, h - 0.3333333333333333))\n"
              "def hsl(r, g, b):\n"
              " mx, mn = max(r, g, b), min(r, g, b)\n"
              " l = (mx + mn) * 0.5\n"
              " if mx == mn: return (0.0, 0.0, l)\n"
              " d = mx - mn\n"
              " s = d / (mx + mn) if l < 0.5 else d / (2 - mx - mn)\n"
              " if r == mx: h = (g - b) / d\n"
              " elif g == mx: h = (b - r) / d + 2\n"
              " else: h = (r - g) / d + 4\n"
              " h = h / 6\n"
              " if h < 0: h = h + 1\n"
              " return (h, s, l)\n"
              "for c in [";
    for (GfRgb colour : colours)
        script << colour << ",";
    script << "]:\n"
              " r, g, b = ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0\n"
              " h, s, l = hsl(r, g, b)\n"
              " H, S, L = int(h * 255.0) & 255, int(s * 255.0) & 255, int(l * 255.0) & 255\n"
              " o = rgb(H / 255.0, S / 255.0, L / 255.0)\n"
              " p = rgb(H / 255.0, S / 255.0, 0.5)\n"
              " print(H, S, L, *[max(0, min(255, int(x * 255.0))) for x in o], *[max(0, min(255, int(x * 255.0))) for "
              "x in p])\n";
    const std::string command = "python3 -c '" + script.str() + "'";
    std::vector<std::vector<unsigned>> rows;
    FILE* pipe = ::popen(command.c_str(), "r");
    // Without python3 the shell still starts and the pipe is merely empty, so this test does not
    // catch it. Both cases return too few rows, which the caller asserts.
    if (pipe == nullptr)
        return rows;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::vector<unsigned> row;
        unsigned value = 0;
        while (fields >> value)
            row.push_back(value);
        rows.push_back(row);
    }
    ::pclose(pipe);
    return rows;
}

TEST_F(ColorPickerTest, AgreesWithTheModelComputedInPython)
{
    std::vector<GfRgb> colours;
    // Every grey, the primaries and a spread of mixed colours.
    for (unsigned grey = 0; grey < 256; grey += 17)
        colours.push_back(0xFF000000u | grey * 0x010101u);
    for (GfRgb colour : { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu })
        colours.push_back(colour);
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        // The seed is fixed and unsigned arithmetic wraps, so the same 300 colours come in each
        // run. The mask on the next line clears the mark bit.
        seed = seed * 1103515245u + 12345u;
        colours.push_back(0xFF000000u | ((seed >> 8) & 0xFFFFFEu));
    }
    const auto table = modelTable(colours);
    ASSERT_EQ(table.size(), colours.size()) << "python3 gave no table";
    for (size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(colours[i]);
        ASSERT_EQ(table[i].size(), 9u);
        picker.setColor(colours[i]);
        EXPECT_EQ(picker.hue(), table[i][0]);
        EXPECT_EQ(picker.saturation(), table[i][1]);
        EXPECT_EQ(picker.lightness(), table[i][2]);
        const GfRgb shown = 0xFF000000u | (table[i][3] << 16) | (table[i][4] << 8) | table[i][5];
        // The picker clears bit 0 of the colour it shows, as 0x3268cb becomes 0x3268ca, so the
        // model's blue is masked the same way; hslToRgb leaves the bit alone, and pureHue is
        // compared whole.
        EXPECT_EQ(picker.color(), shown & ~1u);
        const GfRgb pureHue = 0xFF000000u | (table[i][6] << 16) | (table[i][7] << 8) | table[i][8];
        EXPECT_EQ(hslToRgb(picker.hue() / 255.0, picker.saturation() / 255.0, 0.5), pureHue);
    }
}

} // namespace
