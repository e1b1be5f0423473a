// The SIP telephone's panel commands: "^PHN" (the "SETUP-" words that change
// the SIP settings, after which the setup pages' SIP page reloads them, and
// the call subcommands) and "?PHN". They run on the
// command parser's thread and reach the telephone only through the panel's
// ISipUserAgent; replies go back on the port the command came on.
#pragma once

#include "ui/panel/PanelServices.h"

#include <cstdint>
#include <string>

class CommandData;
class ISipUserAgent;

class PanelPhoneCommands {
public:
    static constexpr uint32_t c_phone = 200;
    static constexpr uint32_t c_phoneQuery = 201;

    // The telephone and the setup pages are the panel's services.
    explicit PanelPhoneCommands(const PanelServices& services)
        : m_services(services)
    {
    }

    // True when the id is one of these commands.
    bool execute(CommandData& data);

    // The telephone event of a "DTMF" value.
    static int dtmfEvent(const char* value);

private:
    void setupWord(ISipUserAgent& agent, const std::string& word, const char* value);
    void command(ISipUserAgent& agent, uint16_t port, const char* keyword, const char* value);
    void query(ISipUserAgent& agent, uint16_t port, const char* keyword);
    static void reply(const char* what, uint16_t port, const std::string& text);

    const PanelServices& m_services;
};
