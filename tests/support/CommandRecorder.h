// A receiver that keeps every delivery as one line of text, in order: the
// elements' ("E port address ...", "S port address state ..."), the panel's
// ("P ...") and the popups' ("U popup ..."). Popups exist once named.
#pragma once

#include "command/CommandDescription.h"
#include "command/CommandReceiver.h"
#include "command/PanelCommandReceiver.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace cmdtest {

class Recorder : public CommandReceiver, public PanelCommandReceiver {
public:
    void executeCommand(uint16_t port, uint16_t address, CommandData& data) override
    {
        add("E " + std::to_string(port) + " " + std::to_string(address) + " " + cmdDescribe(data));
    }
    void executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& data) override
    {
        add("S " + std::to_string(port) + " " + std::to_string(address) + " " + std::to_string(state) + " "
            + cmdDescribe(data));
    }
    void executeCommand(CommandData& data) override { add("P " + cmdDescribe(data)); }
    bool executePopupCommand(const char* popup, CommandData& data) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_popups.count(popup))
                return false;
        }
        add("U " + std::string(popup) + " " + cmdDescribe(data));
        return true;
    }
    void addPopup(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_popups.insert(name);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    void add(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::set<std::string> m_popups;
};

} // namespace cmdtest
