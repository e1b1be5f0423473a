// The outcome of a transfer the master asked for: the REFER's answer and
// the far end's NOTIFYs (RFC 3515) tell whether the transferred call was
// answered; the master hears "^PHN-TRANSFERRED," only then, and a refusal
// leaves the panel's call as it was. The far end may end the call first
// (its BYE before its final NOTIFY): the line then waits for that NOTIFY.
#include "sip/ZtSipUserAgent.h"

#include "base/Logger.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_tmr.h"

#include <cctype>
#include <cstring>

int ZtSipUserAgent::SipfragStatus(const uint8_t* body, uint32_t length)
{
    static constexpr char c_version[] = "SIP/2.0 ";
    constexpr std::size_t c_versionLength = sizeof c_version - 1;
    if (!body || length < c_versionLength + 3
        || std::strncmp(reinterpret_cast<const char*>(body), c_version, c_versionLength) != 0)
        return 0;
    int status = 0;
    for (std::size_t i = c_versionLength; i < c_versionLength + 3; ++i) {
        if (!std::isdigit(body[i]))
            return 0;
        status = status * 10 + (body[i] - '0');
    }
    return status;
}

ZtSipUserAgent::TransferState ZtSipUserAgent::TransferOutcome(int status, bool ended)
{
    // A final failure ends it at once; a subscription that ends without a
    // success tells of none.
    if (status >= 300 || (ended && status < 200))
        return TransferState::Failed;
    return ended ? TransferState::Done : TransferState::Pending;
}

bool ZtSipUserAgent::transferProgress(int id, ztsip_msg* m)
{
    const int status = SipfragStatus(m->body, m->content_length);
    switch (TransferOutcome(status, m->subscr_state_id == 0)) {
    case TransferState::Failed:
        Logger::Instance()->Log(LogCat::Sip, LogLevel::Warn,
            "ZtSipUserAgent::transferProgress the transfer of connection %d failed: %d", id, status);
        transferFinished(id, false);
        return false;
    case TransferState::Done:
        transferFinished(id, true);
        return true;
    case TransferState::Pending:
        break;
    }
    return true;
}

void ZtSipUserAgent::transferFinished(int id, bool done)
{
    SipLine& line = m_lines[id];
    const int target = line.transferTarget;
    const uint32_t port = line.port;
    line.transferTarget = -1;
    // A failed transfer keeps the call: nothing is left to end it by. A call
    // the far end ended already leaves nothing to keep.
    if (line.transferUntil)
        ClearDialogContext(id);
    else if (!done)
        line.transferPending = false;
    TransferReport(port, target, done);
}

bool ZtSipUserAgent::transferOutlivesCall(int id)
{
    SipLine& line = m_lines[id];
    if (!line.transferPending || line.transferTarget < 0)
        return false;
    Logger::Instance()->Log(LogCat::Sip, LogLevel::Info,
        "ZtSipUserAgent::transferOutlivesCall connection %d waits for the transfer's final NOTIFY", id);
    line.callDialog = false;
    line.connected = false;
    line.transferUntil = (ztsip_tmr_clock() + c_ztsipReferKeptMs) | 1;
    return true;
}

void ZtSipUserAgent::expireTransfers()
{
    AgentLock lock(*this);
    const uint32_t now = ztsip_tmr_clock();
    for (int id = 0; id < c_callLines; ++id) {
        const SipLine& line = m_lines[id];
        if (!line.inUse || !line.transferUntil || static_cast<int32_t>(now - line.transferUntil) < 0)
            continue;
        Logger::Instance()->Log(LogCat::Sip, LogLevel::Warn,
            "ZtSipUserAgent::expireTransfers the transfer of connection %d ended without its final NOTIFY", id);
        transferFinished(id, false);
    }
}
