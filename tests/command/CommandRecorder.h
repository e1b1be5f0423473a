// A receiver that keeps every delivery as one line of text.
#pragma once

#include "command/CommandDescription.h"
#include "command/CommandReceiver.h"

#include <mutex>
#include <string>
#include <vector>

namespace cmdtest {

// Turns each delivery into text at once, "E port address data" or "S port address state data", so
// no reference to the command data is kept after the call returns.
class Recorder : public CommandReceiver {
public:
    void executeCommand(uint16_t port, uint16_t address, CommandData& data) override
    {
        add("E " + std::to_string(port) + " " + std::to_string(address) + " " + cmdDescribe(data));
    }
    void executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& data) override
    {
        add("S " + std::to_string(port) + " " + std::to_string(address) + " " + std::to_string(state) + " " +
            cmdDescribe(data));
    }
    std::vector<std::string> lines()
    {
        // Deliveries may come from another thread than the reading test, so readers get a copy
        // made under the lock.
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    void add(std::string line)
    {
        // The line is already complete here; the lock covers the append only.
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace cmdtest
