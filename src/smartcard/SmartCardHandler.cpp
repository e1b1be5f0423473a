#include "smartcard/SmartCardHandler.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/SmartCardEvent.h"
#include "kv/kvTask.h"
#include "smartcard/PcscLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The library's protocol control information: used only once the reader
// thread has its context.
const PcscLibrary& pcsc()
{
    return *PcscLibrary::get();
}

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
    const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? pcsc().t0
        : protocol == SCARD_PROTOCOL_T1                         ? pcsc().t1
                                                                : pcsc().raw;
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
    const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? pcsc().t0 : pcsc().t1;
    DWORD got = c_dataBuffer;
    const LONG result = SCardTransmit(card, pci, command, sizeof command, nullptr, response, &got);
    *responseLength = result == SCARD_S_SUCCESS ? got : 0;
    return result;
}

// What the state machine keeps from one step to the next.
struct SmartCardHandler::Loop {
    SCARDCONTEXT context = 0;
    LPSTR readers = nullptr;
    GfString reader;
    GfString text;
    SCARD_READERSTATE status {};
    SCARDHANDLE card = 0;
    bool connected = false;
    // What the page was told is there; a daemon that goes takes its readers
    // (and the card in one) with it, so both are reported gone.
    bool readerShown = false;
    bool cardShown = false;
    BYTE selection[c_selectBuffer];
    BYTE data[c_dataBuffer];
};

void SmartCardHandler::run()
{
    Loop loop;
    while (m_run.load()) {
        const State state = getState();
        enter(state);
        switch (state) {
        case cStateInit:
            establishContext(loop);
            break;
        case cStateWaitForReader:
            findReader(loop);
            break;
        case cStateReaderFound:
            post(SmartCardEvent::ReaderFound, loop.text.c_str());
            loop.readerShown = true;
            m_state = cStateWairForCardInsert;
            break;
        case cStateWairForCardInsert:
            readInsertedCard(loop);
            break;
        case cStateCardFound:
            post(SmartCardEvent::CardFound, loop.text.c_str());
            loop.cardShown = true;
            // Waits for a change from the state the reader is in now.
            loop.status.dwCurrentState = SCARD_STATE_PRESENT;
            m_state = cStateWaitForCardRemove;
            break;
        case cStateWaitForCardRemove:
            watchCard(loop);
            break;
        case cStateCardRemoved:
            post(SmartCardEvent::CardRemoved, "");
            loop.cardShown = false;
            m_state = cStateWairForCardInsert;
            break;
        case cStateReaderRemoved:
            dropReader(loop);
            break;
        }
    }
    Logger::Instance()->Print("SmartCardHandle::run loop finished.\n");
    if (loop.connected)
        SCardDisconnect(loop.card, SCARD_UNPOWER_CARD);
    {
        KvMutexLocker lock(m_contextMutex.get());
        if (m_haveContext) {
            if (loop.readers)
                SCardFreeMemory(loop.context, loop.readers);
            SCardReleaseContext(loop.context);
            m_haveContext = false;
        }
    }
    kvSemGive(m_endSem.get());
}

void SmartCardHandler::establishContext(Loop& loop)
{
    // Without the library (logged once) the thread waits as for a daemon
    // that is not there yet.
    if (PcscLibrary::get() == nullptr) {
        pause(2000);
        return;
    }
    const LONG result = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &loop.context);
    if (result != SCARD_S_SUCCESS) {
        Logger::Instance()->Print(
            "SmartCardHandler State Machine: SCardEstablishContext failed. Error: %s\n", pcsc_stringify_error(result));
        pause(2000);
        return;
    }
    {
        KvMutexLocker lock(m_contextMutex.get());
        m_context = loop.context;
        m_haveContext = true;
    }
    // A kill that came before the context existed had nothing to cancel.
    if (m_run.load())
        m_state = cStateWaitForReader;
}

void SmartCardHandler::findReader(Loop& loop)
{
    Logger* log = Logger::Instance();
    DWORD size = 0;
    LONG result = SCardListReaders(loop.context, nullptr, nullptr, &size);
    if (result == SCARD_E_NO_READERS_AVAILABLE) {
        log->Print("SmartCardHandler State Machine: No reader detected, waiting until one is plugged in...\n");
        loop.status = {};
        loop.status.szReader = c_pnpReader;
        loop.status.dwCurrentState = SCARD_STATE_EMPTY;
        result = waitForReader(loop.context, loop.status);
        if (result != SCARD_S_SUCCESS) {
            log->Print("SmartCardHandler State Machine: Error waiting for reader status change. Error: %s\n",
                pcsc_stringify_error(result));
            pause(1000);
        }
    }
    if (contextLost(result)) {
        daemonGone(loop);
        return;
    }
    if (result != SCARD_S_SUCCESS && result != SCARD_E_NO_READERS_AVAILABLE)
        return;
    log->Print("SmartCardHandler State Machine: Get list of readers\n");
    if (loop.readers) {
        SCardFreeMemory(loop.context, loop.readers);
        loop.readers = nullptr;
    }
    DWORD length = SCARD_AUTOALLOCATE;
    result = SCardListReaders(loop.context, nullptr, reinterpret_cast<LPSTR>(&loop.readers), &length);
    if (result != SCARD_S_SUCCESS || !loop.readers) {
        log->Print(
            "SmartCardHandler State Machine: Error getting reader list. Error: %s\n", pcsc_stringify_error(result));
        loop.readers = nullptr;
        // Not at once: a daemon that keeps failing would make this spin.
        pause(1000);
        return;
    }
    loop.reader = loop.readers;
    loop.text = shortName(loop.readers);
    log->Print("SmartCardHandler State Machine: Reader Name= %s,\n", loop.text.c_str());
    m_state = cStateReaderFound;
}

void SmartCardHandler::readInsertedCard(Loop& loop)
{
    Logger* log = Logger::Instance();
    loop.status = {};
    loop.status.szReader = loop.reader.c_str();
    loop.status.dwCurrentState = SCARD_STATE_EMPTY;
    LONG result = waitForChange(loop.context, loop.status);
    if (result != SCARD_S_SUCCESS) {
        log->Print(
            "SmartCardHandler State Machine: Error Waiting for Card. Error:  %s\n", pcsc_stringify_error(result));
        waitFailed(loop, result);
        return;
    }
    if (loop.status.dwEventState & SCARD_STATE_UNKNOWN) {
        log->Print("SmartCardHandler State Machine: Reader disconnected while waiting for card insert.\n");
        m_state = cStateReaderRemoved;
        return;
    }
    DWORD protocol = 0;
    result = SCardConnect(loop.context, loop.reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
        &loop.card, &protocol);
    if (result != SCARD_S_SUCCESS) {
        log->Print(
            "SmartCardHandler State Machine: Error Connecting to reader. Error: %s\n", pcsc_stringify_error(result));
        pause(1000);
        return;
    }
    loop.connected = true;
    loop.text.clear();
    if (protocol != SCARD_PROTOCOL_T0 && protocol != SCARD_PROTOCOL_T1 && protocol != SCARD_PROTOCOL_RAW) {
        // No control information to send with: the card is reported
        // without data rather than sent commands it cannot take.
        log->Print("SmartCardHandler - Unknown protocol\n");
    } else {
        loop.text = readCardHolderId(loop, protocol);
    }
    // Nothing more is asked of the card: the handle goes now, so a
    // card put in again is connected afresh.
    SCardDisconnect(loop.card, SCARD_LEAVE_CARD);
    loop.connected = false;
    m_state = cStateCardFound;
}

GfString SmartCardHandler::readCardHolderId(Loop& loop, DWORD protocol)
{
    Logger* log = Logger::Instance();
    DWORD length = 0;
    LONG result = selectApp(loop.card, protocol, c_pivAid, sizeof c_pivAid, loop.selection, &length);
    if (result != SCARD_S_SUCCESS)
        log->Print("SmartCardHandler - selectApp() Failed. Error: %s\n", pcsc_stringify_error(result));
    std::memset(loop.selection, 0, sizeof loop.selection);
    std::memset(loop.data, 0, sizeof loop.data);
    length = 0;
    result = getData(loop.card, protocol, c_chuidTag, sizeof c_chuidTag, loop.data, &length);
    if (result != SCARD_S_SUCCESS)
        log->Print("SmartCardHandler - getData() Failed. Error: %s\n", pcsc_stringify_error(result));
    return hexText(loop.data, length);
}

void SmartCardHandler::watchCard(Loop& loop)
{
    Logger* log = Logger::Instance();
    loop.status.szReader = loop.reader.c_str();
    const LONG result = waitForChange(loop.context, loop.status);
    if (result != SCARD_S_SUCCESS) {
        waitFailed(loop, result);
        return;
    }
    const State next = afterCardPresent(loop.status.dwEventState);
    if (next == cStateReaderRemoved) {
        log->Print("SmartCardHandler: A reader has been connected/disconnected while waiting for card "
                   "removal.\n");
        post(SmartCardEvent::CardRemoved, "");
        loop.cardShown = false;
    } else if (next == cStateCardRemoved) {
        log->Print("SmartCardHandler: Card has been removed.\n");
    }
    m_state = next;
}

SmartCardHandler::State SmartCardHandler::afterCardPresent(DWORD eventState)
{
    if (eventState & SCARD_STATE_UNKNOWN)
        return cStateReaderRemoved;
    if (eventState & SCARD_STATE_EMPTY)
        return cStateCardRemoved;
    // Still a card, but the reader's state moved on: the card is read and
    // reported again, as it may be another one.
    return cStateWairForCardInsert;
}

void SmartCardHandler::dropReader(Loop& loop)
{
    if (loop.connected) {
        const LONG result = SCardDisconnect(loop.card, SCARD_RESET_CARD);
        if (result != SCARD_S_SUCCESS)
            Logger::Instance()->Print("SmartCardHandler Failed SCardDisconnect in cStateReaderRemoved. Error: %s\n",
                pcsc_stringify_error(result));
        loop.connected = false;
    }
    post(SmartCardEvent::ReaderRemoved, "");
    loop.readerShown = false;
    m_state = cStateWaitForReader;
}

void SmartCardHandler::waitFailed(Loop& loop, LONG result)
{
    if (contextLost(result))
        daemonGone(loop);
    else
        pause(1000);
}

void SmartCardHandler::daemonGone(Loop& loop)
{
    Logger::Instance()->Print("SmartCardHandler State Machine: the PC/SC service went away with its readers.\n");
    if (loop.cardShown)
        post(SmartCardEvent::CardRemoved, "");
    if (loop.readerShown)
        post(SmartCardEvent::ReaderRemoved, "");
    loop.cardShown = false;
    loop.readerShown = false;
    {
        KvMutexLocker lock(m_contextMutex.get());
        m_haveContext = false;
        if (loop.readers) {
            SCardFreeMemory(loop.context, loop.readers);
            loop.readers = nullptr;
        }
        SCardReleaseContext(loop.context);
        loop.connected = false;
    }
    m_state = cStateInit;
}
