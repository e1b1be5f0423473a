// The call operations on lines and SendMessage, the one way the agent sends
// through the stack.
#include "sip/ZtSipUserAgent.h"

#include "base/Logger.h"
#include "sip/SipDialString.h"
#include "sip/ztsdp.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_ua.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

bool startsWith(const char* text, char c)
{
    return text && text[0] == c;
}

} // namespace

const char* ZtSipUserAgent::MethodName(uint32_t method)
{
    static const char* const c_names[] = { "RESPONSE", "INVITE", "ACK", "BYE", "CANCEL", "OPTIONS", "REGISTER", "PRACK",
        "INFO", "REFER", "NOTIFY", "SUBSCRIBE", "MESSAGE", "PUBLISH", "UPDATE" };
    if (method < sizeof c_names / sizeof c_names[0])
        return c_names[method];
    switch (method) {
    case ZTSIP_METHOD_RESTART:
        return "RESTART";
    case ZTSIP_METHOD_UNREGISTER:
        return "UNREGISTER";
    case ZTSIP_METHOD_SERVICE_FAILURE:
        return "SERVICE_FAILURE";
    case ZTSIP_METHOD_LOCAL_STATUS:
        return "METHOD_LOCAL_STATUS";
    default:
        return "UNKNOWN_METHOD";
    }
}

void ZtSipUserAgent::endOfCallRule(const char* where)
{
    if (!m_reRegisterAfterCallEnd)
        return;
    if (AllLinesIdle()) {
        ConfigUpdate();
        m_reRegisterAfterCallEnd = false;
    } else {
        log()->Log(LogCat::Sip, LogLevel::Info, "%s m_reRegisterAfterCallEnd=%d, AllLinesIdle=%d", where, 1, 0);
    }
}

int ZtSipUserAgent::fillInvite(SipLine& line, int connectionId, ztsip_msg* m, const char* a1, const char* a2,
    const char* a3, const char* a4, bool* skip)
{
    *skip = false;
    const bool holdToggle = startsWith(a1, 'H') && std::strncmp(a1, "HOLD", 4) == 0;
    if (!line.inUse) {
        if (holdToggle) {
            log()->Log(LogCat::Sip, LogLevel::Warn, "ERR:Attempt to place IDLE dialog ON-HOLD ignored");
            *skip = true;
            return 0;
        }
        line.inUse = true;
        line.dialog = c_ztsipNewDialog;
        line.connectionId = connectionId;
        line.reInvite = line.localHold = line.remoteHold = false;
    } else {
        line.reInvite = true;
    }
    line.callDialog = true;
    m->app_context = &line;
    m->referring_dialog = line.referring;
    int r = 0;
    if (!line.reInvite) {
        if (startsWith(a1, '*'))
            SipLine::setText(line.remoteTarget, nullptr);
        else if (!startsWith(a1, '-'))
            SipLine::setText(line.remoteTarget, a1);
        if (line.remoteTarget[0]) {
            r = ztsip_msg_set(m, 10, 1, 0, line.remoteTarget);
            if (r == 0)
                r = ztsip_msg_set(m, 16, 1, 0, line.remoteTarget);
        }
        m->dialog_id = 1;
        log()->Log(LogCat::Sip, LogLevel::Info, ">>> CALL %s", line.remoteTarget);
        if (r)
            return log()->Log(LogCat::Sip, LogLevel::Error, "MsgAccess fail 0"), r;
    }
    if (startsWith(a2, '*') || (startsWith(a2, '-') && !line.localContact[0]))
        SipLine::setText(line.localContact, contactUri());
    else if (a2 && !startsWith(a2, '-'))
        SipLine::setText(line.localContact, a2);
    if (line.localContact[0])
        log()->Log(LogCat::Sip, LogLevel::Info, " USING Contact=%s <<<", line.localContact);
    else
        log()->Log(LogCat::Sip, LogLevel::Info, " <<<");
    if (line.localContact[0] && (r = ztsip_msg_set(m, 5, 1, 0, line.localContact)) != 0)
        return log()->Log(LogCat::Sip, LogLevel::Error, "MsgAccess fail 1"), r;
    if (a3 && a3[0] && (r = ztsip_msg_set(m, 78, 1, 0, a3)) != 0)
        return log()->Log(LogCat::Sip, LogLevel::Error, "MsgAccess fail 2"), r;
    if (a4 && a4[0] && (r = ztsip_msg_set(m, 61, 1, 0, a4)) != 0)
        return log()->Log(LogCat::Sip, LogLevel::Error, "MsgAccess fail 3"), r;
    if ((r = ztsip_msg_set(m, 35, 1, 0, m_userAgentText)) != 0)
        return log()->Log(LogCat::Sip, LogLevel::Error, "MsgAccess fail 4"), r;
    m->body_type = ZTSIP_BODY_SDP;
    m->content_length = 1;
    line.sdpSent = true;
    if (holdToggle && line.inUse) {
        if (line.localHold) {
            line.localHold = false;
        } else {
            // A copy of the local offer that sends nothing and asks for
            // nothing: the far end hears silence.
            ztsdp_parms* held = ztsdp_new();
            const std::string text = std::string(m_sdpText ? m_sdpText : "");
            std::string changed = text;
            const std::size_t c = changed.find("c=IN IP4 ");
            if (c != std::string::npos)
                changed.replace(c + 9, changed.find("\r\n", c) - c - 9, "0.0.0.0");
            changed += "a=sendonly\r\n";
            char* copy = static_cast<char*>(std::malloc(changed.size() + 1));
            if (!held || !copy) {
                log()->Log(LogCat::Sip, LogLevel::Error, "No mem for SDP 6");
                ztsdp_delete(held, copy);
                return 0;
            }
            std::memcpy(copy, changed.c_str(), changed.size() + 1);
            if (ztsdp_parse(copy, static_cast<uint32_t>(changed.size()), held) == 0) {
                m->sdp = held;
                m->sdp_text = copy;
                m->sdp_length = static_cast<uint32_t>(changed.size());
                m->sdp_owned = 1;
            } else {
                ztsdp_delete(held, copy);
            }
            line.localHold = true;
        }
    }
    return 0;
}

int ZtSipUserAgent::SendMessage(int connectionId, uint32_t method, uint32_t responseMethod, uint16_t status,
    const char* a1, const char* a2, const char* a3, const char* a4)
{
    AgentLock lock(*this);
    if ((method != ZTSIP_METHOD_RESTART && !m_service) || sipEnabled() == 0) {
        log()->Log(
            LogCat::Sip, LogLevel::Warn, "SendMessage: SIP Service is not started or enabled, method 0x%x", method);
        return ZTSIP_ERR_NO_SERVICE;
    }
    if (method == ZTSIP_METHOD_RESTART) {
        const int r = restart();
        if (r == 53)
            reportFatal(__LINE__);
        return r;
    }
    if (method == ZTSIP_METHOD_UNREGISTER) {
        log()->Log(LogCat::Sip, LogLevel::Info, "SendMessage: ZTSIP_METHOD_UNREGISTER ********************");
        if (registrationState() == 1) {
            if (ztsip_msg* m = ZTSIP_MsgCreate(1)) {
                m->type = ZTSIP_METHOD_UNREGISTER;
                ZTSIP_MsgSend(m_service, m, nullptr);
            }
            RegistrationState(2);
        }
        return 0;
    }
    if (connectionId < 0 || connectionId > 3
        || (connectionId == 3 && !(method == ZTSIP_METHOD_RESPONSE && (status == 200 || status == 486)))) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZTAPP INVALID CONNID %ld => TOO LARGE! Try again",
            static_cast<long>(connectionId));
        return 46;
    }
    SipLine& line = m_lines[connectionId];
    if (!line.inUse && method != ZTSIP_METHOD_INVITE) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZTAPP INVALID CONNID(%d) for method %x => NOT INUSE! Try again",
            connectionId, method);
        return 46;
    }
    const bool response = method == ZTSIP_METHOD_RESPONSE;
    char statusText[24] = "";
    if (response)
        std::snprintf(statusText, sizeof statusText, "  status_code=%d", status);
    log()->Log(LogCat::Sip, LogLevel::Info, "ZTAPP SEND msg: connid=%ld  method=%s  arg1=%s  arg2=%s%s",
        static_cast<long>(connectionId), MethodName(method), a1 ? a1 : "", a2 ? a2 : "", statusText);
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    if (!m) {
        log()->Log(LogCat::Sip, LogLevel::Error, "ZTSIP_MsgCreate failed");
        reportFatal(__LINE__);
        return ZTSIP_ERR_TOO_LONG;
    }
    m->type = method;
    m->cseq_method = responseMethod;
    m->app_context = &line;
    log()->Log(LogCat::Sip, LogLevel::Info, "ZTAPP_SEND: connId=%d  dialog_context=%lx", connectionId,
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(line.dialog)));
    int r = 0;
    switch (method) {
    case ZTSIP_METHOD_RESPONSE:
        m->status_code = status;
        if (status >= 200 && status < 300) {
            if (!line.localContact[0])
                SipLine::setText(line.localContact, contactUri());
            r = ztsip_msg_set(m, 5, 1, 0, line.localContact);
        }
        // Only a call's answer carries the session description.
        if (responseMethod == ZTSIP_METHOD_INVITE && status > 100 && status < 300 && !line.sdpSent) {
            m->body_type = ZTSIP_BODY_SDP;
            m->content_length = 1;
            line.sdpSent = true;
        }
        break;
    case ZTSIP_METHOD_INVITE: {
        bool skip = false;
        r = fillInvite(line, connectionId, m, a1, a2, a3, a4, &skip);
        if (skip) {
            ZTSIP_MsgDelete(m);
            return 0;
        }
        break;
    }
    case ZTSIP_METHOD_BYE:
        if (line.byeSent) {
            ZTSIP_MsgDelete(m);
            ClearDialogContext(connectionId);
            return 0;
        }
        line.byeSent = true;
        break;
    case ZTSIP_METHOD_CANCEL:
        break;
    case ZTSIP_METHOD_REFER:
        if ((r = ztsip_msg_set(m, 66, 1, 0, a1 ? a1 : "")) == 0 && a2 && a2[0])
            r = ztsip_msg_set(m, 61, 1, 0, a2);
        if (r == 0)
            r = ztsip_msg_set(m, 78, 1, 0, a3 ? a3 : contactUri());
        break;
    case ZTSIP_METHOD_NOTIFY:
        r = AttachPresence(m, contactUri());
        break;
    default:
        break;
    }
    if (r != 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "MsgAccess fail");
        ZTSIP_MsgDelete(m);
        return r;
    }
    ztsip_dialog* dialog = line.dialog;
    if (!dialog) {
        // A record that carries no dialog (the answer to a call that found
        // no line) has nothing to answer on.
        ZTSIP_MsgDelete(m);
        return ZTSIP_ERR_NOT_LISTED;
    }
    r = ZTSIP_MsgSend(m_service, m, &dialog);
    line.dialog = dialog;
    log()->Log(LogCat::Sip, LogLevel::Info, "SEND msg: connId=%ld  method=%s%s", static_cast<long>(connectionId),
        MethodName(method), statusText);
    if (r != 0 && r != 27)
        log()->Log(LogCat::Sip, LogLevel::Warn, "MsgSend fail result=%d", r);
    if (method == ZTSIP_METHOD_RESPONSE && status >= 300 && !line.reInvite) {
        log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_RESPONSE: >>> DISCONNECTED connId=%ld <<<",
            static_cast<long>(connectionId));
        ClearDialogContext(connectionId);
        endOfCallRule("ZtSipUserAgent::SendMessage");
    }
    return r;
}

int ZtSipUserAgent::MakeCall(const char* number, uint16_t port, int* connectionId)
{
    AgentLock lock(*this);
    // A cut or malformed address would call someone else, or no one.
    const SipDialTarget target = sipDialTarget(number, scheme(), proxyAddress()[0] ? proxyAddress() : localAddress());
    if (target.uri.empty()) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZtSipUserAgent::MakeCall refused the dial string: %s",
            target.refusal.c_str());
        return -1;
    }
    const char* uri = target.uri.c_str();
    std::snprintf(m_lastNumber, sizeof m_lastNumber, "%s", number);
    int id = 0;
    while (id < c_callLines && m_lines[id].inUse)
        ++id;
    if (id == c_callLines) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SIP: No idle connections");
        return -1;
    }
    const int r = SendMessage(id, ZTSIP_METHOD_INVITE, 0, 0, uri, contactUri(), nullptr, nullptr);
    if (r != 0) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SIP: Unable to place call. Error %d", r);
        return -1;
    }
    if (connectionId)
        *connectionId = id;
    m_lines[id].port = port;
    m_lines[id].callRequest = true;
    return 2;
}

int ZtSipUserAgent::Redial(uint16_t port)
{
    const std::string number = m_lastNumber;
    int id = 0;
    return MakeCall(number.c_str(), port, &id);
}

int ZtSipUserAgent::Answer(uint16_t port, int* connectionId)
{
    AgentLock lock(*this);
    const int id = connectionId ? *connectionId : lastIncoming();
    if (id < 0 || id >= c_callLines) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SIP: Error answering call. Error %d", 0);
        return -1;
    }
    const int r = SendMessage(id, ZTSIP_METHOD_RESPONSE, ZTSIP_METHOD_INVITE, 200, nullptr, nullptr, nullptr, nullptr);
    if (r != 0) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SIP: Error answering call. Error %d", r);
        return -1;
    }
    m_lines[id].port = port;
    m_lines[id].callRequest = false;
    return 1;
}

int ZtSipUserAgent::EndCall(int connectionId)
{
    AgentLock lock(*this);
    if (connectionId < 0 || connectionId >= c_callLines) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SIP: Error ending call(%d). Error %d", connectionId, 0);
        return -1;
    }
    SipLine& line = m_lines[connectionId];
    const uint32_t method = line.connected ? ZTSIP_METHOD_BYE : ZTSIP_METHOD_CANCEL;
    const int r = SendMessage(connectionId, method, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (r != 0) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SIP: Error ending call(%d). Error %d", connectionId, r);
        return -1;
    }
    line.callRequest = false;
    return 3;
}

int ZtSipUserAgent::DeclineCall(int connectionId)
{
    AgentLock lock(*this);
    if (connectionId < 0 || connectionId >= c_callLines) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SIP: Error declining call(%d). Error %d", connectionId, 46);
        return -1;
    }
    const uint32_t port = m_lines[connectionId].port;
    const int r = SendMessage(
        connectionId, ZTSIP_METHOD_RESPONSE, ZTSIP_METHOD_INVITE, 486, nullptr, nullptr, nullptr, nullptr);
    if (r != 0) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SIP: Error declining call(%d). Error %d", connectionId, r);
        return -1;
    }
    CallProgress(port, connectionId, "REJECTED");
    return 3;
}

int ZtSipUserAgent::Hold(int connectionId)
{
    log()->Log(LogCat::Sip, LogLevel::Info, "ZtSipUserAgent::Hold Holding for cxnid %d", connectionId);
    if (connectionId < 0 || connectionId >= c_callLines)
        return -1;
    const int r = SendMessage(connectionId, ZTSIP_METHOD_INVITE, 0, 0, "HOLD", "", nullptr, nullptr);
    if (r != 0) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZtSipUserAgent::Hold Error holding call. Error %d", r);
        return -1;
    }
    return 6;
}

int ZtSipUserAgent::Transfer(int connectionId, int target)
{
    AgentLock lock(*this);
    if (connectionId < 0 || connectionId >= c_callLines || target < 0 || target >= c_lines || !m_lines[target].inUse)
        return -1;
    const SipLine& other = m_lines[target];
    char referTo[128];
    char replaces[128];
    // A cut contact or dialog name would transfer to no one, or the wrong call.
    if (std::snprintf(referTo, sizeof referTo, "%s", other.remoteContact) >= static_cast<int>(sizeof referTo)
        || std::snprintf(
               replaces, sizeof replaces, "%s;from-tag=%s;to-tag=%s", other.callId, other.fromTag, other.toTag)
            >= static_cast<int>(sizeof replaces)) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SIP: the other call's contact or dialog is too long to transfer to");
        return -1;
    }
    // Plain: the builder escapes the Replaces value once as it puts it into
    // the Refer-To URI; escaped here too it would reach the far end as
    // "%253B" and name no dialog.
    // The master hears the outcome once the far end tells it (the REFER's
    // answer, then its NOTIFYs); a REFER sent is no transfer done.
    SipLine& line = m_lines[connectionId];
    line.transferPending = true;
    line.transferTarget = target;
    const int r = SendMessage(connectionId, ZTSIP_METHOD_REFER, 0, 0, referTo, replaces, contactUri(), nullptr);
    if (r != 0) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZtSipUserAgent::Transfer Error transferring call. Error %d", r);
        line.transferPending = false;
        line.transferTarget = -1;
        return -1;
    }
    return 6;
}

void ZtSipUserAgent::Call(const char* address, int a, int b, uint16_t mode)
{
    // Only the address is needed, and into a text of its own: rewriting the
    // agent's texts here would change, from this thread and with their old
    // lengths, what the live service (read by the poll thread) sends, and
    // apply settings that no restart has applied yet.
    const std::string local = fetchLocalAddress();
    if (local.size() < 7) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZtSipUserAgent::Call aborting - can't get local IP address.");
        return;
    }
    if (address && local == address) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZtSipUserAgent::Call aborting - attempt to connect to self.");
        return;
    }
    StartStream(address, a, b, mode);
}

void ZtSipUserAgent::EndAllCallsNotify()
{
    int ended[c_callLines];
    int count = 0;
    {
        AgentLock lock(*this);
        for (int i = 0; i < c_callLines; ++i) {
            if (!m_lines[i].inUse && !m_lines[i].localHold)
                continue;
            ended[count++] = i;
            EndCall(i);
            if (m_lines[i].callRequest)
                DeclineCall(i);
        }
    }
    log()->Log(
        LogCat::Sip, LogLevel::Info, "ZtSipUserAgent::EndAllCallsNotify notifying of [%d] active connections", count);
    SipUserAgentManager::EndAllCallsNotify(ended, count);
}
