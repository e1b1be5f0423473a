// The port table of a dispatcher: one port-data object per port that has
// entries, sorted by port, grown in steps of 8. It owns the objects. Not
// locked: the dispatcher kind's lock guards it.
#pragma once

#include "base/Logger.h"
#include "event/SortedTable.h"

#include <cstdint>
#include <new>

template <class PortData> class PortTable {
public:
    static constexpr uint32_t c_step = 8;

    PortTable()
        : m_ports(c_step)
    {
    }
    ~PortTable()
    {
        for (uint32_t i = 0; i < m_ports.size(); ++i)
            delete m_ports.at(i);
    }
    PortTable(const PortTable&) = delete;
    PortTable& operator=(const PortTable&) = delete;

    bool ok() const { return m_ports.ok(); }
    uint32_t size() const { return m_ports.size(); }
    PortData* at(uint32_t i) const { return m_ports.at(i); }
    PortData* get(uint16_t port) const { return m_ports.find(port); }

    // The port's data, created and inserted in order when missing; null when
    // memory runs out, after logging growFailed or createFailed.
    PortData* add(uint16_t port, const char* growFailed, const char* createFailed)
    {
        uint32_t pos = m_ports.lowerBound(port);
        if (pos < m_ports.size() && m_ports.at(pos)->sortKey() == port)
            return m_ports.at(pos);
        PortData* data = new (std::nothrow) PortData(port);
        if (!data) {
            Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Fatal, "%s", createFailed);
            return nullptr;
        }
        if (!m_ports.insertAt(pos, data)) {
            Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Fatal, "%s", growFailed);
            delete data;
            return nullptr;
        }
        return data;
    }

private:
    SortedTable<PortData> m_ports;
};
