#include "input/KeyboardHandler.h"

#include "base/Logger.h"
#include "event/KeyboardEvent.h"
#include "input/InputManager.h"
#include "input/KeyboardLayout.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {

struct Tables {
    std::array<uint8_t, 128> asciiOfKey {};
    std::array<int, 256> keyOfAscii {};
    void add(int key, uint8_t ascii)
    {
        asciiOfKey[static_cast<size_t>(key)] = ascii;
        keyOfAscii[ascii] = key;
        uint8_t shifted = KeyboardHandler::shiftedAscii(ascii);
        if (shifted != ascii)
            keyOfAscii[shifted] = key;
    }
};

// Built once, read by every handler of every thread afterwards.
const Tables& usTable()
{
    static const Tables tables = [] {
        Tables t;
        t.asciiOfKey.fill(0);
        const char* digits = "1234567890-=";
        for (int i = 0; i < 12; ++i)
            t.add(2 + i, static_cast<uint8_t>(digits[i]));
        t.add(15, 9);
        const char* rows[] = { "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./" };
        const int first[] = { 16, 30, 44 };
        for (int r = 0; r < 3; ++r)
            for (int i = 0; rows[r][i] != 0; ++i)
                t.add(first[r] + i, static_cast<uint8_t>(rows[r][i]));
        t.add(43, '\\');
        t.add(57, ' ');
        return t;
    }();
    return tables;
}

uint8_t modifierBit(int keyCode)
{
    switch (keyCode) {
    case 29:
        return KeyboardHandler::LeftCtrl;
    case 42:
        return KeyboardHandler::LeftShift;
    case 56:
        return KeyboardHandler::LeftAlt;
    case 97:
        return KeyboardHandler::RightCtrl;
    case 54:
        return KeyboardHandler::RightShift;
    case 100:
        return KeyboardHandler::RightAlt;
    default:
        return 0;
    }
}

// Keypad keys: (code, with Num Lock, without).
constexpr std::pair<int, std::pair<int, int>> c_keypad[] = {
    { 71, { 8, 102 } },
    { 72, { 9, 103 } },
    { 73, { 10, 104 } },
    { 75, { 5, 105 } },
    { 76, { 6, 76 } },
    { 77, { 7, 106 } },
    { 79, { 2, 107 } },
    { 80, { 3, 108 } },
    { 81, { 4, 109 } },
    { 82, { 11, 110 } },
    { 83, { 52, 111 } },
};

} // namespace

std::atomic<int> KeyboardHandler::m_sfd { -1 };

KeyboardHandler::KeyboardHandler(int bufferSize)
    : InputHandler(bufferSize)
{
    usTable();
    KeyboardLayout* layout = KeyboardLayout::getInstance();
    layout->set(LocalInfo::getInstance()->get(&LocalRecord::keyboard));
    layout->load();
}

KeyboardHandler::~KeyboardHandler()
{
    int fd = m_sfd.load();
    if (fd > 0 && fd != getDeviceFd() && m_sfd.compare_exchange_strong(fd, -1))
        ::close(fd);
    else if (fd == getDeviceFd())
        m_sfd.compare_exchange_strong(fd, -1);
}

bool KeyboardHandler::openDevice(const char* path)
{
    if (!InputHandler::openDevice(path))
        return false;
    Logger* log = Logger::Instance();
    if (::ioctl(getDeviceFd(), KDSKBMODE, K_MEDIUMRAW) == 0) {
        log->Log(LogCat::Input, LogLevel::Diag, "KeyboardHandler: open medium raw mode for %s", path);
        m_sfd.store(getDeviceFd());
        return true;
    }
    log->Log(LogCat::Input, LogLevel::Warn, "KeyboardHandler: failed to set medium raw mode for %s: %s", path,
        std::strerror(errno));
    // The system root's console: a host's own console is never switched.
    int console = ::open(kvSysPath("/dev/tty0").c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (console < 0)
        return false;
    if (::ioctl(console, KDSKBMODE, K_MEDIUMRAW) == 0) {
        log->Log(LogCat::Input, LogLevel::Diag, "KeyboardHandler: open medium raw mode for /dev/tty0");
        int old = m_sfd.exchange(console);
        if (old > 0 && old != console)
            ::close(old);
        return true;
    }
    log->Log(LogCat::Input, LogLevel::Warn, "KeyboardHandler: failed to set medium raw mode for /dev/tty0 %s",
        std::strerror(errno));
    ::close(console);
    // The panel falls back to its terminal's keymap; under a system root the
    // terminal is the host's, whose keymap is not the panel's: the built-in
    // table serves.
    if (!kvSysRootActive()) {
        int expected = -1;
        m_sfd.compare_exchange_strong(expected, m_fdTerminal);
    }
    return false;
}

int KeyboardHandler::consoleEntry(int fd, int keyCode, int table)
{
    kbentry entry {};
    entry.kb_table = static_cast<unsigned char>(table);
    entry.kb_index = static_cast<unsigned char>(keyCode);
    if (::ioctl(fd, KDGKBENT, &entry) != 0)
        return -1;
    return entry.kb_value;
}

uint8_t KeyboardHandler::shiftedAscii(uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 'a' + 'A');
    static constexpr std::pair<char, char> pairs[] = {
        { '\'', '"' },
        { ',', '<' },
        { '-', '_' },
        { '.', '>' },
        { '/', '?' },
        { '0', ')' },
        { '1', '!' },
        { '2', '@' },
        { '3', '#' },
        { '4', '$' },
        { '5', '%' },
        { '6', '^' },
        { '7', '&' },
        { '8', '*' },
        { '9', '(' },
        { ';', ':' },
        { '=', '+' },
        { '[', '{' },
        { '\\', '|' },
        { ']', '}' },
        { '`', '~' },
    };
    for (auto [plain, shifted] : pairs)
        if (c == static_cast<uint8_t>(plain))
            return static_cast<uint8_t>(shifted);
    return c;
}

int KeyboardHandler::tableFor(uint8_t plainAscii) const
{
    if (m_metaBits & c_shiftBits)
        return 1;
    if (m_metaBits & c_altBits)
        return 2;
    if (m_metaBits & CapsLock)
        return std::isalpha(plainAscii) ? 1 : 0;
    return 0;
}

int KeyboardHandler::processKeycode(int keyCode, bool press, bool alwaysClear)
{
    if (keyCode == 0)
        return 0;
    // The key itself stays out of the log.
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
        "KeyboardHandler: Processing keycode %s metaBitset[0x%02x] alwaysClear[%d]", press ? "press" : "release",
        m_metaBits, alwaysClear ? 1 : 0);
    if (uint8_t bit = modifierBit(keyCode)) {
        if (press)
            m_metaBits |= bit;
        else if (alwaysClear)
            m_metaBits &= static_cast<uint8_t>(~bit);
        else
            m_metaBits ^= bit;
    } else if (keyCode == 58 && press) {
        m_metaBits ^= CapsLock;
    }
    uint8_t ascii = getAsciiFromTable(keyCode, tableFor(getAsciiFromTable(keyCode, 0)));
    auto* event = new KeyboardEvent(press ? Event::KeyDown : Event::KeyUp, keyCode, ascii, m_metaBits);
    handleKeyEvent(*event);
    postEvent(event);
    return 1;
}

int KeyboardHandler::getKeycode(int ascii)
{
    if (ascii < 0 || ascii > 255)
        return 0;
    return getKeycodeFromTable(static_cast<uint8_t>(ascii), tableFor(static_cast<uint8_t>(ascii)));
}

int KeyboardHandler::getKeycodeFromTable(uint8_t ascii, int table) const
{
    const int fd = m_sfd.load();
    if (fd != -1) {
        for (int code = 0; code < 128; ++code) {
            int entry = consoleEntry(fd, code, table);
            if (entry >= 0 && (entry & 0xFF) == ascii)
                return code;
        }
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "KeyboardHandler::getKeycode: no keycode found");
        return 0;
    }
    return usTable().keyOfAscii[ascii];
}

uint8_t KeyboardHandler::getAsciiFromTable(int keyCode, int table) const
{
    const int fd = m_sfd.load();
    if (fd != -1 && keyCode >= 0 && keyCode < 256) {
        int entry = consoleEntry(fd, keyCode, table);
        if (entry >= 0) {
            int low = entry & 0xFF;
            return low >= 32 && low <= 127 ? static_cast<uint8_t>(low) : c_noAscii;
        }
    }
    uint8_t c = keyCode >= 0 && keyCode < 128 ? usTable().asciiOfKey[static_cast<size_t>(keyCode)] : 0;
    uint8_t out = c == 0 ? c_noAscii : (table == 1 ? shiftedAscii(c) : c);
    // Tab is in the table for key lookups; it has no printable value.
    if (out < 32 || out > 127)
        out = c_noAscii;
    return out;
}

void KeyboardHandler::handleKeyEvent(KeyboardEvent& event)
{
    int code = static_cast<int>(event.getKeyCode());
    bool down = event.getType() == Event::KeyDown;
    if (down) {
        if (code == 58)
            m_ledBits ^= 4;
        else if (code == 69)
            m_ledBits ^= 2;
        else if (code == 70)
            m_ledBits ^= 1;
    }
    for (auto [pad, pair] : c_keypad)
        if (code == pad) {
            code = (m_ledBits & 2) ? pair.first : pair.second;
            break;
        }
    if (code == 74) {
        code = 12;
    } else if (code == 98) {
        code = 53;
    } else if (code == 55 || code == 78) {
        code = code == 55 ? 9 : 13;
        event.setModifiers(RightShift);
    }
    setLeds(m_ledBits);
    event.setKeyCode(static_cast<uint32_t>(code));
    if (down) {
        m_pressedKeys.insert(code);
    } else if (m_pressedKeys.erase(code) == 0) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Error, "Could not find key press in set!");
    }
    if (m_pendingHotkey == -1) {
        uint8_t meta = event.getModifiers();
        if (down && (meta & c_ctrlBits) && (meta & c_altBits)) {
            if (code >= 2 && code <= 5)
                m_pendingHotkey = code - 1;
            else if (code == 11)
                m_pendingHotkey = 0;
        }
    } else if (m_pressedKeys.empty()) {
        int pending = std::exchange(m_pendingHotkey, -1);
        if (m_hotkeyAction) {
            m_hotkeyAction(pending);
        } else if (PHAL* phal = PHALKeeper::getInstance()->phal()) {
            if (InputManager* manager = InputManager::of(phal->getInputManager())) {
                manager->setMouseMode(pending == 0 ? 1 : 2, pending);
                manager->setKeyboardMode(pending == 0 ? 1 : 2, pending);
            }
        }
    }
}
