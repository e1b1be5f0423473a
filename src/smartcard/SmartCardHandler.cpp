#include "smartcard/SmartCardHandler.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/SmartCardEvent.h"
#include "kv/kvTask.h"

#include <PCSC/pcsclite.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The PIV card application and the Card Holder Unique Identifier's tag.
constexpr BYTE c_pivAid[] = { 0xA0, 0x00, 0x00, 0x03, 0x08, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00 };
constexpr BYTE c_chuidTag[] = { 0x5F, 0xC1, 0x02 };

constexpr const char* c_stateNames[]
    = { "cStateInit", "cStateWaitForReader", "cStateReaderFound", "cStateWairForCardInsert", "cStateCardFound",
          "cStateWaitForCardRemove", "cStateCardRemoved", "cStateReaderRemoved" };

// The daemon went away or restarted: the context is of no further use. A
// wait under way when the daemon ends comes back with the transport error.
bool contextLost(LONG result)
{
    return result == SCARD_E_NO_SERVICE || result == SCARD_E_SERVICE_STOPPED || result == SCARD_E_INVALID_HANDLE
        || result == SCARD_F_COMM_ERROR;
}

} // namespace

SmartCardHandler::SmartCardHandler()
    : m_endSem(makeKvSem(0))
    , m_contextMutex(makeKvMutex())
{
    Logger::Instance()->Print("SmartCardHandler CTOR entry..\n");
    start(c_threadName, c_priority, c_stackSize);
    Logger::Instance()->Print("SmartCardHandler CTOR exit.\n");
}

SmartCardHandler::~SmartCardHandler()
{
    Logger::Instance()->Print("SmartCardHandler DTOR entry..\n");
    kill();
    Logger::Instance()->Print("SmartCardHandler DTOR exit.\n");
}

void SmartCardHandler::kill()
{
    Logger::Instance()->Print("SmartCardHandler::kill -- entry..\n");
    if (m_run.exchange(0) != 0) {
        // A status wait has no limit of its own: cancelled, it ends now.
        {
            KvMutexLocker lock(m_contextMutex.get());
            if (m_haveContext)
                SCardCancel(m_context);
        }
        if (isRunning() || tid() != KV_NO_THREAD)
            kvSemTake(m_endSem.get(), -1);
        stop();
    }
    Logger::Instance()->Print("SmartCardHandler::kill -- exit.\n");
}

GfString SmartCardHandler::hexText(const BYTE* response, DWORD length)
{
    GfString text;
    if (length <= 2)
        return text;
    char digits[3];
    for (DWORD i = 0; i + 2 < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", response[i]);
        text += digits;
    }
    return text;
}

GfString SmartCardHandler::shortName(const char* reader)
{
    GfString name = reader ? reader : "";
    const std::size_t bracket = name.find('[');
    if (bracket != GfString::npos) {
        name.resize(bracket);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
    }
    return name;
}

void SmartCardHandler::post(uint32_t code, const char* text)
{
    App::getInstance()->postEvent(new SmartCardEvent(Event::SmartCard, code, text));
}

void SmartCardHandler::enter(State state)
{
    m_state = state;
    Logger::Instance()->Print("SmartCardHandler State Machine: <<<< %s >>>>\n", c_stateNames[state]);
}

LONG SmartCardHandler::waitForChange(SCARDCONTEXT context, SCARD_READERSTATE& status)
{
    // In slices, so that a kill between two waits is seen too.
    for (;;) {
        const LONG result = SCardGetStatusChange(context, c_waitSliceMs, &status, 1);
        if (result != SCARD_E_TIMEOUT)
            return result;
        if (!m_run.load())
            return SCARD_E_CANCELLED;
    }
}

LONG SmartCardHandler::waitForReader(SCARDCONTEXT context, SCARD_READERSTATE& status)
{
    // A reader that comes between the listing and the first wait raises no
    // notification: the list is asked again after every slice.
    for (;;) {
        LONG result = SCardGetStatusChange(context, c_waitSliceMs, &status, 1);
        if (result != SCARD_E_TIMEOUT)
            return result;
        if (!m_run.load())
            return SCARD_E_CANCELLED;
        DWORD size = 0;
        result = SCardListReaders(context, nullptr, nullptr, &size);
        if (result != SCARD_E_NO_READERS_AVAILABLE)
            return result;
    }
}

void SmartCardHandler::pause(long ms)
{
    for (long left = ms; left > 0 && m_run.load(); left -= 50)
        kvTaskDelay(std::min(left, 50L));
}

LONG SmartCardHandler::transmit(SCARDHANDLE card, DWORD protocol, const BYTE* command, DWORD commandLength,
    BYTE* response, DWORD capacity, DWORD* responseLength)
{
    const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0
        : protocol == SCARD_PROTOCOL_T1                         ? SCARD_PCI_T1
                                                                : SCARD_PCI_RAW;
    DWORD length = capacity;
    LONG result = SCardTransmit(card, pci, command, commandLength, nullptr, response, &length);
    if (result != SCARD_S_SUCCESS) {
        *responseLength = 0;
        return result;
    }
    // Under T=0, 61 xx says that xx more bytes wait: each GET RESPONSE's data
    // take the place of the status word, as long as the buffer holds them.
    while (protocol == SCARD_PROTOCOL_T0 && length >= 2 && response[length - 2] == 0x61) {
        const BYTE more = response[length - 1];
        const DWORD room = capacity - (length - 2);
        if (room < 2u + (more == 0 ? 256u : more)) {
            Logger::Instance()->Print(
                "SmartCardHandler - response longer than %u bytes; cut\n", static_cast<unsigned>(capacity));
            break;
        }
        const BYTE getResponseCommand[] = { 0x00, 0xC0, 0x00, 0x00, more };
        DWORD got = room;
        result = SCardTransmit(
            card, pci, getResponseCommand, sizeof getResponseCommand, nullptr, response + length - 2, &got);
        if (result != SCARD_S_SUCCESS)
            break;
        length = length - 2 + got;
    }
    *responseLength = length;
    return result;
}

LONG SmartCardHandler::selectApp(
    SCARDHANDLE card, DWORD protocol, const BYTE* aid, DWORD length, BYTE* response, DWORD* responseLength)
{
    BYTE command[5 + 255] = { 0x00, 0xA4, 0x04, 0x00, static_cast<BYTE>(length) };
    length = std::min<DWORD>(length, 255);
    std::memcpy(command + 5, aid, length);
    return transmit(card, protocol, command, 5 + length, response, c_selectBuffer, responseLength);
}

LONG SmartCardHandler::getData(
    SCARDHANDLE card, DWORD protocol, const BYTE* tag, DWORD tagLength, BYTE* response, DWORD* responseLength)
{
    tagLength = std::min<DWORD>(tagLength, 3);
    BYTE command[7 + 3] = { 0x00, 0xCB, 0x3F, 0xFF, 0x05, 0x5C, static_cast<BYTE>(tagLength) };
    std::memcpy(command + 7, tag, tagLength);
    return transmit(card, protocol, command, 7 + tagLength, response, c_dataBuffer, responseLength);
}

LONG SmartCardHandler::getResponse(SCARDHANDLE card, DWORD protocol, BYTE length, BYTE* response, DWORD* responseLength)
{
    const BYTE command[] = { 0x00, 0xC0, 0x00, 0x00, length };
    const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    DWORD got = c_dataBuffer;
    const LONG result = SCardTransmit(card, pci, command, sizeof command, nullptr, response, &got);
    *responseLength = result == SCARD_S_SUCCESS ? got : 0;
    return result;
}

void SmartCardHandler::run()
{
    Logger* log = Logger::Instance();
    SCARDCONTEXT context = 0;
    LPSTR readers = nullptr;
    GfString reader;
    GfString text;
    SCARD_READERSTATE status {};
    SCARDHANDLE card = 0;
    bool connected = false;
    BYTE selection[c_selectBuffer];
    BYTE data[c_dataBuffer];
    const auto loseContext = [&] {
        KvMutexLocker lock(m_contextMutex.get());
        m_haveContext = false;
        if (readers) {
            SCardFreeMemory(context, readers);
            readers = nullptr;
        }
        SCardReleaseContext(context);
        connected = false;
    };
    // What the page was told is there; a daemon that goes takes its readers
    // (and the card in one) with it, so both are reported gone.
    bool readerShown = false;
    bool cardShown = false;
    const auto daemonGone = [&] {
        log->Print("SmartCardHandler State Machine: the PC/SC service went away with its readers.\n");
        if (cardShown)
            post(SmartCardEvent::CardRemoved, "");
        if (readerShown)
            post(SmartCardEvent::ReaderRemoved, "");
        cardShown = false;
        readerShown = false;
        loseContext();
        m_state = cStateInit;
    };
    while (m_run.load()) {
        const State state = getState();
        enter(state);
        LONG result = SCARD_S_SUCCESS;
        switch (state) {
        case cStateInit:
            result = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
            if (result != SCARD_S_SUCCESS) {
                log->Print("SmartCardHandler State Machine: SCardEstablishContext failed. Error: %s\n",
                    pcsc_stringify_error(result));
                pause(2000);
                break;
            }
            {
                KvMutexLocker lock(m_contextMutex.get());
                m_context = context;
                m_haveContext = true;
            }
            // A kill that came before the context existed had nothing to cancel.
            if (m_run.load())
                m_state = cStateWaitForReader;
            break;
        case cStateWaitForReader: {
            DWORD size = 0;
            result = SCardListReaders(context, nullptr, nullptr, &size);
            if (result == SCARD_E_NO_READERS_AVAILABLE) {
                log->Print("SmartCardHandler State Machine: No reader detected, waiting until one is plugged in...\n");
                status = {};
                status.szReader = c_pnpReader;
                status.dwCurrentState = SCARD_STATE_EMPTY;
                result = waitForReader(context, status);
                if (result != SCARD_S_SUCCESS) {
                    log->Print("SmartCardHandler State Machine: Error waiting for reader status change. Error: %s\n",
                        pcsc_stringify_error(result));
                    pause(1000);
                }
            }
            if (contextLost(result)) {
                daemonGone();
                break;
            }
            if (result != SCARD_S_SUCCESS && result != SCARD_E_NO_READERS_AVAILABLE)
                break;
            log->Print("SmartCardHandler State Machine: Get list of readers\n");
            if (readers) {
                SCardFreeMemory(context, readers);
                readers = nullptr;
            }
            DWORD length = SCARD_AUTOALLOCATE;
            result = SCardListReaders(context, nullptr, reinterpret_cast<LPSTR>(&readers), &length);
            if (result != SCARD_S_SUCCESS || !readers) {
                log->Print("SmartCardHandler State Machine: Error getting reader list. Error: %s\n",
                    pcsc_stringify_error(result));
                readers = nullptr;
                // Not at once: a daemon that keeps failing would make this spin.
                pause(1000);
                break;
            }
            reader = readers;
            text = shortName(readers);
            log->Print("SmartCardHandler State Machine: Reader Name= %s,\n", text.c_str());
            m_state = cStateReaderFound;
            break;
        }
        case cStateReaderFound:
            post(SmartCardEvent::ReaderFound, text.c_str());
            readerShown = true;
            m_state = cStateWairForCardInsert;
            break;
        case cStateWairForCardInsert: {
            status = {};
            status.szReader = reader.c_str();
            status.dwCurrentState = SCARD_STATE_EMPTY;
            result = waitForChange(context, status);
            if (result != SCARD_S_SUCCESS) {
                log->Print("SmartCardHandler State Machine: Error Waiting for Card. Error:  %s\n",
                    pcsc_stringify_error(result));
                if (contextLost(result)) {
                    daemonGone();
                } else {
                    pause(1000);
                }
                break;
            }
            if (status.dwEventState & SCARD_STATE_UNKNOWN) {
                log->Print("SmartCardHandler State Machine: Reader disconnected while waiting for card insert.\n");
                m_state = cStateReaderRemoved;
                break;
            }
            DWORD protocol = 0;
            result = SCardConnect(
                context, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol);
            if (result != SCARD_S_SUCCESS) {
                log->Print("SmartCardHandler State Machine: Error Connecting to reader. Error: %s\n",
                    pcsc_stringify_error(result));
                pause(1000);
                break;
            }
            connected = true;
            DWORD length = 0;
            text.clear();
            if (protocol != SCARD_PROTOCOL_T0 && protocol != SCARD_PROTOCOL_T1 && protocol != SCARD_PROTOCOL_RAW) {
                // No control information to send with: the card is reported
                // without data rather than sent commands it cannot take.
                log->Print("SmartCardHandler - Unknown protocol\n");
            } else {
                result = selectApp(card, protocol, c_pivAid, sizeof c_pivAid, selection, &length);
                if (result != SCARD_S_SUCCESS)
                    log->Print("SmartCardHandler - selectApp() Failed. Error: %s\n", pcsc_stringify_error(result));
                std::memset(selection, 0, sizeof selection);
                std::memset(data, 0, sizeof data);
                length = 0;
                result = getData(card, protocol, c_chuidTag, sizeof c_chuidTag, data, &length);
                if (result != SCARD_S_SUCCESS)
                    log->Print("SmartCardHandler - getData() Failed. Error: %s\n", pcsc_stringify_error(result));
                text = hexText(data, length);
            }
            // Nothing more is asked of the card: the handle goes now, so a
            // card put in again is connected afresh.
            SCardDisconnect(card, SCARD_LEAVE_CARD);
            connected = false;
            m_state = cStateCardFound;
            break;
        }
        case cStateCardFound:
            post(SmartCardEvent::CardFound, text.c_str());
            cardShown = true;
            // Waits for a change from the state the reader is in now.
            status.dwCurrentState = SCARD_STATE_PRESENT;
            m_state = cStateWaitForCardRemove;
            break;
        case cStateWaitForCardRemove:
            status.szReader = reader.c_str();
            result = waitForChange(context, status);
            if (result != SCARD_S_SUCCESS) {
                if (contextLost(result)) {
                    daemonGone();
                } else {
                    pause(1000);
                }
                break;
            }
            if (status.dwEventState & SCARD_STATE_UNKNOWN) {
                log->Print("SmartCardHandler: A reader has been connected/disconnected while waiting for card "
                           "removal.\n");
                post(SmartCardEvent::CardRemoved, "");
                cardShown = false;
                m_state = cStateReaderRemoved;
            } else if (status.dwEventState & SCARD_STATE_EMPTY) {
                log->Print("SmartCardHandler: Card has been removed.\n");
                m_state = cStateCardRemoved;
            } else {
                // The card is still there (its use by others changed): wait on.
                status.dwCurrentState = status.dwEventState & ~SCARD_STATE_CHANGED;
            }
            break;
        case cStateCardRemoved:
            post(SmartCardEvent::CardRemoved, "");
            cardShown = false;
            m_state = cStateWairForCardInsert;
            break;
        case cStateReaderRemoved:
            if (connected) {
                result = SCardDisconnect(card, SCARD_RESET_CARD);
                if (result != SCARD_S_SUCCESS)
                    log->Print("SmartCardHandler Failed SCardDisconnect in cStateReaderRemoved. Error: %s\n",
                        pcsc_stringify_error(result));
                connected = false;
            }
            post(SmartCardEvent::ReaderRemoved, "");
            readerShown = false;
            m_state = cStateWaitForReader;
            break;
        }
    }
    log->Print("SmartCardHandle::run loop finished.\n");
    if (connected)
        SCardDisconnect(card, SCARD_UNPOWER_CARD);
    {
        KvMutexLocker lock(m_contextMutex.get());
        if (m_haveContext) {
            if (readers)
                SCardFreeMemory(context, readers);
            SCardReleaseContext(context);
            m_haveContext = false;
        }
    }
    kvSemGive(m_endSem.get());
}
