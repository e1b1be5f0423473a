// The address and state lists of the button commands, and delivery.
#include "command/CommandButton.h"
#include "command/CommandReceiver.h"

namespace {

// Reads one list: items of numbers or ranges "a.b", separated by "&" or
// blanks, ended by "," or the end. add() takes each code; keepEmpty stores 0
// for an empty field (the state list). False when a foreign character ended
// the list.
template <class Add> bool readList(const char*& cursor, bool keepEmpty, std::size_t& count, Add add)
{
    uint32_t value = 0;
    uint32_t start = 0;
    bool hasStart = false;
    bool hasDigit = false;
    auto endItem = [&](bool last) {
        if (hasStart) {
            const uint32_t low = start < value ? start : value;
            const uint32_t high = start < value ? value : start;
            // The counter is 32 bits wide, so a range up to 65535 still ends instead of wrapping
            // to 0. "5.3" gives 3, 4, 5, and a false from add() cuts the range short.
            for (uint32_t code = low; code <= high && add(static_cast<uint16_t>(code)); ++code) { }
        } else if (value != 0) {
            add(static_cast<uint16_t>(value));
        } else if (keepEmpty && (hasDigit || (last && count == 0))) {
            // count is the caller's counter, which add() raises. So an empty list such as ","
            // stores a single 0, while the blank in "1& 2" or the end of "1&," adds nothing.
            add(0);
        }
        value = 0;
        start = 0;
        hasStart = false;
        hasDigit = false;
    };
    for (;;) {
        const char c = *cursor;
        if (c >= '0' && c <= '9') {
            value = (value * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
            hasDigit = true;
        } else if (c == '.') {
            // A zero before the dot opens no range: "0.5" is just the code 5.
            if (value != 0) {
                start = value;
                hasStart = true;
            }
            value = 0;
            hasDigit = false;
        } else if (c == '&' || c == ' ') {
            endItem(false);
        } else if (c == ',' || c == 0) {
            endItem(true);
            if (c)
                ++cursor;
            return true;
        } else {
            ++cursor; // the item being read is dropped
            return false;
        }
        ++cursor;
    }
}

} // namespace

std::size_t CommandButton::parseAddressList(const char*& cursor)
{
    std::size_t count = 0;
    readList(cursor, false, count, [&](uint16_t code) {
        // When the array is full the code is dropped but reading goes on, so the cursor still
        // reaches the field behind the list.
        if (count == c_maxAddresses)
            return false;
        m_addresses[count++] = code;
        return true;
    });
    return count;
}

// Leaves zero-based states in m_states: "1&3," becomes 0 and 2. A foreign character before the
// first stored state gives 0, and deliverToAddressStates then sends nothing.
std::size_t CommandButton::parseStateList(const char*& cursor)
{
    std::size_t count = 0;
    const bool ended = readList(cursor, true, count, [&](uint16_t code) {
        if (count == c_maxStates)
            return false;
        m_states[count++] = code;
        return true;
    });
    if (!ended && count == 0)
        return 0;
    for (std::size_t i = 0; i < count; ++i) {
        // One 0 anywhere overrides the rest: "1&0&2" becomes the single entry c_allStates. This
        // has to come before the decrement below, which would wrap a 0 to 65535.
        if (m_states[i] == 0) {
            m_states[0] = c_allStates;
            return 1;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        --m_states[i];
    return count;
}

void CommandButton::deliverToAddresses(uint16_t port, std::size_t addresses)
{
    for (std::size_t a = 0; a < addresses; ++a)
        m_receiver.executeCommand(port, m_addresses[a], m_data);
}

void CommandButton::deliverToAddressStates(uint16_t port, std::size_t addresses, std::size_t states)
{
    // An address gets its whole run of states before the next address starts.
    for (std::size_t a = 0; a < addresses; ++a)
        for (std::size_t s = 0; s < states; ++s)
            m_receiver.executeStateCommand(port, m_addresses[a], m_states[s], m_data);
}

void CommandButton::deliverToAddressState(uint16_t port, std::size_t addresses, uint16_t state)
{
    for (std::size_t a = 0; a < addresses; ++a)
        m_receiver.executeStateCommand(port, m_addresses[a], state, m_data);
}
