// The outcome of a transfer the master asked for: the REFER's answer and
// the far end's NOTIFYs (RFC 3515) tell whether the transferred call was
// answered; the master hears "^PHN-TRANSFERRED," only then, and a refusal
// leaves the panel's call as it was.
#include "sip/ZtSipUserAgent.h"

#include "base/Logger.h"
#include "sip/ztsip_msg.h"

#include <cctype>
#include <cstring>

namespace {

// The status of a "message/sipfrag" body ("SIP/2.0 486 Busy Here"); 0 when
// the body holds none.
int sipfragStatus(const ztsip_msg* m)
{
    static constexpr char c_version[] = "SIP/2.0 ";
    constexpr std::size_t c_versionLength = sizeof c_version - 1;
    if (!m->body || m->content_length < c_versionLength + 3
        || std::strncmp(reinterpret_cast<const char*>(m->body), c_version, c_versionLength) != 0)
        return 0;
    int status = 0;
    for (std::size_t i = c_versionLength; i < c_versionLength + 3; ++i) {
        if (!std::isdigit(m->body[i]))
            return 0;
        status = status * 10 + (m->body[i] - '0');
    }
    return status;
}

} // namespace

bool ZtSipUserAgent::transferProgress(int id, ztsip_msg* m)
{
    const int status = sipfragStatus(m);
    const bool ended = m->subscr_state_id == 0;
    if (status >= 300 || (ended && status < 200)) {
        Logger::Instance()->Log(LogCat::Sip, LogLevel::Warn,
            "ZtSipUserAgent::transferProgress the transfer of connection %d failed: %d", id, status);
        transferFinished(id, false);
        return false;
    }
    if (ended)
        transferFinished(id, true);
    return true;
}

void ZtSipUserAgent::transferFinished(int id, bool done)
{
    SipLine& line = m_lines[id];
    const int target = line.transferTarget;
    line.transferTarget = -1;
    // A failed transfer keeps the call: nothing is left to end it by.
    if (!done)
        line.transferPending = false;
    TransferReport(line.port, target, done);
}
