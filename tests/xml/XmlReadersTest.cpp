// The number, table and attribute readers that every receiver uses.
#include "XmlTestParser.h"

#include "base/Des.h"
#include "xml/XmlPayloadCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct NumberRow {
    const char* name;
    const char* text;
    long long value;
    int consumed; // where the pointer ends, for the next* and hex readers
    bool stopped = false; // a hex reader met a character that is no digit
};

void PrintTo(const NumberRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlToUnsigned : public ::testing::TestWithParam<NumberRow> { };
TEST_P(XmlToUnsigned, Reads)
{
    EXPECT_EQ(XmlParser::toUnsigned(GetParam().text), GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(Texts, XmlToUnsigned,
    ::testing::Values(NumberRow { "BlankDigitsLetter", " 42a", 42, 0 }, NumberRow { "NoDigits", "abc", 0, 0 },
        NumberRow { "Empty", "", 0, 0 }, NumberRow { "Null", nullptr, 0, 0 }, NumberRow { "TabIsNoBlank", "\t5", 0, 0 },
        NumberRow { "WrapsOnOverflow", "4294967297", 1, 0 }, NumberRow { "MinusIsNoDigit", "-3", 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

class XmlToInt : public ::testing::TestWithParam<NumberRow> { };
TEST_P(XmlToInt, Reads)
{
    EXPECT_EQ(XmlParser::toInt(GetParam().text), GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(Texts, XmlToInt,
    ::testing::Values(NumberRow { "MinusSeven", "-7", -7, 0 }, NumberRow { "BlanksFirst", "  -12x", -12, 0 },
        NumberRow { "Positive", "300", 300, 0 }, NumberRow { "Null", nullptr, 0, 0 },
        NumberRow { "LoneMinus", "-", 0, 0 }, NumberRow { "Lowest", "-2147483648", -2147483648LL, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// The scan form reads alike and says when a character that is no digit
// stopped it: the pointer does not move past that character, so a loop over
// groups that did not ask would never end.
template <unsigned (*Read)(const char*&), bool (*Scan)(unsigned&, const char*&)>
void expectHexReaders(const NumberRow& row)
{
    const char* p = row.text;
    EXPECT_EQ(Read(p), row.value);
    EXPECT_EQ(p - row.text, row.consumed);
    const char* q = row.text;
    unsigned value = 99;
    EXPECT_EQ(Scan(value, q), !row.stopped);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(q, p);
}

class XmlHexByte : public ::testing::TestWithParam<NumberRow> { };
TEST_P(XmlHexByte, Reads)
{
    expectHexReaders<XmlParser::hexByte, XmlParser::scanHexByte>(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Texts, XmlHexByte,
    ::testing::Values(NumberRow { "LetterAboveFStays", "G1", 0, 0, true }, NumberRow { "MixedCase", "fF", 255, 2 },
        NumberRow { "TwoOfThree", "123", 0x12, 2 }, NumberRow { "EndsEarly", "A", 0xA, 1 },
        NumberRow { "BadSecondDigit", "1x", 0, 1, true }, NumberRow { "Empty", "", 0, 0 },
        NumberRow { "Null", nullptr, 0, 0, true }),
    [](const auto& info) { return std::string(info.param.name); });

class XmlHexWord : public ::testing::TestWithParam<NumberRow> { };
TEST_P(XmlHexWord, Reads)
{
    expectHexReaders<XmlParser::hexWord, XmlParser::scanHexWord>(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Texts, XmlHexWord,
    ::testing::Values(NumberRow { "FourDigits", "1a2B9", 0x1A2B, 4 }, NumberRow { "EndsEarly", "1A", 0x1A, 2 },
        NumberRow { "BadDigitStopsThere", "1AZ9", 0, 2, true }, NumberRow { "StrayLetterFirst", "zz01", 0, 0, true },
        NumberRow { "EightBitCharacter", "\xC3\xA9", 0, 0, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlNextNumbers, StepOverSeparators)
{
    const char* text = "12, -3,7";
    const char* p = text;
    EXPECT_EQ(XmlParser::nextInt(p), 12);
    EXPECT_EQ(XmlParser::nextInt(p), -3);
    EXPECT_EQ(XmlParser::nextUnsigned(p), 7u);
    EXPECT_EQ(*p, 0); // stays on the end of the text
    EXPECT_EQ(XmlParser::nextUnsigned(p), 0u);
    EXPECT_EQ(*p, 0);

    std::uint32_t out = 99;
    const char* q = "x5";
    EXPECT_FALSE(XmlParser::scanUnsigned(out, q));
    EXPECT_TRUE(XmlParser::scanUnsigned(out, q));
    EXPECT_EQ(out, 5u);
}

const XmlTag c_Table[] = { { "sr", 1 }, { "state", 1 }, { "bs", 2 }, { "bs", 3 }, { "", 0 } };

TEST(XmlLookups, TagsAndNames)
{
    EXPECT_EQ(XmlParser::lookupTag(c_Table, "state"), 1);
    EXPECT_EQ(XmlParser::lookupTag(c_Table, "bs"), 2);
    EXPECT_EQ(XmlParser::lookupTag(c_Table, "BS"), 0);
    EXPECT_EQ(XmlParser::lookupTag(c_Table, nullptr), 0);
    EXPECT_EQ(XmlParser::lookupTag(nullptr, "sr"), 0);
    EXPECT_STREQ(XmlParser::lookupName(c_Table, 1), "sr");
    EXPECT_STREQ(XmlParser::lookupName(c_Table, 3), "bs");
    EXPECT_STREQ(XmlParser::lookupName(c_Table, 4), "error");
    EXPECT_STREQ(XmlParser::lookupName(c_Table, 0), "error");
    EXPECT_STREQ(XmlParser::lookupName(nullptr, 1), "error");
    EXPECT_EQ(XmlParser::lookupTag(XmlParser::c_RootTable, "subPageSets"), XmlRootId::SubPageSets);
    EXPECT_EQ(XmlParser::lookupTag(XmlParser::c_RootTable, "paletteData"), XmlRootId::PaletteData);
}

TEST(XmlLookups, OnlyTheFirstAttributeIsReachable)
{
    RecordingParser parser;
    parser.tokens("<c index=\"3\" b=\"4\">#FF</c>", 1);
    const XmlAttributes* attributes = &parser.token()->attributes;
    EXPECT_STREQ(XmlParser::getAttribute(attributes, "index"), "3");
    EXPECT_STREQ(XmlParser::getAttribute(attributes, "b"), "");
    EXPECT_STREQ(XmlParser::getAttribute(attributes, nullptr), "");
    EXPECT_STREQ(XmlParser::getAttribute(nullptr, "index"), "");
    // The end tag still carries its start tag's attribute: receivers read it there.
    parser.getTag(parser.token());
    EXPECT_EQ(parser.token()->kind, XmlToken::End);
    EXPECT_STREQ(XmlParser::getAttribute(attributes, "index"), "3");
    // A start tag without attributes clears it.
    RecordingParser other;
    other.tokens("<c index=\"3\"></c><c>x</c>", 4);
    EXPECT_STREQ(XmlParser::getAttribute(&other.token()->attributes, "index"), "");
}

// ---- encrypted element texts --------------------------------------------------

// Stands in for DES: XORs each block with the key, and remembers the key.
class XorCipher : public XmlPayloadCipher {
public:
    void decryptBlocks(const unsigned char (&key)[c_KeySize], unsigned char* data, int size) override
    {
        std::memcpy(lastKey, key, c_KeySize);
        for (int i = 0; i < size; ++i)
            data[i] ^= key[i % c_KeySize];
        ++calls;
    }
    unsigned char lastKey[c_KeySize] = {};
    int calls = 0;
};

std::string encryptHex(std::string plain, const char* key)
{
    plain.resize((plain.size() + 7) / 8 * 8, '\0');
    std::string hex;
    char pair[3];
    for (std::size_t i = 0; i < plain.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(plain[i] ^ key[i % 8]));
        hex += pair;
    }
    return hex;
}

class XmlDecrypt : public ::testing::Test {
protected:
    void SetUp() override { XmlParser::setPayloadCipher(&cipher); }
    void TearDown() override
    {
        XmlParser::setPayloadCipher(nullptr);
        XmlParser::setPayloadKey(XmlPayloadCipher::c_DefaultKey);
    }
    // The payload of <e attribute>text</e> after decryptPayload.
    std::string decrypt(const std::string& attribute, const std::string& text)
    {
        parser.tokens("<e " + attribute + ">" + text + "</e>", 2);
        EXPECT_FALSE(parser.error());
        parser.decryptPayload(parser.token());
        return parser.token()->payload;
    }
    XorCipher cipher;
    RecordingParser parser;
};

TEST_F(XmlDecrypt, DecryptsUnderTheDefaultKey)
{
    EXPECT_EQ(decrypt("encrypted=\"1\"", encryptHex("secret code", "PanelKey")), "secret code");
    EXPECT_EQ(std::memcmp(cipher.lastKey, XmlPayloadCipher::c_DefaultKey, 8), 0);
}

TEST_F(XmlDecrypt, KeyIsASetting)
{
    EXPECT_FALSE(XmlParser::setPayloadKey("short"));
    EXPECT_TRUE(XmlParser::setPayloadKey("OtherKey"));
    EXPECT_EQ(decrypt("encrypted=\"2\"", encryptHex("abcdefgh", "OtherKey")), "abcdefgh");
}

TEST_F(XmlDecrypt, LeftAloneUnlessWellFormed)
{
    const std::string hex = encryptHex("abcdefgh", "PanelKey");
    EXPECT_EQ(decrypt("encrypted=\"0\"", hex), hex);
    EXPECT_EQ(decrypt("plain=\"1\"", hex), hex);
    EXPECT_EQ(decrypt("encrypted=\"1\"", hex.substr(0, 14)), hex.substr(0, 14)); // not a multiple of 16
    EXPECT_EQ(decrypt("encrypted=\"1\"", "zz" + hex.substr(2)), "zz" + hex.substr(2));
    EXPECT_EQ(cipher.calls, 0);
}

// The built-in cipher is the application's DES: a text enciphered under the
// payload key comes back as plain text, cut at its first padding NUL.
TEST(XmlDecryptDes, BuiltInCipherIsDes)
{
    std::string plain = "1234 secret";
    plain.resize(16, '\0');
    DesSchedule schedule;
    desSetKey(schedule, reinterpret_cast<const uint8_t*>(XmlPayloadCipher::c_DefaultKey), c_DesEncrypt);
    std::string hex;
    char pair[3];
    for (std::size_t at = 0; at < plain.size(); at += 8) {
        uint8_t block[8];
        desCryptBlock(schedule, reinterpret_cast<const uint8_t*>(plain.data() + at), block);
        for (uint8_t byte : block) {
            std::snprintf(pair, sizeof pair, "%02x", byte);
            hex += pair;
        }
    }
    RecordingParser parser;
    parser.tokens("<code encrypted=\"1\">" + hex + "</code>", 2);
    parser.decryptPayload(parser.token());
    EXPECT_STREQ(parser.token()->payload, "1234 secret");
}

} // namespace
