// The reader on arbitrary bytes: the token stream with its payloads, entities
// and attributes, the decryption of encrypted texts, the number readers on
// every text, and the three reader loops.
#include "FuzzQuiet.h"
#include "xml/XmlMemorySource.h"
#include "xml/XmlParser.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

const XmlTag c_ListTable[] = { { "list", 1 }, { "item", 2 }, { "", 0 } };
const XmlTag c_ItemTable[] = { { "item", 1 }, { "a", 2 }, { "b", 3 }, { "", 0 } };

std::atomic<std::uint32_t> g_sink; // keeps the readers' results alive

void readNumbers(const char* text)
{
    std::uint32_t sum = XmlParser::toUnsigned(text) + static_cast<std::uint32_t>(XmlParser::toInt(text));
    for (const char* p = text; *p;) {
        const char* before = p;
        sum += static_cast<std::uint32_t>(XmlParser::nextInt(p));
        if (p == before)
            break;
    }
    for (const char* p = text; *p;) {
        const char* before = p;
        std::uint32_t value = 0;
        XmlParser::scanUnsigned(value, p);
        sum += value + XmlParser::hexWord(p) + XmlParser::hexByte(p);
        if (p == before)
            ++p;
    }
    g_sink.store(sum, std::memory_order_relaxed);
}

// Walks the whole token stream, as any reader may meet it.
class WalkingParser : public XmlParser {
protected:
    void parseRoot(XmlToken* token) override
    {
        readRoot(token, "WalkingParser", [this](XmlToken* top, int rootId) {
            if (rootId == XmlRootId::Page) {
                readList(top, c_ListTable, 1, 2, [this](XmlToken* item) {
                    readRecord(item, c_ItemTable, 1, [](int, const char* text, const XmlAttributes* attributes) {
                        readNumbers(text);
                        readNumbers(getAttribute(attributes, "index"));
                    });
                });
                return true;
            }
            while (!error()) {
                getTag(top);
                if (error())
                    break;
                readNumbers(top->attributes.value);
                if (top->kind == XmlToken::End) {
                    decryptPayload(top);
                    readNumbers(top->payload);
                    if (lookupTag(c_RootTable, top->name) == rootId)
                        break;
                }
            }
            return rootId != 0;
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static WalkingParser parser;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    XmlMemorySource whole(bytes);
    parser.setSource(&whole);
    parser.parseFile();

    // The bare token stream, no declaration skipped.
    XmlMemorySource tokens(bytes);
    parser.setSource(&tokens);
    for (int i = 0; i < 100000 && !parser.error(); ++i)
        parser.getTag(parser.token());
    return 0;
}
