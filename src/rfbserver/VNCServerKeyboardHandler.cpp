#include "rfbserver/VNCServerKeyboardHandler.h"

#include "base/Logger.h"
#include "event/KeyboardEvent.h"
#include "rfbserver/SrfbProtoHost.h"

namespace {

struct KeySymbol {
    uint32_t symbol;
    int code;
};
constexpr KeySymbol c_KeySymbols[] = {
    { 0xFF08, 14 },
    { 0xFF09, 15 },
    { 0xFF0D, 28 },
    { 0xFF1B, 1 },
    { 0xFF50, 102 },
    { 0xFF51, 105 },
    { 0xFF52, 103 },
    { 0xFF53, 106 },
    { 0xFF54, 108 },
    { 0xFF55, 104 },
    { 0xFF56, 109 },
    { 0xFF57, 107 },
    { 0xFF63, 110 },
    { 0xFFC8, 87 },
    { 0xFFC9, 88 },
    { 0xFFE1, 42 },
    { 0xFFE2, 54 },
    { 0xFFE3, 29 },
    { 0xFFE4, 97 },
    { 0xFFE5, 58 },
    { 0xFFE9, 56 },
    { 0xFFEA, 100 },
    { 0xFFFF, 111 },
};

} // namespace

int VNCServerKeyboardHandler::keyCodeOfSymbol(uint32_t keySymbol)
{
    if (keySymbol >= 0xFFBE && keySymbol <= 0xFFC7)
        return 59 + static_cast<int>(keySymbol - 0xFFBE);
    for (const KeySymbol& k : c_KeySymbols)
        if (k.symbol == keySymbol)
            return k.code;
    return 0;
}

int VNCServerKeyboardHandler::processKey(uint32_t keySymbol, bool down)
{
    int code = keyCodeOfSymbol(keySymbol);
    if (code == 0 && keySymbol >= 0x20 && keySymbol <= 0x7E)
        code = getKeycode(static_cast<int>(keySymbol));
    if (code == 0) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn,
            "VNCServerKeyboardHandler::processKey: unknown key symbol 0x%04X", keySymbol);
        return 0;
    }
    return processKeycode(code, down, true);
}

void VNCServerKeyboardHandler::postEvent(Event* event)
{
    if (isDisabled() || m_host == nullptr) {
        delete event;
        return;
    }
    m_host->postKeyEvent(static_cast<KeyboardEvent*>(event));
}
