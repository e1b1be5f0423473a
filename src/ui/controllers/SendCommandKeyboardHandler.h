// Plays a key string from the master ("^VKS") as key presses and releases,
// through the same key-event machinery as a real keyboard. Bytes 128 to 130
// press and 192 to 194 release left Ctrl, Alt and Shift; a zero byte ends the
// string; any other byte is a panel key code (Backspace, Enter, the function
// keys...) or else an ASCII character, pressed and released. Shifted
// characters are typed by wrapping them in 130 ... 194.
//
// Reads no device. Runs on the command parser's thread; the modifier state
// stays with the handler between strings.
#pragma once

#include "command/KeyCodeMap.h"
#include "input/KeyboardHandler.h"

#include <cstdint>
#include <string_view>

class SendCommandKeyboardHandler : public KeyboardHandler {
public:
    static constexpr int c_panelBufferSize = 1000;

    explicit SendCommandKeyboardHandler(int bufferSize = c_panelBufferSize);
    ~SendCommandKeyboardHandler() override = default;

    // The string to play: at most the buffer size's worth of bytes; the
    // rest of the buffer is cleared.
    void setKeyString(std::string_view keys);
    bool readData() override { return true; }
    // Plays the buffer up to its first zero byte or its end; false only
    // without a buffer.
    bool processData() override;
    // A panel key code's key, or else the key of the byte as a character; 0
    // when there is none.
    int getKeycode(int byte) override;

private:
    uint32_t m_bufferSize;
    KeyCodeMap m_keyCodeMap;
};
