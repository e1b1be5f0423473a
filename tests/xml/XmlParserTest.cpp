/*
 * Checks a tag reader by feeding it small XML texts and comparing the tokens, the error flag and
 * the tag count it leaves behind. Two tables drive the token tests, one of texts that must read
 * through and one of texts that must stop with the flag set; the later tests run whole files from
 * memory, a slow or failing source, a gzip device and real files. In the whole-file tests a true
 * result means failure, so EXPECT_FALSE marks the good case. The tests build their own parser, and
 * where one is used again the point is what carries over from the run before.
 */
#include "XmlTestParser.h"

#include "base/GZIOMemory.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr char c_Declaration[] = "<?xml version=\"1.0\" ?>\n";

std::string withDeclaration(std::string_view body)
{
    return c_Declaration + std::string(body);
}

// ---- token streams of good documents -------------------------------------

struct GoodRow {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // has to be unique there and made of letters and digits only, as GoogleTest demands.
    const char* name;
    std::string document;
    // The expected reading, in order. An S row is a start tag with its first attribute after the @
    // and any raw rest after a ~; an E row is an end tag with its payload in single quotes.
    std::vector<std::string> tokens;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failure would
// dump the raw bytes of the row instead of a readable name.
void PrintTo(const GoodRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlReaderGood : public ::testing::TestWithParam<GoodRow> { };

TEST_P(XmlReaderGood, GivesTokens)
{
    RecordingParser parser;
    const GoodRow& row = GetParam();
    // The number of expected rows goes along with the text, because several rows simply stop after
    // a start tag, and running on into the end of the input would set the error flag that the next
    // line wants clear.
    EXPECT_EQ(parser.tokens(row.document, static_cast<int>(row.tokens.size())), row.tokens);
    EXPECT_FALSE(parser.error());
}

// The longest payload that must be accepted. One byte more, 16384, is the PayloadTooLong row of
// the bad table, so the two rows pin the limit from both sides; tag text is pinned the same way
// with 255 and 256.
const std::string c_Payload16383(16383, 'x');

// A payload is only the text since the last tag. In the first row font ends right after the end
// tag of file, so its payload is empty, while fontList ends after a line break and gets just that.
// Entities are decoded in payloads (&#65; and &#x42; give A and B) but left as written in
// attribute values.
INSTANTIATE_TEST_SUITE_P(Documents, XmlReaderGood,
    ::testing::Values(GoodRow { "FontFileElements",
                          "<root>\n<fontList>\n<font number=\"1\"><file>a.ttf</file></font>\n</fontList>\n</root>",
                          { "S root", "S fontList", "S font @number=1", "S file", "E file 'a.ttf'", "E font ''",
                              "E fontList '\n'", "E root '\n'" } },
        GoodRow { "SelfClosingIsEndWithEmptyPayload", "text<name/>", { "E name ''" } },
        GoodRow { "SelfClosingKeepsAttributeInName", "<name a=\"1\"/>", { "E name a=\"1\" ''" } },
        GoodRow { "EntitiesDecoded", "<a>a&lt;b &#65;&#x42;</a>", { "S a", "E a 'a<b AB'" } },
        GoodRow { "EveryNamedEntity", "<a>&lt;&gt;&amp;&apos;&quot;</a>", { "S a", "E a '<>&'\"'" } },
        GoodRow { "UpperCaseHexDigits", "<a>&#x4a;&#x4A;</a>", { "S a", "E a 'JJ'" } },
        GoodRow { "SecondAttributeKeptRaw", "<t type=\"a\" b=\"c\">", { "S t @type=a~ b=\"c\"" } },
        GoodRow { "NoRestWithoutBlankAfterQuote", "<t type=\"a\"b=\"c\">", { "S t @type=a" } },
        GoodRow { "AttributeValueRaw", "<t v=\"&amp;1\">", { "S t @v=&amp;1" } },
        GoodRow { "BlanksAroundAttributeName", "<t   v =  \"1\">", { "S t @v=1" } },
        GoodRow { "StartTagClearsPayload", "abc<a>def</a>", { "S a", "E a 'def'" } },
        GoodRow { "WhiteSpaceKept", "<a> \t x \r\n</a>", { "S a", "E a ' \t x \r\n'" } },
        GoodRow {
            "LongestPayloadReadWhole", "<a>" + c_Payload16383 + "</a>", { "S a", "E a '" + c_Payload16383 + "'" } },
        GoodRow { "LongestTagText", "<" + std::string(255, 'n') + ">", { "S " + std::string(255, 'n') } },
        GoodRow {
            "LongestSelfClosingTagText", "<" + std::string(255, 'n') + "/>", { "E " + std::string(255, 'n') + " ''" } },
        GoodRow { "CommentWithoutBlanksIsStartTag", "<!--x-->", { "S !--x--" } },
        GoodRow { "HighBytesPassThrough", "<a>\xC3\xA4\xFF</a>", { "S a", "E a '\xC3\xA4\xFF'" } }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- malformed documents stop with the error flag --------------------------

struct BadRow {
    const char* name;
    std::string document;
    // Inside a root element the row stays malformed; the truncations are
    // well-formed there, since the root's end tag completes them.
    bool insideRoot = true;
};

void PrintTo(const BadRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlReaderBad : public ::testing::TestWithParam<BadRow> { };

// Reads until the parser gives up, then asks for one more tag to show that the state does not
// recover by itself.
TEST_P(XmlReaderBad, SetsErrorAndStops)
{
    RecordingParser parser;
    parser.tokens(GetParam().document);
    EXPECT_TRUE(parser.error());
    // The flag sticks: nothing more is read.
    int count = parser.tagCount();
    // The call is still counted although it reads nothing, hence count + 1 below.
    parser.getTag(parser.token());
    EXPECT_TRUE(parser.error());
    EXPECT_EQ(parser.tagCount(), count + 1);

    if (GetParam().insideRoot) {
        // A fresh parser is needed, since the first one is already in the error state. This run
        // shows that the error also comes out of parseFile when the bad text sits deeper in a
        // file.
        RecordingParser fileParser;
        EXPECT_TRUE(parseBytes(fileParser, withDeclaration("<root>" + GetParam().document + "</root>")));
    }
}

// Character references are judged by the byte they produce: 256, or hexadecimal 100, has a low
// byte of zero and is refused like &#0;. The rows with a zero byte give their length explicitly
// (10, 5 and 4), because a string built from the literal alone would end at that byte and test a
// different text.
INSTANTIATE_TEST_SUITE_P(Documents, XmlReaderBad,
    ::testing::Values(BadRow { "BlankBeforeClose", "<a >" }, BadRow { "SingleQuotedAttribute", "<a b='c'>" },
        BadRow { "UnclosedQuote", "<a b=\"c>" }, BadRow { "AttributeWithoutName", "<a =\"c\">" },
        BadRow { "CommentWithBlanks", "<!-- a comment -->" }, BadRow { "UnknownEntity", "<a>&nbsp;</a>" },
        BadRow { "ZeroCharacterReference", "<a>&#0;</a>" }, BadRow { "CharacterReferenceToByteZero", "<a>&#256;</a>" },
        BadRow { "HexReferenceToZero", "<a>&#x100;</a>" }, BadRow { "OverlongEntityName", "<a>&abcdefghijklmnop;</a>" },
        BadRow { "EntityNameRunsIntoTag", "<a>&amp</a>" },
        BadRow { "PayloadTooLong", "<a>" + std::string(16384, 'x') + "</a>" },
        BadRow { "TagTextTooLong", "<" + std::string(256, 'n') + ">" },
        BadRow { "HugeTagText", "<" + std::string(100000, 'n') + ">" },
        BadRow { "ByteZeroInPayload", std::string("<a>x\0y</a>", 10) },
        BadRow { "ByteZeroInTag", std::string("<a\0b>", 5) }, BadRow { "ByteZeroAfterLess", std::string("<\0a>", 4) },
        BadRow { "EmptyStartTag", "<>" }, BadRow { "EmptyEndTag", "<a></>" },
        BadRow { "EndInPayload", "<a>text", false }, BadRow { "EndInTag", "<a", false },
        BadRow { "EndAfterLess", "<a><", false }, BadRow { "EndAfterSlash", "<a></", false },
        BadRow { "EndAfterAmpersand", "<a>&", false }, BadRow { "EndInEntityName", "<a>&am", false },
        BadRow { "EndAfterNumberSign", "<a>&#", false }, BadRow { "EndInCharacterReference", "<a>&#6", false },
        BadRow { "EndInHexReference", "<a>&#x4", false }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- parseFile --------------------------------------------------------------

TEST(XmlReaderFile, WorkedExampleCountsTags)
{
    RecordingParser parser;
    EXPECT_FALSE(parseBytes(parser,
        withDeclaration("<root>\n<fontList>\n<font number=\"1\"><file>a.ttf</file></font>\n"
                        "</fontList>\n</root>\n")));
    EXPECT_TRUE(parser.rootCalled);
    // The body has four start tags and four end tags, and the count stands one above those eight.
    // The same holds for the bare root pair further down, which gives 3.
    EXPECT_EQ(parser.tagCount(), 9);
    EXPECT_EQ(parser.seen.back(), "E root '\n'");
}

// The result is no failure even though the root was never handled, so a caller cannot tell this
// case from a good file by the return value.
TEST(XmlReaderFile, WithoutDeclarationTheRootIsLost)
{
    RecordingParser parser;
    EXPECT_FALSE(parseBytes(parser, "<root><fontList></fontList></root>"));
    EXPECT_FALSE(parser.rootCalled);
}

// A self-closing tag arrives as an end tag with an empty payload, as the table above shows, so no
// start of root is ever seen and the root handler stays uncalled without an error.
TEST(XmlReaderFile, RootEndTagFirstIsQuiet)
{
    RecordingParser parser;
    EXPECT_FALSE(parseBytes(parser, withDeclaration("<root/>")));
    EXPECT_FALSE(parser.rootCalled);
}

TEST(XmlReaderFile, LeadingBytesBeforeDeclarationAreSkipped)
{
    RecordingParser parser;
    // The three bytes are the UTF-8 byte order mark that some editors put in front of a file.
    EXPECT_FALSE(parseBytes(parser, "\xEF\xBB\xBF" + withDeclaration("<root></root>")));
    EXPECT_TRUE(parser.rootCalled);
}

TEST(XmlReaderFile, MissingInputFails)
{
    RecordingParser parser;
    // A parser without input counts as failed from the start, so using it too early is reported
    // and not taken for an empty document.
    EXPECT_TRUE(parser.error()); // nothing attached yet
    EXPECT_TRUE(parser.parseFile());
    parser.setSource(nullptr);
    EXPECT_TRUE(parser.parseFile());
    EXPECT_TRUE(parseBytes(parser, ""));
    EXPECT_TRUE(parseBytes(parser, "<?xml"));
}

TEST(XmlReaderFile, ReusedForAnotherFileAfterError)
{
    RecordingParser parser;
    EXPECT_TRUE(parseBytes(parser, withDeclaration("<root><a >")));
    // The same parser must work again once it has new input. The count of 3 shows that the tags of
    // the broken file are not added to those of this one.
    EXPECT_FALSE(parseBytes(parser, withDeclaration("<root></root>")));
    EXPECT_EQ(parser.tagCount(), 3);
}

// A source that hands out one byte at a time, then fails: every refill path
// of the reader is taken, and a read error is the end of the input.
class TrickleSource : public XmlByteSource {
public:
    // Pass -1 for a source that never fails: the position starts at 0 and only grows, so it cannot
    // match. The bytes are only viewed and must outlive the source.
    TrickleSource(std::string_view bytes, int failAt)
        : m_bytes(bytes)
        , m_failAt(failAt)
    {
    }
    // Ignores the offered size and hands out a single byte, so the buffer needs room for at least
    // one. The results are 1 for a byte, 0 at the end and a negative number for a read error.
    int readBlock(char* buffer, int) override
    {
        // Tested before the end check, so a failure placed exactly at the end of the bytes still
        // shows as an error. The position does not move, so repeated calls fail again.
        if (m_pos == m_failAt)
            return -5;
        if (m_pos >= static_cast<int>(m_bytes.size()))
            return 0;
        buffer[0] = m_bytes[static_cast<std::size_t>(m_pos++)];
        return 1;
    }

private:
    std::string_view m_bytes;
    int m_pos = 0;
    int m_failAt;
};

TEST(XmlReaderFile, ByteAtATimeAndReadErrors)
{
    const std::string document = withDeclaration("<root><a x=\"1\">v&amp;w</a></root>");
    RecordingParser parser;
    TrickleSource whole(document, -1);
    parser.setSource(&whole);
    EXPECT_FALSE(parser.parseFile());
    // The start of root does not appear in the record, only its end; elsewhere rootCalled stands
    // for it.
    EXPECT_EQ(parser.seen, (std::vector<std::string> { "S a @x=1", "E a 'v&w'", "E root ''" }));

    // The declaration takes 23 bytes and the root tag 6, so after 30 bytes the reader has just
    // taken the < of the a tag when the error comes.
    TrickleSource failing(document, 30);
    parser.setSource(&failing);
    EXPECT_TRUE(parser.parseFile());
}

// Every proper prefix of a good file is a truncated file: each must end with
// the error flag, and none may read out of bounds (the sanitizers watch).
TEST(XmlReaderFile, EveryTruncationFails)
{
    // The text must end with the > of the root's end tag. With a line break after it, the longest
    // proper prefix would be a complete file and the loop below would fail.
    const std::string document
        = withDeclaration("<root>\n<paletteData>\n<color index=\"3\" x=\"y\">#FF&amp;&#65;&#x42;</color>\n"
                          "<e/><f a=\"b\"/></paletteData>\n</root>");
    for (std::size_t length = 0; length < document.size(); ++length) {
        RecordingParser parser;
        EXPECT_TRUE(parseBytes(parser, std::string_view(document).substr(0, length))) << "length " << length;
    }
    // Proves that the failures above come from the cuts and not from the text itself.
    RecordingParser parser;
    EXPECT_FALSE(parseBytes(parser, document));
}

// Random damage to a good file: the reader must come back every time.
TEST(XmlReaderFile, DamagedFilesComeBack)
{
    const std::string good = withDeclaration(
        "<root><page type=\"general\"><bi>1</bi><sr number=\"1\"><cf>#FF0000</cf><txt>a&lt;b</txt></sr></page></root>");
    // Holds the characters that steer the reader, plus an explicit zero byte. The size minus one
    // drops just the terminator the compiler adds, so the index runs from 0 to 12 and the zero
    // byte can still be drawn.
    const char alphabet[] = "<>/&#;x\"= a0\0";
    // A fixed seed, and plain remainders instead of library distributions, give the same damage on
    // each run and platform, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string document = good;
        int edits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < edits; ++i) {
            // Drawn anew for each edit because the length changes. At most four bytes are erased
            // from a much longer text, so the size cannot reach zero.
            std::size_t at = random() % document.size();
            char c = alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 3) {
            case 0:
                document[at] = c;
                break;
            case 1:
                document.insert(at, 1, c);
                break;
            default:
                document.erase(at, 1);
                break;
            }
        }
        RecordingParser parser;
        // The result is ignored on purpose: a changed letter inside a text can leave the file well
        // formed. What counts is that the call returns.
        parseBytes(parser, document);
    }
}

// ---- files: plain and gzip alike ---------------------------------------------

class XmlReaderGzFile : public SysRootTest { };

TEST_F(XmlReaderGzFile, PlainAndCompressedReadAlike)
{
    const std::string document = withDeclaration("<root><a>" + std::string(3000, 'z') + "</a></root>");
    std::string plain = sysroot.path("/opt/qel/plain.leq");
    std::string packed = sysroot.path("/opt/qel/packed.leq");
    FILE* file = std::fopen(plain.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(document.data(), 1, document.size(), file);
    std::fclose(file);
    gzFile gz = gzopen(packed.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, document.data(), static_cast<unsigned>(document.size()));
    // Closing writes out what zlib still holds and the gzip trailer; until then the file on disk
    // is incomplete.
    gzclose(gz);

    for (const std::string& path : { plain, packed }) {
        RecordingParser parser;
        EXPECT_FALSE(parseFileAt(parser, path)) << path;
        EXPECT_EQ(parser.seen.front(), "S a");
        EXPECT_EQ(parser.seen[1], "E a '" + std::string(3000, 'z') + "'");
    }
    // A path that was never written must be reported as a failure, not read as an empty file.
    RecordingParser parser;
    EXPECT_TRUE(parseFileAt(parser, sysroot.path("/opt/qel/missing.leq")));
}

TEST(XmlReaderDevice, MemoryDeviceAndNoDevice)
{
    const std::string document = withDeclaration("<root><a>x</a></root>");
    GZIOMemory memory(document.data(), static_cast<int>(document.size()));
    ASSERT_TRUE(memory.open(GZIODevice::c_ModeRead));
    RecordingParser parser;
    parser.setDevice(&memory);
    EXPECT_FALSE(parser.parseFile());
    EXPECT_EQ(parser.seen, (std::vector<std::string> { "S a", "E a 'x'", "E root ''" }));
    // Taking the device away puts the parser back into the failed state at once, before any parse
    // is tried.
    parser.setDevice(nullptr);
    EXPECT_TRUE(parser.error());
    EXPECT_TRUE(parser.parseFile());
}

// A compressed file cut short (a failed copy, a full disk) is a read error
// or an early end: either way the reader stops with the error flag.
TEST_F(XmlReaderGzFile, TruncatedCompressedFileFails)
{
    std::string body;
    // The changing numbers, such as value 23757 for entry 3, keep the text from shrinking to
    // almost nothing, so the cuts at a half and three quarters land inside the compressed data.
    for (int i = 0; i < 2000; ++i)
        body += "<e n=\"" + std::to_string(i) + "\">value " + std::to_string(i * 7919) + "</e>\n";
    const std::string document = withDeclaration("<root>\n" + body + "</root>\n");
    std::string packed = sysroot.path("/opt/qel/cut.leq");
    gzFile gz = gzopen(packed.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, document.data(), static_cast<unsigned>(document.size()));
    gzclose(gz);
    // The whole file is read into memory once, so each cut is taken from the full bytes and not
    // from an already shortened file.
    std::string bytes = sysroot.read("/opt/qel/cut.leq");
    // The fixed part of a gzip header is 10 bytes, so a cut at 12 leaves barely any compressed
    // data. The cast gives the list one element type, which the loop needs.
    for (std::size_t length : { bytes.size() / 2, bytes.size() * 3 / 4, std::size_t(12) }) {
        sysroot.write("/opt/qel/cut.leq", std::string_view(bytes).substr(0, length));
        RecordingParser parser;
        EXPECT_TRUE(parseFileAt(parser, packed)) << "cut at " << length;
    }
}

} // namespace
