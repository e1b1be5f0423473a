// The button command group: the commands that change page elements by their
// address. Every text command is its code, "-", an address list ("1.3&7":
// 1, 2, 3 and 7), for state commands a state list (1-based; 0 or empty means
// every state) and its parameters. Compact forms ("!T", "@TXT"...) carry one
// raw address byte after the code; ^BMF and @BMF carry a run of %-options.
// The parsed block goes to the receiver: whole elements, or every
// (address, state) pair.
//
// Used on the parser thread only; the lists are rebuilt by every command.
#pragma once

#include "command/CommandGroup.h"
#include "event/CommandData.h"

#include <cstddef>
#include <cstdint>

class CommandReceiver;

class CommandButton : public CommandGroup {
public:
    static constexpr std::size_t c_maxAddresses = 4096;
    static constexpr std::size_t c_maxStates = 1024;
    static constexpr std::size_t c_optionValueSize = 2048;
    static constexpr uint16_t c_allStates = 32767;

    // What the payload of an id holds, for readers of recorded blocks.
    enum class RecordKind {
        None,
        Text,
        Wide,
        Words1,
        Words2,
        Words3,
        Words4,
        U32,
        Long,
        Signed,
        Justify,
        List,
        Copy,
        PageFlip,
        Subpage,
        Annotation,
        AnnotationQuery,
        ListJump,
        ListFilter,
        MediaSource,
        Unknown
    };

    explicit CommandButton(CommandReceiver& receiver);

    int parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length) override;

    std::size_t parseAddressList(const char*& cursor);
    std::size_t parseStateList(const char*& cursor);
    // One %-option: its code, and its value (unescaped) in value.
    uint32_t parsePercentOptions(char* value, std::size_t size, const char*& cursor);
    void applyPercentOptions(uint16_t port, std::size_t addresses, std::size_t states, const char*& cursor);
    std::size_t parseTwoLetterCode(uint16_t* out, std::size_t capacity, const char*& cursor);

    const uint16_t* addresses() const { return m_addresses; }
    const uint16_t* states() const { return m_states; }

    static RecordKind recordKind(uint32_t id);
    static constexpr uint32_t key(const char* code)
    {
        uint32_t k = 0;
        bool ended = false;
        for (int i = 0; i < 4; ++i) {
            ended = ended || code[i] == 0;
            k = k << 8 | (ended ? 0u : static_cast<unsigned char>(code[i]));
        }
        return k;
    }

    // One row of the code table (defined with it).
    struct Code;

private:
    static const Code* findCode(uint32_t key);

    int runTable(const Code& code, uint16_t port, const char* cursor);
    int runSpecial(uint32_t key, uint16_t port, const char* cursor, const char* end);
    int runCompact(uint32_t key, uint16_t port, const char* text, const char* end);
    int runCopy(uint16_t port, const char* cursor);
    int runAnnotation(uint16_t port, const char* cursor);
    int runAnnotationQuery(uint16_t port, const char* cursor);
    // Applies one option to the data; false for an unknown code.
    bool applyOption(uint32_t option, const char* value, uint16_t port, std::size_t addresses, std::size_t states);

    void deliverToAddresses(uint16_t port, std::size_t addresses);
    void deliverToAddressStates(uint16_t port, std::size_t addresses, std::size_t states);
    void deliverToAddressState(uint16_t port, std::size_t addresses, uint16_t state);

    CommandReceiver& m_receiver;
    CommandData m_data;
    uint16_t m_addresses[c_maxAddresses];
    uint16_t m_spare = 0;
    uint16_t m_states[c_maxStates];
};
