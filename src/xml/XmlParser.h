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
// setDevice or setSource, so every read after it returns at once.
//
// A reader may bound the bytes it reads of one file (its inflated size, for a
// compressed one) and refuse a file for a bound of its own: a refused file
// ends as an error does, and refusal() says why, for the loader to log with
// the file's name.
#pragma once

#include "base/GfString.h"
#include "xml/XmlByteSource.h"
#include "xml/XmlDeviceSource.h"
#include "xml/XmlTag.h"
#include "xml/XmlToken.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class GZIODevice;
class XmlPayloadCipher;

// Ids of the root table, the same in every file kind.
namespace XmlRootId {
enum : int {
    Root = 1,
    SupportFileList,
    VersionInfo,
    ProjectInfo,
    PanelSetup,
    PageList,
    Page,
    FontList,
    PaletteData,
    IconList,
    BorderData,
    CursorData,
    SliderData,
    EffectData,
    PopupEffectData,
    ResourceList,
    ExternalButtons,
    PaletteList,
    FwFeatureList,
    TableList,
    LocalInfo = 24,
    PhalInfo,
    Passcode,
    ProfileList,
    SubPageSets
};
}

class XmlParser {
public:
    static const XmlTag c_RootTable[];
    static const XmlTag c_EntityTable[];
    static constexpr int c_ReadBufferSize = 512;
    static constexpr int c_FileLogLevel = 2; // malformed input

    XmlParser();
    virtual ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Attaches a device the caller has opened for reading and keeps alive:
    // tag counter 0, read buffer empty, error flag set when device is null.
    // One parser reads one file after another.
    void setDevice(GZIODevice* device);
    // The same for any byte source (memory, tests).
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
    // Why the last file was refused, or empty; cleared by setDevice and
    // setSource.
    const GfString& refusal() const { return m_refusal; }
    // The most bytes read of one file, 0 for no bound; kept from file to file.
    std::size_t byteLimit() const { return m_byteLimit; }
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
    // As hexWord and hexByte, false when a character that is no hex digit
    // stopped the group (out is 0 and p stays on that character, so a loop
    // over groups must end there). The end of the text ends a group early
    // without failing; a null p fails.
    static bool scanHexWord(unsigned& out, const char*& p);
    static bool scanHexByte(unsigned& out, const char*& p);
    // The value of one hexadecimal digit (either case), -1 for anything else.
    static int hexDigit(int ch);

    // The payload cipher (not owned; null for the built-in DES) and the
    // payload key, process-wide. Set both before the first load.
    static void setPayloadCipher(XmlPayloadCipher* cipher);
    // Replaces the built-in key; false (and unchanged) unless exactly 8 bytes.
    static bool setPayloadKey(std::string_view key);

protected:
    virtual void parseRoot(XmlToken* token) = 0;
    void setError() { m_error = true; }
    void setByteLimit(std::size_t limit) { m_byteLimit = limit; }
    // Ends the read of this file, refused for that reason (the first one
    // given stays).
    void refuse(GfString why);

    // The three loops every file reader is made of.
    //
    // Root reader: each start tag goes to section with its root-table id;
    // section returns false for a tag that is no top-level element of this
    // file kind, which logs "<className>::parseRoot Start Error tag=%s" and
    // ends the read. The first end tag ends it too: root quietly, any other
    // with "<className>::parseRoot End Error tag=%s".
    using SectionReader = std::function<bool(XmlToken* token, int rootId)>;
    void readRoot(XmlToken* token, const char* className, const SectionReader& section, int logLevel = c_FileLogLevel);
    // List reader: up to the end tag with listId in table; each start tag
    // with itemId goes to item, everything else is skipped.
    void readList(
        XmlToken* token, const XmlTag* table, int listId, int itemId, const std::function<void(XmlToken* token)>& item);
    // Record reader: up to the end tag with recordId in table; every other
    // end tag is decrypted and handed to set (id 0 for names outside the
    // table). True when the record ended, so its object may be registered;
    // false when the error flag ended the loop.
    using Setter = std::function<void(int id, const char* text, const XmlAttributes* attributes)>;
    bool readRecord(XmlToken* token, const XmlTag* table, int recordId, const Setter& set);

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
    std::size_t m_byteLimit = 0;
    std::size_t m_bytesRead = 0;
    GfString m_refusal;
    std::unique_ptr<XmlToken> m_token;
    XmlByteSource* m_source = nullptr;
    XmlDeviceSource m_deviceSource;
    int m_pos = 0;
    int m_fill = 0;
    char m_buffer[c_ReadBufferSize];
};
