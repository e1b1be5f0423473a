#include "base/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>

// One text through both treatments of the bytes beyond the five entities.
struct EscapeRow {
    const char* name;
    std::string text;
    const char* dropZero;
    const char* validUtf8;
};

class XmlEscape : public testing::TestWithParam<EscapeRow> { };

TEST_P(XmlEscape, AppendsTheTextEscaped)
{
    GfString files = "pre:";
    appendXmlEscaped(GetParam().text, files, XmlOtherBytes::DropZero);
    EXPECT_EQ(std::string(files), std::string("pre:") + GetParam().dropZero);
    GfString outside = "pre:";
    appendXmlEscaped(GetParam().text, outside, XmlOtherBytes::ValidUtf8);
    EXPECT_EQ(std::string(outside), std::string("pre:") + GetParam().validUtf8);
}

INSTANTIATE_TEST_SUITE_P(, XmlEscape,
    testing::Values(EscapeRow { "FiveEntities", "&<>'\"", "&amp;&lt;&gt;&apos;&quot;", "&amp;&lt;&gt;&apos;&quot;" },
        EscapeRow { "ByteZero", std::string("a\0b", 3), "ab", "a?b" },
        EscapeRow { "ControlBytes", "\x01\x1b[m", "\x01\x1b[m", "??[m" },
        EscapeRow { "TabAndLineEnds", "a\tb\r\n", "a\tb\r\n", "a\tb\r\n" },
        EscapeRow { "WellFormedUtf8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
            "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80" },
        EscapeRow { "StrayAndCutSequences", "\xff\xc3(\xe2\x82", "\xff\xc3(\xe2\x82", "?\?(??" },
        EscapeRow { "OverlongAndSurrogate", "\xe0\x80\xaf\xed\xa0\x80", "\xe0\x80\xaf\xed\xa0\x80", "??????" },
        EscapeRow { "Empty", "", "", "" }),
    [](const testing::TestParamInfo<EscapeRow>& info) { return std::string(info.param.name); });
