#include "bluetooth/BtDbusManager.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "kv/CKvThread.h"
#include "kv/kvSysRoot.h"

#include <dbus-c++/dbus.h>

class BtDbusManager::Runner : public CKvThread {
public:
    explicit Runner(DBus::BusDispatcher& dispatcher)
        : m_dispatcher(dispatcher)
    {
    }
    ~Runner() override { stop(); }

protected:
    void run() override
    {
        try {
            m_dispatcher.enter();
        } catch (const DBus::Error& e) {
            Logger::Instance()->Print("BtDbusManager::threadRunner :: Dispatcher Exception: %s\n", e.what());
        }
    }
    void onStopRequest() override { m_dispatcher.leave(); }

private:
    DBus::BusDispatcher& m_dispatcher;
};

BtDbusManager::BtDbusManager() = default;

BtDbusManager::~BtDbusManager()
{
    Logger::Instance()->Print("BtDbusManager::~BtDbusManager() :: Stopping Dispatcher\n");
    // The loop must be gone before the dispatcher it runs in.
    m_runner.reset();
    if (DBus::default_dispatcher == m_dispatcher.get())
        DBus::default_dispatcher = nullptr;
    Logger::Instance()->Print("BtDbusManager::~BtDbusManager() :: Finished\n");
}

DBus::Connection* BtDbusManager::initDispatchAndBus()
{
    if (m_initialised)
        return m_connection;
    try {
        m_dispatcher = std::make_unique<DBus::BusDispatcher>();
        DBus::_init_threading();
        DBus::default_dispatcher = m_dispatcher.get();
        const std::string address = "unix:path=" + kvSysPath(c_systemBusSocket);
        auto connection = std::make_unique<DBus::Connection>(address.c_str());
        connection->register_bus();
        m_connection = connection.release();
        m_initialised = true;
    } catch (const DBus::Error& e) {
        Logger::Instance()->Print("BtDbusManager::initDispatchAndBus() :: Exception: %s\n", e.what());
    }
    return m_connection;
}

void BtDbusManager::startDispatchThread()
{
    if (!m_initialised || m_runner)
        return;
    const ThreadInfo* table = ThreadInfo::instance();
    m_runner = std::make_unique<Runner>(*m_dispatcher);
    m_runner->start(c_threadName, table->getPriority("Default"), static_cast<int>(table->getStackSize("Default")));
    m_threadId = static_cast<long>(m_runner->tid());
}

void BtDbusManager::haltAndShutDown()
{
    try {
        m_runner.reset();
    } catch (const DBus::Error& e) {
        Logger::Instance()->Print("BtDbusManager::haltAndShutDown() :: Exception: %s\n", e.what());
    }
}
