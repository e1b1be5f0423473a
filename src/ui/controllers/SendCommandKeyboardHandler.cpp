#include "ui/controllers/SendCommandKeyboardHandler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int c_leftCtrl = 29;
constexpr int c_leftAlt = 56;
constexpr int c_leftShift = 42;

// The modifier a control byte presses (128 to 130) or releases (192 to 194).
int modifierOf(uint8_t byte)
{
    switch (byte & 0x3F) {
    case 0:
        return c_leftCtrl;
    case 1:
        return c_leftAlt;
    case 2:
        return c_leftShift;
    default:
        return 0;
    }
}

} // namespace

SendCommandKeyboardHandler::SendCommandKeyboardHandler(int bufferSize)
    : KeyboardHandler(bufferSize)
    , m_bufferSize(bufferSize > 0 ? static_cast<uint32_t>(bufferSize) : 0)
{
}

void SendCommandKeyboardHandler::setKeyString(std::string_view keys)
{
    uint8_t* out = buffer();
    if (out == nullptr)
        return;
    // Never read past the given text: a short string leaves zeros behind it.
    size_t count = std::min<size_t>(keys.size(), m_bufferSize);
    std::memcpy(out, keys.data(), count);
    std::memset(out + count, 0, m_bufferSize - count);
}

bool SendCommandKeyboardHandler::processData()
{
    const uint8_t* keys = buffer();
    if (keys == nullptr)
        return false;
    for (uint32_t i = 0; i < m_bufferSize && keys[i] != 0; ++i) {
        const uint8_t byte = keys[i];
        if ((byte >= 128 && byte <= 130) || (byte >= 192 && byte <= 194)) {
            processKeycode(modifierOf(byte), byte < 192, false);
            continue;
        }
        int key = getKeycode(byte);
        processKeycode(key, true, false);
        processKeycode(key, false, false);
    }
    return true;
}

int SendCommandKeyboardHandler::getKeycode(int byte)
{
    if (byte >= 0 && byte <= 255) {
        int32_t key = m_keyCodeMap.toLinuxKey(static_cast<uint8_t>(byte));
        if (key != KeyCodeMap::c_noLinuxKey)
            return key;
    }
    return KeyboardHandler::getKeycode(byte);
}
