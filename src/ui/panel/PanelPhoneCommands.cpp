#include "ui/panel/PanelPhoneCommands.h"

#include "base/Logger.h"
#include "core/ISipUserAgent.h"
#include "core/SetupInterface.h"
#include "event/CommandData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "ui/panel/QueryReply.h"

#include <cstdlib>
#include <cstring>

namespace {

Logger* log()
{
    return Logger::Instance();
}

bool startsWith(const char* text, const char* word, std::size_t length = 0)
{
    return std::strncmp(text, word, length ? length : std::strlen(word)) == 0;
}

int number(const char* value)
{
    return static_cast<int>(std::strtol(value, nullptr, 10));
}

} // namespace

void PanelPhoneCommands::reply(const char* what, uint16_t port, const std::string& text)
{
    log()->Log(
        LogCat::Command, LogLevel::Diag, "Panel::executeCommand %s sending %s on port %d", what, text.c_str(), port);
    QueryReply::sendCommand(port, GfString(text.c_str()));
}

int PanelPhoneCommands::dtmfEvent(const char* value)
{
    if (startsWith(value, "ASTERISK"))
        return 10;
    if (startsWith(value, "POUND"))
        return 11;
    if (startsWith(value, "FLASH"))
        return 16;
    if (value[0] >= 'A' && value[0] <= 'D')
        return 12 + (value[0] - 'A');
    return number(value);
}

bool PanelPhoneCommands::execute(CommandData& data)
{
    if (data.id != c_phone && data.id != c_phoneQuery)
        return false;
    PHAL* phal = PHALKeeper::getInstance()->phal();
    ISipUserAgent* agent = m_services.sipUserAgent.get();
    const CmdPhoneRecord& r = data.record<CmdPhoneRecord>();
    if (!phal || !agent) {
        log()->Log(LogCat::Command, LogLevel::Warn, "Panel::executeCommand %s: no SIP telephone on this panel; dropped",
            data.id == c_phone ? "^PHN" : "?PHN");
        return true;
    }
    if (data.id == c_phone && phal->supportsIntercom())
        command(*agent, r.port, r.keyword, r.argument);
    else if (data.id == c_phoneQuery && phal->supportsSip())
        query(*agent, r.port, r.keyword);
    return true;
}

void PanelPhoneCommands::setupWord(ISipUserAgent& agent, const std::string& word, const char* value)
{
    LocalInfo* local = LocalInfo::getInstance();
    if (startsWith(word.c_str(), "ENABLE", 5)) {
        local->setSipEnabled(1);
        local->updateLocalFile();
        agent.ConfigUpdate();
    } else if (agent.GetRegistrationState() == 1 || local->get(&LocalRecord::sipEnabled) != 0) {
        agent.Disconnect();
        local->setSipEnabled(0);
        local->updateLocalFile();
    }
    const char* w = word.c_str();
    if (startsWith(w, "PROXYADDR")) {
        local->setSipProxyAddress(GfString(value));
    } else if (startsWith(w, "PORT")) {
        int port = number(value);
        if (port < 1025 || port > 65534) {
            log()->Log(LogCat::Command, LogLevel::Error, "Port %d out of range: 1024 < port < 65535", port);
            port = 5060;
        }
        local->setSipPortNumber(static_cast<uint16_t>(port));
    } else if (startsWith(w, "STUN")) {
        local->setSipSTUNAddress(GfString(value));
    } else if (startsWith(w, "USERNAME")) {
        local->setSipUserName(GfString(value));
    } else if (startsWith(w, "PASSWORD")) {
        local->setSipPassword(GfString(value));
    } else if (startsWith(w, "DOMAIN")) {
        local->setSipLocalDomain(GfString(value));
    } else if (startsWith(w, "DTMFDURATION")) {
        int duration = number(value);
        if (duration < 100 || duration > 3000) {
            log()->Log(
                LogCat::Command, LogLevel::Error, "DTMF Duration %d out of range: 50 < DTMF DURATION < 3000", duration);
            duration = 100;
        }
        local->setSipDTMFDuration(static_cast<uint16_t>(duration));
    }
    // The SIP page shows what the word stored.
    if (SetupInterface* pages = m_services.setup.get())
        pages->setupApiReloadSip();
}

void PanelPhoneCommands::command(ISipUserAgent& agent, uint16_t port, const char* keyword, const char* value)
{
    static constexpr const char* c_what = "ePanelSipPhone";
    static constexpr const char* c_error = "^PHN-CALL,ERROR";
    if (startsWith(keyword, "SETUP-")) {
        setupWord(agent, keyword + 6, value);
        return;
    }
    int id = number(value);
    if (startsWith(keyword, "CALL")) {
        int connection = -1;
        const int result = agent.MakeCall(value, port, &connection);
        Logger::Instance()->Print("Calling %s on port %d connId %d", value, port, connection);
        if (result == -1)
            reply(c_what, port, c_error);
    } else if (startsWith(keyword, "HANGUP") || startsWith(keyword, "CANCEL")) {
        if (agent.EndCall(id) == -1)
            reply(c_what, port, c_error);
    } else if (startsWith(keyword, "ANSWER")) {
        Logger::Instance()->Print("Answering phone on connection %d", id);
        if (agent.Answer(port, &id) == -1)
            reply(c_what, port, c_error);
    } else if (startsWith(keyword, "HOLD")) {
        Logger::Instance()->Print("Toggling hold on connection %d", id);
        reply(c_what, port, agent.Hold(id) == -1 ? c_error : "^PHN-CALL,HOLD," + std::to_string(id));
    } else if (startsWith(keyword, "DECLINE", 6)) {
        Logger::Instance()->Print("Declining phone on connection %d", id);
        if (agent.DeclineCall(id) == -1)
            reply(c_what, port, c_error);
    } else if (startsWith(keyword, "DTMF")) {
        const int duration = LocalInfo::getInstance()->get(&LocalRecord::sipDTMFDuration);
        agent.SendDtmf(dtmfEvent(value), 16, duration * 8);
    } else if (startsWith(keyword, "AUTOANSWER")) {
        agent.SetAutoAnswer(id > 0);
        reply(c_what, port, std::string("^PHN-AUTOANSWER,") + value);
    } else if (startsWith(keyword, "PRIVACY")) {
        agent.SetPrivacy(id > 0);
        reply(c_what, port, std::string("^PHN-PRIVACY,") + value);
    } else if (startsWith(keyword, "REDIAL")) {
        if (agent.Redial(port) == -1) {
            reply(c_what, port, c_error);
        } else {
            const char* last = agent.GetLastNumber();
            reply(c_what, port, std::string("^PHN-REDIAL,") + (last ? last : ""));
        }
    } else if (startsWith(keyword, "TRANSFER")) {
        const char* comma = std::strchr(value, ',');
        const int other = comma ? number(comma + 1) : -1;
        // A REFER sent is no transfer done: the agent reports the outcome
        // ("^PHN-TRANSFERRED," or the error) once the far end told it.
        if (agent.Transfer(id, other) == -1)
            reply(c_what, port, c_error);
    } else {
        Logger::Instance()->Print("Unrecognized PHN Command: %s", keyword);
    }
}

void PanelPhoneCommands::query(ISipUserAgent& agent, uint16_t port, const char* keyword)
{
    static constexpr const char* c_what = "ePanelSipPhoneQuery";
    if (startsWith(keyword, "AUTOANSWER"))
        reply(c_what, port, std::string("^PHN-AUTOANSWER,") + (agent.GetAutoAnswer() ? "1" : "0"));
    else if (startsWith(keyword, "PRIVACY"))
        reply(c_what, port, std::string("^PHN-PRIVACY,") + (agent.GetPrivacy() ? "1" : "0"));
    else if (startsWith(keyword, "MSGWAITING"))
        agent.MessageWaiting();
    else if (startsWith(keyword, "LINESTATE"))
        agent.LineState();
    else
        Logger::Instance()->Print("Unrecognized PHN Query Command: %s", keyword);
}
