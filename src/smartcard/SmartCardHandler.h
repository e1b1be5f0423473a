// The thread "SmartCardHandler": a state machine over PC/SC that waits for a
// reader, reports it, waits for a card, reads its Card Holder Unique
// Identifier with the PIV commands (NIST SP 800-73) and reports it as
// upper-case hexadecimal, waits for the card to go and reports that, and
// starts over when the reader goes. Each report is a SmartCardEvent posted
// to the application's event queue.
//
// The waits for reader and card changes have no time limit of their own,
// but run in slices and are cancelled by kill, so that the thread always
// finishes; card data is bounded by the response buffer, also when a T=0
// card chains more and more (61xx) responses.
#pragma once

#include "base/GfString.h"
#include "kv/CKvThread.h"
#include "kv/KvLockPtr.h"

#include <PCSC/winscard.h>

#include <atomic>
#include <cstdint>

class SmartCardHandler : public CKvThread {
public:
    enum State : uint32_t {
        cStateInit = 0,
        cStateWaitForReader = 1,
        cStateReaderFound = 2,
        cStateWairForCardInsert = 3,
        cStateCardFound = 4,
        cStateWaitForCardRemove = 5,
        cStateCardRemoved = 6,
        cStateReaderRemoved = 7
    };
    static constexpr const char* c_threadName = "SmartCardHandler";
    static constexpr int c_priority = 100;
    static constexpr int c_stackSize = 64000;
    static constexpr DWORD c_selectBuffer = 500;
    static constexpr DWORD c_dataBuffer = 5000;
    static constexpr const char* c_pnpReader = "\\\\?PnP?\\Notification";
    static constexpr DWORD c_waitSliceMs = 500;

    SmartCardHandler();
    ~SmartCardHandler() override;

    // Ends the state machine and waits for the thread.
    void kill();
    State getState() const { return static_cast<State>(m_state.load()); }

    LONG selectApp(
        SCARDHANDLE card, DWORD protocol, const BYTE* aid, DWORD length, BYTE* response, DWORD* responseLength);
    LONG getData(
        SCARDHANDLE card, DWORD protocol, const BYTE* tag, DWORD tagLength, BYTE* response, DWORD* responseLength);
    LONG getResponse(SCARDHANDLE card, DWORD protocol, BYTE length, BYTE* response, DWORD* responseLength);

    // The data of a response without its status word, two upper-case digits
    // a byte; empty for two bytes or fewer.
    static GfString hexText(const BYTE* response, DWORD length);
    // A reader's name as shown: cut before " [" (the interface part).
    static GfString shortName(const char* reader);
    // The state that follows a wait from "card present" that came back with
    // this event state: the reader gone, the card gone, or a card to read.
    static State afterCardPresent(DWORD eventState);

protected:
    void run() override;

private:
    // One command; under T=0 the 61xx chain is followed within capacity.
    LONG transmit(SCARDHANDLE card, DWORD protocol, const BYTE* command, DWORD commandLength, BYTE* response,
        DWORD capacity, DWORD* responseLength);
    void post(uint32_t code, const char* text);
    void enter(State state);
    void pause(long ms);
    // A status change, however long it takes; cancelled by kill.
    LONG waitForChange(SCARDCONTEXT context, SCARD_READERSTATE& status);
    LONG waitForReader(SCARDCONTEXT context, SCARD_READERSTATE& status);

    // The steps of the state machine that wait or talk to the daemon, each
    // ending in the next state.
    struct Loop;
    void establishContext(Loop& loop);
    void findReader(Loop& loop);
    // Waits for a card, reads its identifier and lets it go.
    void readInsertedCard(Loop& loop);
    GfString readCardHolderId(Loop& loop, DWORD protocol);
    void watchCard(Loop& loop);
    void dropReader(Loop& loop);
    // A wait for a card that failed: a lost daemon starts over, anything
    // else is tried again after a second.
    void waitFailed(Loop& loop, LONG result);
    // Reports the reader and card gone and starts over with a new context.
    void daemonGone(Loop& loop);

    std::atomic<uint8_t> m_run { 1 };
    KvSemPtr m_endSem;
    std::atomic<uint32_t> m_state { cStateInit };
    // The context, for kill to cancel a wait; valid while m_haveContext.
    std::atomic<SCARDCONTEXT> m_context { 0 };
    std::atomic<bool> m_haveContext { false };
    // Guards the context between a cancel and its release.
    KvMutexPtr m_contextMutex;
};
