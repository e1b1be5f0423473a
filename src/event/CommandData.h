// The parameter block of one panel command: the command groups fill it on the
// parser thread and hand it by reference to the receivers (element models, the
// panel, the settings store, the table manager), which copy what they keep.
// The id names which record the payload holds; the records below are the
// shapes the groups and the receivers share.
//
// Header only, so every layer that receives commands can read a block without
// linking the command language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

class CommandData {
public:
    static constexpr std::size_t c_payloadSize = 4008;
    // 999 characters and the terminating zero.
    static constexpr std::size_t c_textSize = 1000;

    // Only the id is set: a group fills the record it needs.
    CommandData() = default;

    template <class Record> Record& record()
    {
        static_assert(sizeof(Record) <= c_payloadSize && std::is_trivially_copyable_v<Record>);
        return *std::launder(reinterpret_cast<Record*>(m_payload));
    }
    template <class Record> const Record& record() const
    {
        static_assert(sizeof(Record) <= c_payloadSize && std::is_trivially_copyable_v<Record>);
        return *std::launder(reinterpret_cast<const Record*>(m_payload));
    }
    void clear()
    {
        std::memset(m_payload, 0, sizeof(m_payload));
        id = 0;
    }

    uint32_t id = 0;

private:
    alignas(8) unsigned char m_payload[c_payloadSize];
};

// The records. Texts are NUL-terminated 8-bit texts, wide texts 0-terminated
// 32-bit characters.
struct CmdTextRecord {
    char text[CommandData::c_textSize];
};
struct CmdWideRecord {
    uint32_t text[CommandData::c_textSize];
};
// Up to four unsigned 16-bit numbers, in command order.
struct CmdWordsRecord {
    uint16_t values[4];
};
struct CmdU32Record {
    uint32_t value;
};
struct CmdLongRecord {
    int64_t value;
};
// Two 32-bit numbers in command order ("?FBC": echoed in the answer).
struct CmdLongPairRecord {
    uint32_t first;
    uint32_t second;
};
struct CmdSignedRecord {
    int32_t value;
};
struct CmdJustifyRecord {
    uint16_t justification;
    uint16_t x;
    uint16_t y;
};
// A count and that many numbers (draw order digits, column lists).
struct CmdListRecord {
    uint16_t count;
    uint16_t values[999];
};
// ^BMC: the source of the copy and a 0-terminated list of two-letter codes
// (first letter in the high byte).
struct CmdCopyRecord {
    uint16_t port;
    uint16_t address;
    uint16_t state;
    uint16_t codes[1000];
};
struct CmdPageFlipRecord {
    char action[CommandData::c_textSize];
    char page[CommandData::c_textSize];
    char third[CommandData::c_textSize];
    uint16_t first;
    uint16_t second;
};
struct CmdSubpageRecord {
    char name[CommandData::c_textSize];
    uint16_t position;
    uint16_t time;
    char second[CommandData::c_textSize];
    char third[CommandData::c_textSize];
    uint8_t byte;
    uint16_t values[4];
};
// Annotation settings: a byte value, a colour or a text, and a side count.
struct CmdAnnotationRecord {
    uint8_t value;
    uint8_t sides;
    uint32_t colour;
    char text[CommandData::c_textSize];
};
struct CmdAnnotationQueryRecord {
    uint32_t port;
    uint32_t keyword;
};
// Pages, popups, popup groups and the system keyboards: the page and popup
// name (or popup and group, initial text and prompt, page and transition
// effect) and the transition's two values. Cleared before it is filled.
struct CmdPageRecord {
    char first[CommandData::c_textSize];
    char second[CommandData::c_textSize];
    uint16_t value1;
    uint16_t value2;
};
// ^SDM: two zero words, a word no receiver reads, the media source's name.
struct CmdMediaSourceRecord {
    uint16_t zero[2];
    uint32_t unused;
    char name[CommandData::c_textSize];
};
// ^LVH: the column and the character to jump to.
struct CmdListJumpRecord {
    uint16_t column;
    uint8_t character;
};
// ^LVF: the filter text, 8-bit for encoding 0, else wide.
struct CmdListFilterRecord {
    uint16_t column;
    uint16_t encoding;
    union {
        char text[CommandData::c_textSize];
        uint32_t wide[CommandData::c_textSize];
    };
};
// The panel group's records of a text and numbers, or of two texts.
struct CmdTextWordsRecord {
    char text[CommandData::c_textSize];
    uint16_t values[4];
};
struct CmdTextPairRecord {
    char first[CommandData::c_textSize];
    char second[CommandData::c_textSize];
};
// A dynamic-image resource by name and one of its attributes: a text or a
// number, as the id says.
struct CmdResourceRecord {
    char name[CommandData::c_textSize];
    union {
        char text[CommandData::c_textSize];
        uint16_t value;
    };
};
// ^PHN and ?PHN: the command's own port, where the reply goes; the keyword
// and the rest of the command after its comma.
struct CmdPhoneRecord {
    uint16_t port;
    char keyword[CommandData::c_textSize];
    char argument[CommandData::c_textSize];
};
// ^ICS: the peer's address, three numbers, and the whole parameter text.
struct CmdIntercomRecord {
    char address[CommandData::c_textSize];
    uint16_t values[3];
    char parameters[CommandData::c_textSize];
};
// ^ICM: a short mode name and six numbers.
struct CmdIntercomModeRecord {
    char name[16];
    int32_t values[6];
};
// ^DMM: the two numbers in reverse order, then the media manager's text.
struct CmdMediaManagerRecord {
    uint16_t second;
    uint16_t first;
    char text[CommandData::c_textSize];
};
