/*
 * Carries panel text out through callRouters and master text in to one handler per port, both
 * steered by the port's record in m_records. addPort makes a record on registration or when the
 * gate opens, and it stays until the destructor. Methods call one another with m_lock held, so
 * that lock has to be recursive.
 */
#include "event/StringCommandDispatcher.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "event/Router.h"
#include "event/VORPNotification.h"

#include <cstring>
#include <new>

StringCommandDispatcher* StringCommandDispatcher::m_StringCommandDispatcherInstance = nullptr;

StringCommandDispatcher* StringCommandDispatcher::getInstance()
{
    // The initialiser runs once even when several threads call; until then the public pointer is
    // null.
    static StringCommandDispatcher* const instance = m_StringCommandDispatcherInstance = new StringCommandDispatcher();
    return instance;
}

StringCommandDispatcher::StringCommandDispatcher()
    : m_lock(makeKvMutex())
    , m_records(8)
{
    // A failed first allocation is only logged, because the table tries again at the first
    // insertion.
    if (!m_records.ok())
        Logger::Instance()->Log(
            LogCat::Dispatcher, LogLevel::Fatal, "Out of memory in StringCommandDispatcher constructor");
}

StringCommandDispatcher::~StringCommandDispatcher()
{
    // The table does not own its records, so they are deleted here.
    for (uint32_t i = 0; i < m_records.size(); ++i)
        delete m_records.at(i);
}

StringPortRecord* StringCommandDispatcher::portPtrGet(uint16_t port)
{
    LockSiteLocker lock(m_lock.get(), c_lockSite);
    StringPortRecord* record = m_records.find(port);
    if (!record)
        Logger::Instance()->Log(
            LogCat::Dispatcher, LogLevel::Diag, "StringCommandDispatcher  portPtrGet Returning NULL for Port %d", port);
    return record;
}

uint32_t StringCommandDispatcher::portInsertLocation(uint16_t port)
{
    LockSiteLocker lock(m_lock.get(), c_lockSite);
    // With ports 1, 3 and 7 present, port 5 gets index 2. addPort asks only after finding the port
    // missing, so no equal key is passed over.
    uint32_t index = m_records.upperBound(port);
    Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Diag,
        "StringCommandDispatcher  portInsertLocation index=%d for port %d", index, port);
    return index;
}

StringPortRecord* StringCommandDispatcher::addPort(uint16_t port)
{
    LockSiteLocker lock(m_lock.get(), c_lockSite);
    if (StringPortRecord* record = portPtrGet(port))
        return record;
    StringPortRecord* record = new (std::nothrow) StringPortRecord(port);
    if (!record || !m_records.insertAt(portInsertLocation(port), record)) {
        // Insertion can fail after the allocation succeeded; when the allocation itself failed,
        // this deletes null, which does nothing.
        delete record;
        Logger::Instance()->Log(
            LogCat::Dispatcher, LogLevel::Fatal, "Out of memory in StringCommandDispatcher addPort");
        return nullptr;
    }
    return record;
}

int StringCommandDispatcher::registerHandler(
    VORPNotification* handler, uint16_t port, bool forStrings, bool forCommands)
{
    LockSiteLocker lock(m_lock.get(), c_lockSite);
    // A new record starts with its gate shut, so registering on a port that had none holds back
    // sendString there until the gate opens.
    StringPortRecord* record = addPort(port);
    if (!record)
        return 0;
    if (forStrings)
        record->stringHandler = handler;
    if (forCommands)
        record->commandHandler = handler;
    return 0;
}

int StringCommandDispatcher::sendString(uint16_t port, const nStringVariant* text)
{
    if (!text)
        return -1;
    {
        // Until the master says it takes strings on the port, what the panel
        // sends there is not for it: it would meet a master still starting
        // and come before the startup string.
        LockSiteLocker lock(m_lock.get(), c_lockSite);
        // A port without a record is not held back. The block ends before callRouters because the
        // dispatcher mutex must be taken before m_lock, not inside it.
        StringPortRecord* record = portPtrGet(port);
        if (record && !record->receiveOn)
            return 0;
    }
    return callRouters(port, [&](Router* router) { return router->stringInput(port, text); });
}

int StringCommandDispatcher::sendCommand(uint16_t port, const nStringVariant* text)
{
    return callRouters(port, [&](Router* router) { return router->commandInput(port, text); });
}

int StringCommandDispatcher::sendCustomEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t flag,
    int32_t value1, int32_t value2, int32_t value3, const nStringVariant* text)
{
    LockSiteLocker dispatcherLock(dispatcherMutex(), c_mutexSite);
    const uint16_t proxy = getProxyPort();
    // With proxy port 5, port 0 becomes 5 and port 2 stays 2; with proxy 0, port 0 stays 0.
    const uint16_t target = proxy != 0 && port == 0 ? proxy : port;
    return callRouters(target, [&](Router* router) {
        return router->customEvent(target, address, eventId, flag, value1, value2, value3, text);
    });
}

VORPNotification* StringCommandDispatcher::handlerOf(uint16_t port, bool forStrings)
{
    LockSiteLocker lock(m_lock.get(), c_lockSite);
    StringPortRecord* record = portPtrGet(port);
    if (!record)
        return nullptr;
    return forStrings ? record->stringHandler : record->commandHandler;
}

int StringCommandDispatcher::receiveString(uint16_t port, const nStringVariant* text)
{
    if (VORPNotification* handler = handlerOf(port, true))
        handler->stringReceived(port, text);
    return 0;
}

bool StringCommandDispatcher::isReceiveOn(const nStringVariant* text)
{
    // Only the beginning counts: "RXON1" matches, "RX" does not.
    return text && text->type == 1 && text->view().starts_with(c_receiveOn);
}

void StringCommandDispatcher::openGate(uint16_t port)
{
    LockSiteLocker lock(m_lock.get(), c_lockSite);
    // Creating the record here preserves an early opening: a handler registered later finds the
    // gate already open.
    if (StringPortRecord* record = addPort(port))
        record->receiveOn = 1;
}

int StringCommandDispatcher::receiveCommand(uint16_t port, const nStringVariant* text)
{
    if (isReceiveOn(text)) {
        // The gate opens before the hook runs, so a string the hook sends on this port gets past
        // sendString.
        openGate(port);
        if (StartupStringHook hook = m_startupHook.load())
            hook();
        return 0;
    }
    if (VORPNotification* handler = handlerOf(port, false))
        handler->command(port, text);
    return 0;
}
