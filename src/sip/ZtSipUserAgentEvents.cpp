// What the stack reports, on the poll thread: each message is matched to a
// line, the line follows it, the agent answers where it answers and the
// master hears of it.
#include "sip/ZtSipUserAgent.h"

#include "base/Logger.h"
#include "sip/ztsdp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_presence.h"
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_ua.h"
#include "sip/ztsip_ua_fields.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

std::string get(ztsip_msg* m, uint32_t field)
{
    return ztsip_msg_get(m, field).text;
}

std::string tagOf(ztsip_msg* m, uint32_t field)
{
    char value[301] {};
    uint32_t length = 0;
    uint32_t index = 0;
    if (ztsip_msg_find_param(m, field, 1, "tag=", &index, value, &length) != 0 || length > 300)
        return {};
    return std::string(value, length);
}

// The digits of the text up to the stop character or a line end.
int copyDigits(const char*& at, char stop)
{
    std::string digits;
    while (*at && *at != stop && *at != '\r' && *at != '\n') {
        if (std::isdigit(static_cast<unsigned char>(*at)) && digits.size() < 60)
            digits += *at;
        ++at;
    }
    if (*at == stop)
        ++at;
    return digits.empty() ? 0 : std::atoi(digits.c_str());
}

// A received body as log text: the peer's bytes go in as they are where
// they print, as "\xNN" where they would break the log's line.
std::string printableBody(const uint8_t* body, uint32_t length)
{
    std::string text;
    for (uint32_t i = 0; body && i < length; ++i) {
        const unsigned char c = body[i];
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

void ZtSipUserAgent::SipStackCallback(void* context, ztsip_msg* message, void* third)
{
    auto* agent = static_cast<ZtSipUserAgent*>(context);
    if (!agent) {
        if (message && message != c_ztsipFatalMarker)
            ZTSIP_MsgDelete(message);
        return;
    }
    agent->ProcessSipMessage(agent->m_service, message, third);
}

int ZtSipUserAgent::findLine(ztsip_msg* message, ztsip_dialog* dialog) const
{
    for (int i = 0; i < c_callLines; ++i) {
        const SipLine& l = m_lines[i];
        if (message->app_context == &l)
            return l.inUse && l.dialog == dialog ? i : 3;
    }
    for (int i = 0; i < c_callLines; ++i)
        if (m_lines[i].inUse && m_lines[i].dialog == dialog)
            return i;
    return 3;
}

int ZtSipUserAgent::firstFreeLine(int last) const
{
    for (int i = 0; i <= last; ++i)
        if (!m_lines[i].inUse)
            return i;
    return -1;
}

void ZtSipUserAgent::answerNoLine(ztsip_dialog* dialog, uint32_t method, const char* what)
{
    log()->Log(LogCat::Sip, LogLevel::Warn, "SipStackCallback Err: out of %s", what);
    const int spare = firstFreeLine(3);
    if (spare >= 2) {
        SipLine& l = m_lines[spare];
        l.inUse = true;
        l.dialog = dialog;
        SendMessage(spare, ZTSIP_METHOD_RESPONSE, method, 486, nullptr, nullptr, nullptr, nullptr);
        if (spare == 2)
            ClearDialogContext(spare);
        return;
    }
    // Every record is taken: the busy answer goes on the dialog itself.
    if (ztsip_msg* m = ZTSIP_MsgCreate(1)) {
        m->type = ZTSIP_METHOD_RESPONSE;
        m->status_code = 486;
        m->cseq_method = method;
        ztsip_dialog* d = dialog;
        ZTSIP_MsgSend(m_service, m, &d);
    }
}

void ZtSipUserAgent::takeWatcher(ztsip_dialog* dialog)
{
    if (m_lines[c_watcherLine].inUse) {
        answerNoLine(dialog, ZTSIP_METHOD_SUBSCRIBE, "connids for incoming SUBSCRIBE");
        return;
    }
    const int id = c_watcherLine;
    log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_SUBSCRIBE: >>> INCOMING SUBSCRIBE connid=%ld <<<",
        static_cast<long>(id));
    SipLine& l = m_lines[id];
    l.dialog = dialog;
    l.inUse = true;
    l.connectionId = id;
    dialog->app_context = &l;
    // The grant goes out only now that the watcher has its line.
    if (SendMessage(id, ZTSIP_METHOD_RESPONSE, ZTSIP_METHOD_SUBSCRIBE, 200, nullptr, nullptr, nullptr, nullptr) != 0) {
        ClearDialogContext(id);
        return;
    }
    SendMessage(id, ZTSIP_METHOD_NOTIFY, 0, 1, "*", "presence", nullptr, nullptr);
    l.subscription = true;
}

void ZtSipUserAgent::takeDialogTexts(SipLine& line, ztsip_msg* m)
{
    SipLine::setText(line.toTag, tagOf(m, 15).c_str());
    SipLine::setText(line.fromTag, tagOf(m, 8).c_str());
    SipLine::setText(line.callId, get(m, 1).c_str());
    SipLine::setText(line.remoteContact, get(m, 5).c_str());
}

void ZtSipUserAgent::ProcessSipMessage(ztsip_serv* service, ztsip_msg* message, void* third)
{
    if (!message) {
        // A REGISTER without an answer: the poll thread starts over.
        if (third == reinterpret_cast<void*>(2)) {
            m_registrationReport.tell(SipRegistrationReport::Outcome::NoAnswer, registrarName());
            m_restartRequest = true;
        } else
            log()->Log(LogCat::Sip, LogLevel::Warn, "Sip callback, but msg is null");
        return;
    }
    if (message == c_ztsipFatalMarker) {
        reportFatal(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(third)));
        return;
    }
    std::lock_guard lock(m_mutex);
    struct Owner {
        ztsip_msg* m;
        ~Owner() { ZTSIP_MsgDelete(m); }
    } owner { message };
    if (!service) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "Sip callback, but appServId is null");
        return;
    }
    auto* dialog = static_cast<ztsip_dialog*>(third);
    log()->Log(LogCat::Sip, LogLevel::Diag, "$$$$$$$$    SipStackCallback CALLED   rq_method=%d   status_code=%d",
        message->type, message->status_code);
    if (message->type == ZTSIP_METHOD_SERVICE_FAILURE) {
        handleServiceFailure(message);
        return;
    }
    if (message->type == ZTSIP_METHOD_RESPONSE && message->cseq_method == ZTSIP_METHOD_REGISTER) {
        handleRegisterResponse(message);
        return;
    }
    if (!dialog && message->type != ZTSIP_METHOD_LOCAL_STATUS) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "Sip callback, but dialogId is null");
        return;
    }
    int id = findLine(message, dialog);
    logReceived(message);
    if (message->type == ZTSIP_METHOD_LOCAL_STATUS && message->status_code == 35) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "UDP TO STUN SERVER BLOCKED: attempting to operate without STUN...");
        return;
    }
    if (id == 3) {
        if (!admitWithoutLine(message, dialog, id))
            return;
    } else if (message->type == ZTSIP_METHOD_INVITE || message->type == ZTSIP_METHOD_UPDATE) {
        takeOfferInCall(id, message);
    }
    dispatchToLine(id, message, dialog);
}

void ZtSipUserAgent::handleServiceFailure(ztsip_msg* m)
{
    if (m->status_code == 1) {
        log()->Log(
            LogCat::Sip, LogLevel::Warn, "ZTSIP Service DNS Failure: error code:%ld", static_cast<long>(m->error_code));
        m_registrationReport.tell(SipRegistrationReport::Outcome::Unresolved, registrarName());
        RegistrationState(0);
        m_retryAt = ztsip_tmr_clock() + c_unresolvedRetryMs;
        m_failedRestart = true;
    } else {
        log()->Log(LogCat::Sip, LogLevel::Warn, "Unknown Service Failure");
    }
}

void ZtSipUserAgent::logReceived(ztsip_msg* m)
{
    if (m->type == ZTSIP_METHOD_RESPONSE || m->type == ZTSIP_METHOD_LOCAL_STATUS)
        log()->Log(LogCat::Sip, LogLevel::Info, "ZTAPP RECEIVE msg: method=%s  status_code=%d", MethodName(m->type),
            m->status_code);
    else
        log()->Log(LogCat::Sip, LogLevel::Info, "ZTAPP RECEIVE msg: method=%s", MethodName(m->type));
}

bool ZtSipUserAgent::admitWithoutLine(ztsip_msg* m, ztsip_dialog* dialog, int& id)
{
    switch (m->type) {
    case ZTSIP_METHOD_INVITE:
        return takeIncomingCall(m, dialog, id);
    case ZTSIP_METHOD_SUBSCRIBE:
        // A refresh on a dialog without a line was answered by the stack.
        if (ztsip_presence_awaits_answer(dialog))
            takeWatcher(dialog);
        return false;
    case ZTSIP_METHOD_NOTIFY:
    case ZTSIP_METHOD_OPTIONS:
    case ZTSIP_METHOD_MESSAGE:
    case ZTSIP_METHOD_PUBLISH:
    case ZTSIP_METHOD_LOCAL_STATUS:
    case ZTSIP_METHOD_REFER:
        return true;
    default:
        log()->Log(LogCat::Sip, LogLevel::Warn, "SipStackCallback: unknown dialog ID in non-INVITE rcv msg");
        return false;
    }
}

bool ZtSipUserAgent::takeIncomingCall(ztsip_msg* m, ztsip_dialog* dialog, int& id)
{
    const int free = firstFreeLine(1);
    if (free < 0) {
        answerNoLine(dialog, ZTSIP_METHOD_INVITE, "connIds for incoming INVITE");
        return false;
    }
    id = free;
    log()->Log(
        LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_INVITE: >>> INCOMING CALL connId=%ld <<<", static_cast<long>(id));
    SipLine& l = m_lines[id];
    l.dialog = dialog;
    l.inUse = true;
    l.reInvite = l.localHold = l.remoteHold = false;
    l.connectionId = id;
    dialog->app_context = &l;
    if (m_privacy) {
        SendMessage(id, ZTSIP_METHOD_RESPONSE, ZTSIP_METHOD_INVITE, 486, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    IncomingCall(id, ztsip_ua::unquote(get(m, 6)).c_str(), get(m, 9).c_str());
    const uint16_t answer = m_autoAnswer && !IsCallActive() ? 200 : 180;
    SendMessage(id, ZTSIP_METHOD_RESPONSE, ZTSIP_METHOD_INVITE, answer, nullptr, nullptr, nullptr, nullptr);
    return true;
}

void ZtSipUserAgent::takeOfferInCall(int id, ztsip_msg* m)
{
    if (m->type == ZTSIP_METHOD_INVITE) {
        log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_INVITE: >>> INCOMING RE-INVITE connid=%ld <<<",
            static_cast<long>(id));
        m_lines[id].reInvite = true;
        CheckForHold(m, m_lines[id]);
        log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_INVITE: AUTO send 200 OK to RE-invite");
        SendMessage(id, ZTSIP_METHOD_RESPONSE, ZTSIP_METHOD_INVITE, 200, nullptr, nullptr, nullptr, nullptr);
    } else {
        log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_UPDATE: >>> INCOMING UPDATE connId=%ld <<<",
            static_cast<long>(id));
        CheckForHold(m, m_lines[id]);
    }
}

void ZtSipUserAgent::dispatchToLine(int id, ztsip_msg* m, ztsip_dialog* dialog)
{
    SipLine* line = id < 3 ? &m_lines[id] : nullptr;
    switch (m->type) {
    case ZTSIP_METHOD_INVITE:
        if (line) {
            line->callDialog = true;
            if (m->sdp2)
                line->callRequest = true;
        }
        break;
    case ZTSIP_METHOD_ACK:
        if (line)
            handleAck(id, m);
        break;
    case ZTSIP_METHOD_BYE:
        if (line)
            handleBye(id);
        break;
    case ZTSIP_METHOD_CANCEL:
        if (line && !line->reInvite)
            handleCancel(id);
        break;
    case ZTSIP_METHOD_REFER:
        handleRefer(m, dialog);
        break;
    case ZTSIP_METHOD_NOTIFY:
        handleNotify(id, m);
        break;
    case ZTSIP_METHOD_MESSAGE:
    case ZTSIP_METHOD_PUBLISH:
        logRequestBody(m);
        break;
    case ZTSIP_METHOD_RESPONSE:
        if (line)
            handleResponse(id, m);
        break;
    case ZTSIP_METHOD_LOCAL_STATUS:
        handleLocalStatus(id, m);
        break;
    case ZTSIP_METHOD_RTP_PACKET:
        log()->Log(LogCat::Sip, LogLevel::Diag, "ZTAPP:RECEIVE RTP pkt ******");
        break;
    case ZTSIP_METHOD_RTCP_PACKET:
        log()->Log(LogCat::Sip, LogLevel::Diag, "ZTAPP:RECEIVE RTCP pkt ******");
        break;
    case ZTSIP_METHOD_SUBSCRIBE:
        // A watcher that unsubscribes gives its line back for calls.
        if (line && line->subscription && m->expires == 0)
            endWatch(id, "ZTSIP_METHOD_SUBSCRIBE");
        break;
    case ZTSIP_METHOD_OPTIONS:
    case ZTSIP_METHOD_PRACK:
    case ZTSIP_METHOD_INFO:
    case ZTSIP_METHOD_UPDATE:
        break;
    default:
        log()->Log(LogCat::Sip, LogLevel::Warn, "unk METHOD rcv from UA");
        break;
    }
}

void ZtSipUserAgent::handleAck(int id, ztsip_msg* m)
{
    SipLine& line = m_lines[id];
    takeDialogTexts(line, m);
    if (line.reInvite)
        return;
    line.connected = true;
    CallProgress(line.port, id, "CONNECTED");
    log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_ACK: >>> CONNECTED on connId=%ld <<<", static_cast<long>(id));
}

void ZtSipUserAgent::handleBye(int id)
{
    SipLine& line = m_lines[id];
    CallProgress(line.port, id, "DISCONNECTED");
    log()->Log(LogCat::Sip, LogLevel::Info,
        "ZTSIP_METHOD_BYE: >>> DISCONNECTED connId=%ld <<< (getReRegisterAfterCallEnd=%d)", static_cast<long>(id),
        m_reRegisterAfterCallEnd ? 1 : 0);
    if (!line.subscription && !transferOutlivesCall(id))
        ClearDialogContext(id);
    line.callRequest = false;
    endOfCallRule("ZtSipUserAgent::ProcessSipMessage (ZTSIP_METHOD_BYE)");
}

void ZtSipUserAgent::handleCancel(int id)
{
    log()->Log(
        LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_CANCEL: >>> DISCONNECTED connId=%ld <<<", static_cast<long>(id));
    CallProgress(m_lines[id].port, id, "DISCONNECTED");
    ClearDialogContext(id);
    endOfCallRule("ZtSipUserAgent::ProcessSipMessage (ZTSIP_METHOD_CANCEL)");
}

void ZtSipUserAgent::logRequestBody(ztsip_msg* m)
{
    const bool isMessage = m->type == ZTSIP_METHOD_MESSAGE;
    const uint32_t length = m->body ? m->content_length : 0;
    log()->Log(LogCat::Sip, LogLevel::Diag,
        isMessage ? "ZTSIP_METHOD_MESSAGE: MESSAGE recevied: length %ld text"
                  : "ZTSIP_METHOD_PUBLISH: PUBLISH recevied: length %ld text",
        static_cast<long>(length));
    log()->Log(LogCat::Sip, LogLevel::Diag, "\"%s\"", printableBody(m->body, length).c_str());
}

void ZtSipUserAgent::handleRegisterResponse(ztsip_msg* m)
{
    uint32_t status = m->status_code;
    if (status < 200)
        return;
    if (registrationState() == 2 && (status < 300 || status == 401 || status == 10401)) {
        // The removal is confirmed; the poll thread rebuilds after its pass.
        m_rebuildRequest = true;
        return;
    }
    if (status < 300) {
        if (registrationState() == 0) {
            log()->Log(LogCat::Sip, LogLevel::Info, "SipStackCallback: REGISTRATION COMPLETE Response=%d",
                static_cast<int>(status));
            m_registrationReport.tell(SipRegistrationReport::Outcome::Registered, registrarName());
            RegistrationState(1);
            m_restartPending = false;
        }
        return;
    }
    if (status == 401 || status == 407)
        return;
    if (status > 9999)
        status -= 10000;
    RegistrationState(0);
    log()->Log(LogCat::Sip, LogLevel::Warn, "SIP registration of %s refused: %d", userName(), static_cast<int>(status));
    m_registrationReport.tell(SipRegistrationReport::Outcome::Refused, registrarName(), static_cast<int>(status));
    m_retryAt = ztsip_tmr_clock() + c_registerRetryMs;
    m_failedRestart = true;
}

void ZtSipUserAgent::handleResponse(int id, ztsip_msg* m)
{
    SipLine& line = m_lines[id];
    const uint32_t status = m->status_code;
    if (m->cseq_method == ZTSIP_METHOD_INVITE) {
        if (m->body_type == ZTSIP_BODY_SDP)
            line.sdpSent = true;
        if (status == 100) {
            CallProgress(line.port, id, "TRYING");
        } else if (status == 180) {
            CallProgress(line.port, id, "RINGING");
        } else if (status >= 200 && status < 300) {
            takeDialogTexts(line, m);
            if (!line.reInvite) {
                line.connected = true;
                CallProgress(line.port, id, "CONNECTED");
                log()->Log(LogCat::Sip, LogLevel::Info,
                    "ZTSIP_METHOD_INVITE: >>> CONNECTED/Answered on connId=%d, %s <<<", id, line.callId);
            }
        } else if (status >= 300 && !line.reInvite && status != 401 && status != 407) {
            log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_RESPONSE/%s: >>> DISCONNECTED connId=%ld <<<",
                "ZTSIP_METHOD_INVITE (declined):", static_cast<long>(id));
            CallProgress(line.port, id, "DISCONNECTED");
            ClearDialogContext(id);
            endOfCallRule("ZtSipUserAgent::ProcessSipMessage (ZTSIP_METHOD_RESPONSE/ZTSIP_METHOD_BYE)");
        }
    } else if (m->cseq_method == ZTSIP_METHOD_BYE && status >= 200 && status != 401 && status != 407) {
        log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_RESPONSE/%s: >>> DISCONNECTED connId=%ld <<<",
            "ZTSIP_METHOD_BYE", static_cast<long>(id));
        CallProgress(line.port, id, "DISCONNECTED");
        ClearDialogContext(id);
        endOfCallRule("ZtSipUserAgent::ProcessSipMessage (ZTSIP_METHOD_RESPONSE/ZTSIP_METHOD_BYE)");
    } else if (m->cseq_method == ZTSIP_METHOD_REFER && status >= 300 && status != 401 && status != 407) {
        // The stack answers a challenge itself; any other refusal ends the
        // transfer.
        transferFinished(id, false);
    }
    line.outOfDialog = false;
    line.referring = nullptr;
}

void ZtSipUserAgent::endWatch(int id, const char* why)
{
    log()->Log(LogCat::Sip, LogLevel::Info, "%s: Subscription ENDED connid=%ld", why, static_cast<long>(id));
    ClearDialogContext(id);
}

void ZtSipUserAgent::handleLocalStatus(int id, ztsip_msg* m)
{
    SipLine* line = id < 3 ? &m_lines[id] : nullptr;
    const uint16_t status = m->status_code;
    auto disconnect = [&](const char* text) {
        if (!line)
            return;
        CallProgress(line->port, id, "DISCONNECTED");
        ClearDialogContext(id);
        log()->Log(LogCat::Sip, LogLevel::Info, text, static_cast<long>(id));
        endOfCallRule("ZtSipUserAgent::ProcessSipMessage (LOCAL_STATUS)");
    };
    switch (status) {
    case ZTSIP_LOCAL_STATUS_TIMER_B:
        if (line && !line->reInvite)
            disconnect("ZTSIP_LOCAL_STATUS_TIMER_B: >>> DISCONNECTED connId=%ld <<<");
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZTSIP_LOCAL_STATUS_TIMER_B: INVITE TX TIMEOUT-no resp");
        break;
    case ZTSIP_LOCAL_STATUS_TIMER_F:
        if (m->cseq_method == ZTSIP_METHOD_BYE || m->cseq_method == ZTSIP_METHOD_SUBSCRIBE)
            disconnect("ZTSIP_LOCAL_STATUS_TIMER_F: >>> DISCONNECTED connId=%ld <<<");
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZTSIP_LOCAL_STATUS_TIMER_F: non-INVITE TX TIMEOUT-no resp, method %d",
            static_cast<int>(m->cseq_method));
        if (line && m->cseq_method == ZTSIP_METHOD_REFER)
            transferFinished(id, false);
        break;
    case ZTSIP_LOCAL_STATUS_CLEAR_STUCK_DIALOG:
        disconnect("ZTSIP_LOCAL_STATUS_CLEAR_STUCK_DIALOG: >>> DISCONNECTED connId=%ld <<<");
        log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_LOCAL_STATUS_CLEAR_STUCK_DIALOG: Clear stuck dialog");
        break;
    case ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR:
        log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR: >>> DISCONNECTED connId=%ld <<<",
            static_cast<long>(id));
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR: PORT_CONFIG_ERR-app sending BYE");
        if (line)
            SendMessage(id, ZTSIP_METHOD_BYE, 0, 0, nullptr, nullptr, nullptr, nullptr);
        else
            log()->Log(LogCat::Sip, LogLevel::Info,
                "ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR: pDialogContext was null -- probably bouncing config and/or "
                "server, just ignore");
        endOfCallRule("ZtSipUserAgent::ProcessSipMessage (LOCAL_STATUS)");
        break;
    case ZTSIP_LOCAL_STATUS_WATCHER_LAPSED:
        // So does one that stopped refreshing.
        if (line && line->subscription)
            endWatch(id, "ZTSIP_LOCAL_STATUS_WATCHER_LAPSED");
        break;
    case ZTSIP_LOCAL_STATUS_TIMER_2XX:
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZTSIP_LOCAL_STATUS_TIMER_2XX: 2XX retrans fail-app sending BYE");
        if (line)
            SendMessage(id, ZTSIP_METHOD_BYE, 0, 0, nullptr, nullptr, nullptr, nullptr);
        break;
    default:
        log()->Log(LogCat::Sip, LogLevel::Info, "LOCAL_STATUS: status_code=%d", status);
        break;
    }
    if (status >= 36 && status <= 40)
        RegistrationState(0);
}

std::string ZtSipUserAgent::SplitReferTo(std::string& referTo)
{
    bool angle = false;
    std::size_t question = std::string::npos;
    // From the first character: a URI in angle brackets must keep its ">".
    for (std::size_t i = 0; i < referTo.size(); ++i) {
        if (referTo[i] == '<')
            angle = true;
        if (referTo[i] == '?') {
            question = i;
            break;
        }
    }
    if (question == std::string::npos)
        return {};
    const std::size_t replaces = referTo.find("Replaces", question);
    const std::string headers = referTo.substr(question);
    referTo.erase(question);
    if (angle)
        referTo += '>';
    if (replaces == std::string::npos)
        return {};
    const std::size_t equals = headers.find('=', replaces - question);
    if (equals == std::string::npos)
        return {};
    std::string value;
    for (std::size_t i = equals + 1; i < headers.size(); ++i) {
        if (headers[i] == '%' && i + 2 < headers.size() && hexValue(headers[i + 1]) >= 0
            && hexValue(headers[i + 2]) >= 0) {
            value += static_cast<char>(hexValue(headers[i + 1]) * 16 + hexValue(headers[i + 2]));
            i += 2;
        } else {
            value += headers[i];
        }
    }
    if (angle && !value.empty() && value.back() == '>')
        value.pop_back();
    return value;
}

void ZtSipUserAgent::handleRefer(ztsip_msg* m, ztsip_dialog* dialog)
{
    const std::string referredBy = get(m, 78);
    log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_REFER: Incoming REFER%s%s",
        referredBy.size() > 4 ? ", REFERRED BY: " : "", referredBy.size() > 4 ? referredBy.c_str() : "");
    const int id = findLine(m, dialog);
    // The call to the referred party takes the first free line; none free
    // refuses the REFER.
    const int free = firstFreeLine(2);
    if (id < 3) {
        if (free < 0) {
            SendMessage(id, ZTSIP_METHOD_RESPONSE, ZTSIP_METHOD_REFER, 503, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        log()->Log(LogCat::Sip, LogLevel::Info, "Accept REFER (Y/N)?: ");
        SendMessage(id, ZTSIP_METHOD_RESPONSE, ZTSIP_METHOD_REFER, 202, nullptr, nullptr, nullptr, nullptr);
    } else if (free < 0) {
        return;
    }
    log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_REFER: Initiating INVITE to REFER'd URI on connid %ld",
        static_cast<long>(free));
    std::string referTo = get(m, 66);
    const std::string replaces = SplitReferTo(referTo);
    m_lines[free].referring = dialog;
    // The new call's Contact is the panel's own ("*"): the REFER's To names
    // the panel's address of record, where the far end's BYE would not
    // reach it.
    SendMessage(free, ZTSIP_METHOD_INVITE, 0, 0, referTo.c_str(), "*", referredBy.c_str(), replaces.c_str());
}

void ZtSipUserAgent::handleNotify(int id, ztsip_msg* m)
{
    static const char* const c_packages[] = { "REFER", "PRESENCE", "message-summary", "UNKNOWN" };
    const uint32_t package = m->event_package;
    log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_NOTIFY: Got NOTIFY for event %s length %ld",
        package < 4 ? c_packages[package] : "NOT IN TABLE", static_cast<long>(m->content_length));
    if (package == 2 && m->body && m->content_length)
        ParseMessageSummary(m);
    if (package == 0 && id < 3 && m_lines[id].transferPending && !transferProgress(id, m))
        return; // the transfer failed: the call stays as it was
    if (m->subscr_state_id != 0 || id >= 3)
        return;
    SipLine& line = m_lines[id];
    line.subscription = false;
    log()->Log(LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_NOTIFY: Subscription TERMINATED");
    if (package == 1 || package == 2) {
        ClearDialogContext(id);
    } else if (package == 0) {
        if (line.callRequest && line.transferPending) {
            log()->Log(
                LogCat::Sip, LogLevel::Info, "ZTSIP_METHOD_NOTIFY: Terminating transferred call on connection %d", id);
            SendMessage(id, ZTSIP_METHOD_BYE, 0, 0, nullptr, nullptr, nullptr, nullptr);
        } else if (!line.callRequest) {
            ClearDialogContext(id);
        }
    }
}

void ZtSipUserAgent::ParseMessageSummary(ztsip_msg* m)
{
    const std::string body(reinterpret_cast<const char*>(m->body), m->content_length);
    const std::size_t waiting = body.find("Messages-Waiting:");
    if (waiting != std::string::npos) {
        std::string word;
        for (std::size_t i = waiting + 17; i < body.size() && body[i] != '\r' && body[i] != '\n' && word.size() < 60;
             ++i)
            if (std::isalpha(static_cast<unsigned char>(body[i])))
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(body[i])));
        m_messageWaiting = word == "yes";
    }
    const std::size_t voice = body.find("Voice-Message:");
    if (voice != std::string::npos) {
        const char* at = body.c_str() + voice + 14;
        m_counts[0] = copyDigits(at, '/');
        m_counts[1] = copyDigits(at, '(');
        m_counts[2] = copyDigits(at, '/');
        m_counts[3] = copyDigits(at, ')');
    }
    MessageWaitingReport(m_messageWaiting, m_counts[0], m_counts[1], m_counts[2], m_counts[3]);
}

void ZtSipUserAgent::CheckForHold(ztsip_msg* m, SipLine& line)
{
    if (line.remoteHold) {
        log()->Log(LogCat::Sip, LogLevel::Info,
            "ZtSipUserAgent::CheckForHold >>> INCOMING RE-INVITE/UPDATE connid=%ld, OFF HOLD <<<",
            static_cast<long>(line.connectionId));
        line.remoteHold = false;
        return;
    }
    bool held = !m->sdp && m->type == ZTSIP_METHOD_INVITE;
    if (m->sdp && m->sdp_text) {
        const ztsdp_parms* sdp = m->sdp;
        if (sdp->media_count > 0 && sdp->media[0] && sdp->media[0]->direction == 3)
            held = true;
        const ztsdp_ref& c = sdp->conn_addr;
        if (c.length >= 7 && c.offset + c.length <= m->sdp_length
            && std::strncmp(m->sdp_text + c.offset, "0.0.0.0", 7) == 0)
            held = true;
    }
    if (held) {
        log()->Log(LogCat::Sip, LogLevel::Info,
            "ZtSipUserAgent::CheckForHold >>> INCOMING RE-INVITE/UPDATE connid=%ld, ON HOLD <<<",
            static_cast<long>(line.connectionId));
        line.remoteHold = true;
    }
}
