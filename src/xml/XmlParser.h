// The program's own streaming reader for its XML data files: project, page,
// popup and subpage files, resource files and settings files. It is not a
// general XML parser. It turns a byte stream into start and end tags, keeps
// the text in front of each end tag, parses the first attribute of a start
// tag, and offers the table look-ups and number readers every receiver uses.
//
// Each file kind subclasses it and walks the tokens in parseRoot with its own
// tag tables, handing each element's text to a receiver by numeric id.
//
// The input is outside data. Every buffer is fixed-size and bounded; a
// malformed, truncated or oversized document sets the error flag, logs one
// line and stops the read where it broke. The flag stays set until the next
// setSource, so every read after it returns at once.
#pragma once

#include "xml/XmlByteSource.h"
#include "xml/XmlTag.h"
#include "xml/XmlToken.h"

#include <cstdint>
#include <memory>
#include <string_view>

class XmlPayloadCipher;

// Ids of the root table, the same in every file kind.
namespace XmlRootId {
enum : int {
    Root = 1, SupportFileList, VersionInfo, ProjectInfo, PanelSetup, PageList, Page, FontList,
    PaletteData, IconList, BorderData, CursorData, SliderData, EffectData, PopupEffectData,
    ResourceList, ExternalButtons, PaletteList, FwFeatureList, TableList,
    LocalInfo = 24, PhalInfo, Passcode, ProfileList, SubPageSets
};
}

class XmlParser {
public:
    static const XmlTag c_RootTable[];
    static const XmlTag c_EntityTable[];
    static constexpr int c_ReadBufferSize = 512;

    XmlParser();
    virtual ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Attaches an input (the caller keeps it alive and open): tag counter 0,
    // read buffer empty, error flag set when source is null.
    void setSource(XmlByteSource* source);

    // Skips the declaration, reads the root element and runs parseRoot.
    // True on failure.
    bool parseFile();

    // Reads the next token into token.
    void getTag(XmlToken* token);
    // Reads tokens until an end tag whose name has id in table, or an error.
    void skipToEnd(XmlToken* token, const XmlTag* table, int id);
    // Decrypts the payload in place when the first attribute is "encrypted"
    // with a non-zero number.
    void decryptPayload(XmlToken* token);

    bool error() const { return m_error; }
    int tagCount() const { return m_tagCount; }
    XmlToken* token() const { return m_token.get(); }

    static int lookupTag(const XmlTag* table, const char* name);
    static const char* lookupName(const XmlTag* table, int id);
    static const char* getAttribute(const XmlAttributes* attributes, const char* name);

    // Number readers over 8-bit texts; a blank is 0x20 only.
    static std::uint32_t toUnsigned(const char* text);
    static std::int32_t toInt(const char* text);
    static std::int32_t nextInt(const char*& p);
    static std::uint32_t nextUnsigned(const char*& p);
    static bool scanUnsigned(std::uint32_t& out, const char*& p);
    static unsigned hexWord(const char*& p);
    static unsigned hexByte(const char*& p);
    // The value of one hexadecimal digit (either case), -1 for anything else.
    static int hexDigit(int ch);

    // The payload cipher (not owned; null leaves encrypted texts as they are)
    // and the payload key, process-wide. Set both before the first load.
    static void setPayloadCipher(XmlPayloadCipher* cipher);
    // Replaces the built-in key; false (and unchanged) unless exactly 8 bytes.
    static bool setPayloadKey(std::string_view key);

protected:
    virtual void parseRoot(XmlToken* token) = 0;
    void setError() { m_error = true; }

private:
    int readChar()
    {
        if (m_pos < m_fill)
            return static_cast<unsigned char>(m_buffer[m_pos++]);
        return refill();
    }
    int refill();
    bool skipHeader();
    void readPayload(XmlToken* token);
    int readEntity();
    void parseAttribute(XmlToken* token, int length);

    bool m_error = true;
    int m_tagCount = 0;
    std::unique_ptr<XmlToken> m_token;
    XmlByteSource* m_source = nullptr;
    int m_pos = 0;
    int m_fill = 0;
    char m_buffer[c_ReadBufferSize];
};
