// Encrypted element texts against an independent DES: the vectors were made
// by OpenSSL (make-des-vectors.sh beside them), the way the design tool
// stores encrypted texts.
#include "XmlTestParser.h"

#include "xml/XmlPayloadCipher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line of the vector file: the key as text, then the plain and cipher bytes in hexadecimal.
// The tests feed cipherHex through the parser and compare the decrypted payload with plainText()
// of plainHex.
struct DesVector {
    std::string key;
    std::string plainHex;
    std::string cipherHex;
};

std::vector<DesVector> loadVectors()
{
    std::vector<DesVector> out;
    // A file that cannot be opened ends the loop below at once, so the caller gets an empty vector
    // and has to check the count.
    std::ifstream in(std::string(ZEV_TEST_DATA) + "/des-vectors.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        DesVector v;
        fields >> v.key >> v.plainHex >> v.cipherHex;
        out.push_back(v);
    }
    return out;
}

// The plain text up to its first NUL, as the reader leaves it.
std::string plainText(const std::string& hex)
{
    std::string out;
    // Takes two digits a step, so "4142" gives "AB"; a lone last digit is skipped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        char c = static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        if (c == 0)
            break;
        out += c;
    }
    return out;
}

std::string upper(std::string text)
{
    // toupper() is undefined for negative values, hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class XmlDesVectors : public ::testing::Test {
protected:
    // The key is set through a static call and outlives the test, so the default is put back after
    // each one.
    void TearDown() override { XmlParser::setPayloadKey(XmlPayloadCipher::c_DefaultKey); }
};

TEST_F(XmlDesVectors, EncryptedTextsAgreeWithOpenSsl)
{
    const std::vector<DesVector> vectors = loadVectors();
    ASSERT_GE(vectors.size(), 2u) << "des-vectors.txt missing";
    for (const DesVector& v : vectors) {
        ASSERT_TRUE(XmlParser::setPayloadKey(v.key));
        // Either case of hexadecimal digits reads alike.
        for (const std::string& hex : { v.cipherHex, upper(v.cipherHex) }) {
            RecordingParser parser;
            parser.tokens("<te encrypted=\"1\">" + hex + "</te>", 2);
            ASSERT_FALSE(parser.error());
            parser.decryptPayload(parser.token());
            EXPECT_EQ(std::string(parser.token()->payload), plainText(v.plainHex)) << v.key << " " << hex;
        }
    }
}

TEST_F(XmlDesVectors, TheWrongKeyGivesOtherBytes)
{
    const std::vector<DesVector> vectors = loadVectors();
    ASSERT_FALSE(vectors.empty());
    ASSERT_TRUE(XmlParser::setPayloadKey("WrongKey"));
    RecordingParser parser;
    parser.tokens("<te encrypted=\"1\">" + vectors[0].cipherHex + "</te>", 2);
    parser.decryptPayload(parser.token());
    // Only a difference is asked for: the wrong key gives bytes with no expected value, and an
    // early NUL among them shortens the payload string.
    EXPECT_NE(std::string(parser.token()->payload), plainText(vectors[0].plainHex));
}

} // namespace
