// ^TNB and ?TNB: annotation settings, actions and queries by keyword.
#include "command/CommandButton.h"

#include "base/Logger.h"
#include "command/CommandFields.h"

#include <cstring>
#include <strings.h>

namespace {

struct Word {
    const char* text;
    int value;
    std::size_t compare; // characters compared; 0: the word's own length
    int sides = 0;
};

bool startsWith(const char* text, const char* word, std::size_t length)
{
    return strncasecmp(text, word, length ? length : std::strlen(word)) == 0;
}

int lookUp(const Word* words, std::size_t count, const char* text, int* sides = nullptr)
{
    for (std::size_t i = 0; i < count; ++i)
        if (startsWith(text, words[i].text, words[i].compare)) {
            if (sides)
                *sides = words[i].sides;
            return words[i].value;
        }
    return -1;
}

constexpr Word c_penStyles[] = { { "dotted", 1, 0 }, { "dashed", 2, 0 }, { "solid", 0, 0 }, { "fill", 3, 0 } };
constexpr Word c_canvas[] = { { "black", 2, 0 }, { "white", 1, 0 }, { "screen", 0, 0 }, { "trans", 0, 0 } };
constexpr Word c_tools[] = {
    { "freestyle", 0, 4 },
    { "line", 2, 4 },
    { "text", 6, 4 },
    { "rectangle", 3, 0 },
    { "ellipse", 4, 0 },
    { "selector", 7, 0 },
    { "pointer", 1, 0 },
    { "triangle", 5, 0, 3 },
    { "diamond", 5, 0, 4 },
    { "hexagon", 5, 0, 6 },
    { "poly", 5, 4, -1 },
};

struct Keyword {
    const char* name;
    uint32_t id;
};

constexpr Keyword c_keywords[] = {
    { "PENSTYLE", 263 },
    { "CANVASCOLOR", 264 },
    { "PENWIDTH", 265 },
    { "PENCOLOR", 266 },
    { "PENOPACITY", 267 },
    { "TOOLTYPE", 268 },
    { "TEXTSIZE", 270 },
    { "TEXT", 269 },
    { "UNDO", 272 },
    { "REDO", 273 },
    { "CLEAR", 275 },
    { "SAVE", 274 },
    { "FLUSH", 276 },
    { "PRINT", 277 },
};

const Keyword* keywordOf(const char* text)
{
    // Longer names first where one is the prefix of another (TEXTSIZE, TEXT).
    for (const Keyword& keyword : c_keywords)
        if (startsWith(text, keyword.name, 0))
            return &keyword;
    return nullptr;
}

void logError(const char* format, int a = 0, int b = 0, int c = 0)
{
    Logger::Instance()->Log(LogCat::Command, LogLevel::Error, format, a, b, c);
}

} // namespace

int CommandButton::runAnnotation(uint16_t port, const char* cursor)
{
    const std::size_t addresses = parseAddressList(cursor);
    const Keyword* keyword = keywordOf(cursor);
    CmdAnnotationRecord& r = m_data.record<CmdAnnotationRecord>();
    bool ok = keyword != nullptr;
    if (ok) {
        cmdSkipPast(cursor, ',');
        r.sides = 0;
        switch (keyword->id) {
        case 263:
        case 264: {
            const bool pen = keyword->id == 263;
            int value = pen ? lookUp(c_penStyles, 4, cursor) : lookUp(c_canvas, 4, cursor);
            if (value < 0) {
                const char* number = cursor;
                value = cmdParseInt(number) & 0xFF;
                if (value > (pen ? 3 : 2))
                    value = -1;
            }
            if (value < 0) {
                logError(pen ? "Unknown penstyle requested" : "Unknown canvas color");
                ok = false;
            }
            r.value = static_cast<uint8_t>(value);
            break;
        }
        case 265:
        case 270: {
            const int low = keyword->id == 265 ? 1 : 12;
            const int high = keyword->id == 265 ? 50 : 96;
            const int value = cmdParseInt(cursor) & 0xFF;
            if (value < low || value > high) {
                logError(keyword->id == 265 ? "Request pen width(%d) outside range %d - %d"
                                            : "Request text size(%d) outside range %d - %d",
                    value, low, high);
                ok = false;
            }
            r.value = static_cast<uint8_t>(value);
            break;
        }
        case 266:
            r.colour = cmdParseColor(cursor);
            break;
        case 267:
            Logger::Instance()->Print("PenOpacity");
            r.value = static_cast<uint8_t>(cmdParseWord(cursor));
            break;
        case 268: {
            int sides = 0;
            const int tool = lookUp(c_tools, sizeof(c_tools) / sizeof(c_tools[0]), cursor, &sides);
            if (tool < 0) {
                logError("Unknown shape");
                ok = false;
                break;
            }
            if (sides < 0) {
                cmdSkipPast(cursor, ',');
                sides = cmdParseWord(cursor);
                if (sides < 3 || sides > 12) {
                    logError("Invalid side count (%d) for custom shape.  Sides must be >= %d, <= %d", sides, 3, 12);
                    ok = false;
                }
            }
            r.value = static_cast<uint8_t>(tool);
            r.sides = static_cast<uint8_t>(sides);
            break;
        }
        case 269:
            cmdParseString(r.text, cursor, 0);
            Logger::Instance()->Print("Sending text %s", r.text);
            break;
        case 272:
        case 273:
        case 275:
            r.value = static_cast<uint8_t>(cmdParseWord(cursor));
            break;
        default:
            break;
        }
    }
    if (!ok) {
        Logger::Instance()->Print("Unknown remote penmark request");
        return 0;
    }
    m_data.id = keyword->id;
    deliverToAddresses(port, addresses);
    return 1;
}

int CommandButton::runAnnotationQuery(uint16_t port, const char* cursor)
{
    const std::size_t addresses = parseAddressList(cursor);
    const Keyword* keyword = keywordOf(cursor);
    if (!keyword || keyword->id > 270 || keyword->id == 269) {
        Logger::Instance()->Print("Unknown query: %s", cursor);
        Logger::Instance()->Log(LogCat::Command, LogLevel::Error, "Unknown penmark query: %s", cursor);
        return 0;
    }
    CmdAnnotationQueryRecord& r = m_data.record<CmdAnnotationQueryRecord>();
    r.port = port;
    r.keyword = keyword->id;
    m_data.id = 271;
    deliverToAddresses(port, addresses);
    return 1;
}
