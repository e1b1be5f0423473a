// Opens the D-Bus system bus for the Bluetooth code and runs the thread
// "BtDbusDispatcher" that handles every message coming in on it: BlueZ's
// signals, the agent's method calls and the replies to waiting callers.
//
// The bus is the system bus's socket under the system root, so that a test
// root gets its own bus and the host's is never reached.
#pragma once

#include <memory>

namespace DBus {
class BusDispatcher;
class Connection;
}

class BtDbusManager {
public:
    BtDbusManager();
    ~BtDbusManager();
    BtDbusManager(const BtDbusManager&) = delete;
    BtDbusManager& operator=(const BtDbusManager&) = delete;

    // The caller owns the connection; null when the bus cannot be opened.
    DBus::Connection* initDispatchAndBus();
    void startDispatchThread();
    // Asks the loop to leave and waits for the thread.
    void haltAndShutDown();

    static constexpr const char* c_threadName = "BtDbusDispatcher";
    static constexpr const char* c_systemBusSocket = "/var/run/dbus/system_bus_socket";

private:
    class Runner;

    long m_threadId = -1;
    bool m_initialised = false;
    std::unique_ptr<DBus::BusDispatcher> m_dispatcher;
    DBus::Connection* m_connection = nullptr;
    std::unique_ptr<Runner> m_runner;
};
