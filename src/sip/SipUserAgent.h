// The facade the application registry holds: every operation goes to the
// implementation, the user agent; without one each answers as an absent
// telephone does (ISipUserAgent's own bodies).
#pragma once

#include "core/ISipUserAgent.h"

struct SipServices;

class SipUserAgent : public ISipUserAgent {
public:
    // The program's facade over ZtSipUserAgent::Instance, made by the first
    // call over the services the agent works through.
    static SipUserAgent* Instance(const SipServices& services);
    // The program's facade once made; null before.
    static SipUserAgent* Instance();
    // A facade over the given implementation, which it then owns (may be null).
    explicit SipUserAgent(ISipUserAgent* implementation);
    ~SipUserAgent() override;
    SipUserAgent(const SipUserAgent&) = delete;
    SipUserAgent& operator=(const SipUserAgent&) = delete;

    int GetRegistrationState() override;
    bool IsCallActive() override;
    bool AllLinesIdle() override;
    void Call(const char* address, int a, int b, uint16_t mode) override;
    int MakeCall(const char* number, uint16_t port, int* connectionId) override;
    int Answer(uint16_t port, int* connectionId) override;
    void EndAllCallsNotify() override;
    void EndIntercomCall() override;
    // Re-registers once the lines are idle when that was asked for.
    int EndCall(int connectionId) override;
    int DeclineCall(int connectionId) override;
    int Hold(int connectionId) override;
    void ModifyStream(const char* command, int a, int b, int c, int d, int e) override;
    bool IsMicMuted() override;
    bool IsSipSupported() override;
    void ConfigUpdate() override;
    int SendDtmf(int event, int volume, int duration) override;
    void DtmfReceive(bool end, int event, uint32_t timestamp, int volume, int duration) override;
    int Transfer(int connectionId, int target) override;
    int Redial(uint16_t port) override;
    const char* GetLastNumber() override;
    void SetPrivacy(bool on) override;
    bool GetPrivacy() override;
    void SetAutoAnswer(bool on) override;
    bool GetAutoAnswer() override;
    void MessageWaiting() override;
    void LineState() override;
    void Disconnect() override;
    void setReRegisterAfterCallEnd(bool on) override;
    bool getReRegisterAfterCallEnd() override;

private:
    ISipUserAgent* m_impl;
    ISipUserAgent m_absent;
    ISipUserAgent& impl() { return m_impl ? *m_impl : m_absent; }
};
