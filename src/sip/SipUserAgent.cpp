/*
 * Passes telephone operations on to the implementation through impl(), which falls back to
 * m_absent. MakeCall, EndCall and DeclineCall test the pointer themselves instead, so that they
 * return -1 without an implementation and log before they forward. EndCall also carries out a
 * configuration update that was put off until the lines are free. The first Instance(services)
 * call builds the facade over the agent and publishes it in g_instance, which the overload without
 * arguments reads.
 */
#include "sip/SipUserAgent.h"

#include "base/Logger.h"
#include "sip/ZtSipUserAgent.h"

#include <atomic>

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

namespace {

std::atomic<SipUserAgent*> g_instance { nullptr };

} // namespace

SipUserAgent* SipUserAgent::Instance(const SipServices& services)
{
    // The initializer of a local static runs once even when threads arrive together, so the
    // services given to later calls are ignored.
    static SipUserAgent* s_instance = [&services] {
        log()->Log(LogCat::Sip, LogLevel::Info, "SipUserAgent Instance");
        auto* made = new SipUserAgent(ZtSipUserAgent::Instance(services));
        // Stored only after construction, so the other overload sees either null or a finished
        // facade.
        g_instance.store(made);
        return made;
    }();
    return s_instance;
}

SipUserAgent* SipUserAgent::Instance()
{
    return g_instance.load();
}

SipUserAgent::SipUserAgent(ISipUserAgent* implementation)
    : m_impl(implementation)
{
}

SipUserAgent::~SipUserAgent()
{
    log()->Log(LogCat::Sip, LogLevel::Info, "SipUserAgent destructor");
    delete m_impl;
}

int SipUserAgent::GetRegistrationState()
{
    return impl().GetRegistrationState();
}
bool SipUserAgent::IsCallActive()
{
    return impl().IsCallActive();
}
bool SipUserAgent::AllLinesIdle()
{
    return impl().AllLinesIdle();
}
void SipUserAgent::Call(const char* address, int a, int b, uint16_t mode)
{
    impl().Call(address, a, b, mode);
}

int SipUserAgent::MakeCall(const char* number, uint16_t port, int* connectionId)
{
    if (!m_impl)
        return -1;
    // A null number is logged as empty text, because %s must not receive null; the pointer itself
    // is forwarded unchanged.
    log()->Log(LogCat::Sip, LogLevel::Info, "Calling phone number %s", number ? number : "");
    return m_impl->MakeCall(number, port, connectionId);
}

int SipUserAgent::Answer(uint16_t port, int* connectionId)
{
    return impl().Answer(port, connectionId);
}
void SipUserAgent::EndAllCallsNotify()
{
    impl().EndAllCallsNotify();
}
void SipUserAgent::EndIntercomCall()
{
    impl().EndIntercomCall();
}

int SipUserAgent::EndCall(int connectionId)
{
    if (!m_impl)
        return -1;
    log()->Log(LogCat::Sip, LogLevel::Info, "SipUserAgent::EndCall Ending call for connectionId %d", connectionId);
    const int result = m_impl->EndCall(connectionId);
    // Asked after the hang-up, so that the line just ended can already count as free. The call's
    // own result is returned whatever the update does.
    if (!m_impl->getReRegisterAfterCallEnd())
        return result;
    if (m_impl->AllLinesIdle()) {
        m_impl->ConfigUpdate();
        // One update serves the request. Without the clearing, each later EndCall that finds the
        // lines idle would start another one. While a line is still busy the flag stays set for a
        // later EndCall.
        m_impl->setReRegisterAfterCallEnd(false);
    } else {
        // Both values are known in this branch, so they are written as constants: the request is
        // set and the lines are not idle.
        log()->Log(
            LogCat::Sip, LogLevel::Info, "SipUserAgent::EndCall m_reRegisterAfterCallEnd=%d, AllLinesIdle=%d", 1, 0);
    }
    return result;
}

int SipUserAgent::DeclineCall(int connectionId)
{
    if (!m_impl)
        return -1;
    log()->Log(LogCat::Sip, LogLevel::Info, "Declining call for connectionId %d", connectionId);
    return m_impl->DeclineCall(connectionId);
}

int SipUserAgent::Hold(int connectionId)
{
    return impl().Hold(connectionId);
}
void SipUserAgent::ModifyStream(const char* command, int a, int b, int c, int d, int e)
{
    impl().ModifyStream(command, a, b, c, d, e);
}
bool SipUserAgent::IsMicMuted()
{
    return impl().IsMicMuted();
}
bool SipUserAgent::IsSipSupported()
{
    return impl().IsSipSupported();
}
void SipUserAgent::ConfigUpdate()
{
    impl().ConfigUpdate();
}
int SipUserAgent::SendDtmf(int event, int volume, int duration)
{
    return impl().SendDtmf(event, volume, duration);
}
void SipUserAgent::DtmfReceive(bool end, int event, uint32_t timestamp, int volume, int duration)
{
    impl().DtmfReceive(end, event, timestamp, volume, duration);
}
int SipUserAgent::Transfer(int connectionId, int target)
{
    return impl().Transfer(connectionId, target);
}
int SipUserAgent::Redial(uint16_t port)
{
    return impl().Redial(port);
}
const char* SipUserAgent::GetLastNumber()
{
    return impl().GetLastNumber();
}
void SipUserAgent::SetPrivacy(bool on)
{
    impl().SetPrivacy(on);
}
bool SipUserAgent::GetPrivacy()
{
    return impl().GetPrivacy();
}
void SipUserAgent::SetAutoAnswer(bool on)
{
    impl().SetAutoAnswer(on);
}
bool SipUserAgent::GetAutoAnswer()
{
    return impl().GetAutoAnswer();
}
void SipUserAgent::MessageWaiting()
{
    impl().MessageWaiting();
}
void SipUserAgent::LineState()
{
    impl().LineState();
}
void SipUserAgent::Disconnect()
{
    impl().Disconnect();
}
void SipUserAgent::setReRegisterAfterCallEnd(bool on)
{
    impl().setReRegisterAfterCallEnd(on);
}
bool SipUserAgent::getReRegisterAfterCallEnd()
{
    return impl().getReRegisterAfterCallEnd();
}
