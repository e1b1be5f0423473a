// Strings, commands and custom events between the panel and the master, per
// port. Sends go from panel code to the routers of the port; strings and
// commands arriving for a port go to that port's one string handler and one
// command handler (the command parser handles the commands of every port of
// the project; no string handler is registered in this program).
//
// The receive gate: once a port has a handler record, strings from the panel
// to it are not sent until the master sends a command beginning with "RXON"
// on that port: what the panel sent before is gone, so the master's first
// string after it is the startup string. Every "RXON" also calls the
// startup-string hook (the panel sends its startup string).
//
// Locks, in order: the dispatcher mutex (held while routers are called), the
// string/command lock (the port records). Received strings and commands are
// handed to their handler with no lock held.
#pragma once

#include "event/Dispatcher.h"
#include "event/SortedTable.h"
#include "event/StringPortRecord.h"
#include "kv/KvLockPtr.h"

#include <atomic>
#include <cstdint>

class nStringVariant;

class StringCommandDispatcher : public Dispatcher {
public:
    static constexpr const char* c_receiveOn = "RXON";

    // Called on every "RXON", on the thread that received it, with no lock held.
    using StartupStringHook = void (*)();

    static StringCommandDispatcher* getInstance();
    static StringCommandDispatcher* m_StringCommandDispatcherInstance;

    // The program has one, from getInstance; tests make their own.
    StringCommandDispatcher();
    ~StringCommandDispatcher() override;

    // Creates the port's record when missing and makes the handler its string
    // handler and/or its command handler.
    int registerHandler(VORPNotification* handler, uint16_t port, bool forStrings, bool forCommands);
    void setStartupStringHook(StartupStringHook hook) { m_startupHook.store(hook); }

    // A string from the panel: not sent while the port's gate is shut (0), else
    // to every router of the port (0, or -1 when a router failed). A null
    // text is not sent (-1).
    int sendString(uint16_t port, const nStringVariant* text);
    // To every router of the port; 0, or -1 when a router answered -1.
    int sendCommand(uint16_t port, const nStringVariant* text);
    // To every router of the target port: the proxy port for port 0 when one
    // is set, else the port itself; the target is the port value passed on.
    int sendCustomEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t flag, int32_t value1,
        int32_t value2, int32_t value3, const nStringVariant* text);

    // A string from the master, to the port's string handler; dropped when
    // there is none.
    int receiveString(uint16_t port, const nStringVariant* text);
    // A command from the master: "RXON" (8-bit text, as prefix) opens the
    // port's gate and is not handed on; anything else goes to the port's
    // command handler.
    int receiveCommand(uint16_t port, const nStringVariant* text);

    // The port's record, created and inserted in order when missing; null
    // when memory runs out.
    StringPortRecord* addPort(uint16_t port);
    StringPortRecord* portPtrGet(uint16_t port);
    uint32_t portInsertLocation(uint16_t port);

private:
    static constexpr LockSite c_lockSite { "src/event/StringCommandDispatcher", 201,
        "void StringCommandDispatcher::takeSemaphore()" };

    static bool isReceiveOn(const nStringVariant* text);
    void openGate(uint16_t port);
    VORPNotification* handlerOf(uint16_t port, bool forStrings);

    KvMutexPtr m_lock;
    SortedTable<StringPortRecord> m_records;
    std::atomic<StartupStringHook> m_startupHook { nullptr };
};
