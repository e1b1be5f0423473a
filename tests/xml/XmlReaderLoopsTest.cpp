// The root, list and record loops that every file reader is made of.
#include "xml/XmlMemorySource.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const XmlTag c_ListTable[] = { { "fontList", 1 }, { "font", 2 }, { "", 0 } };
const XmlTag c_FontTable[] = { { "font", 1 }, { "file", 2 }, { "size", 3 }, { "", 0 } };

// A font-list reader: one record object per font, registered at its end tag.
class FontLikeParser : public XmlParser {
public:
    std::vector<std::string> registered;

protected:
    void parseRoot(XmlToken* token) override
    {
        readRoot(token, "FontLikeParser", [this](XmlToken* top, int rootId) {
            if (rootId != XmlRootId::FontList)
                return false;
            readList(top, c_ListTable, 1, 2, [this](XmlToken* item) {
                std::string record = std::string("font ") + getAttribute(&item->attributes, "number") + ":";
                bool ended = readRecord(item, c_FontTable, 1, [&](int id, const char* text, const XmlAttributes*) {
                    record += " " + std::to_string(id) + "=" + text;
                });
                if (ended)
                    registered.push_back(record);
            });
            return true;
        });
    }
};

struct LoopRow {
    const char* name;
    std::string body; // between the declaration and the end of the file
    bool failed;
    std::vector<std::string> registered;
};

void PrintTo(const LoopRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlReaderLoops : public ::testing::TestWithParam<LoopRow> { };

TEST_P(XmlReaderLoops, RegisterWhatEnded)
{
    const std::string file = "<?xml version=\"1.0\" ?>\n" + GetParam().body;
    XmlMemorySource source(file);
    FontLikeParser parser;
    parser.setSource(&source);
    EXPECT_EQ(parser.parseFile(), GetParam().failed);
    EXPECT_EQ(parser.registered, GetParam().registered);
}

INSTANTIATE_TEST_SUITE_P(Files, XmlReaderLoops,
    ::testing::Values(LoopRow { "RecordsInOrder",
                          "<root><fontList>\n<font number=\"1\"><file>a.ttf</file><size>12</size></font>\n"
                          "<font number=\"2\"><file>b.ttf</file></font></fontList></root>",
                          false, { "font 1: 2=a.ttf 3=12", "font 2: 2=b.ttf" } },
        LoopRow { "UnknownNamesHandedOnAsZero",
            "<root><fontList><font number=\"1\"><odd>x</odd></font></fontList></root>", false, { "font 1: 0=x" } },
        LoopRow { "StartTagsInRecordIgnored",
            "<root><fontList><font number=\"1\"><group><file>a</file></group></font></fontList></root>", false,
            { "font 1: 2=a 0=" } },
        LoopRow { "OtherItemsSkipped", "<root><fontList><other><file>a</file></other></fontList></root>", false, {} },
        LoopRow {
            "WrongTopElementEndsTheRead", "<root><iconList><font number=\"1\"></font></iconList></root>", false, {} },
        LoopRow { "StrayEndTagEndsTheRead", "<root></fontList><fontList><font number=\"1\"></font></fontList></root>",
            false, {} },
        LoopRow { "BrokenRecordNotRegistered",
            "<root><fontList><font number=\"1\"><file>a</file></font><font number=\"2\"><file>&bad;</file></font>"
            "</fontList></root>",
            true, { "font 1: 2=a" } },
        LoopRow { "TruncatedInsideList", "<root><fontList><font number=\"1\"></font><font number=\"2\">", true,
            { "font 1:" } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
