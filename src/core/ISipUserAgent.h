// The SIP telephone, registered when the platform supports SIP.
// The application's registry holds it (App::getSipUserAgent / App::setSipUserAgent).
// The bodies here are what an absent telephone answers: operations on a call
// fail with -1, queries answer 0 or false, all lines count as idle.
#pragma once

#include <cstdint>

class ISipUserAgent {
public:
    virtual ~ISipUserAgent() = default;

    // 0 not registered, 1 registered, 2 removal under way.
    virtual int GetRegistrationState() { return 0; }
    virtual bool IsCallActive() { return false; }
    // Lines 0 and 1 neither in use, nor held, nor asked for.
    virtual bool AllLinesIdle() { return true; }
    // A media call without signalling; mode 0..2.
    virtual void Call(const char* /*address*/, int /*a*/, int /*b*/, uint16_t /*mode*/) { }
    // Connection ids name lines 0..2; results are -1 on failure.
    virtual int MakeCall(const char* /*number*/, uint16_t /*port*/, int* /*connectionId*/) { return -1; }
    virtual int Answer(uint16_t /*port*/, int* /*connectionId*/) { return -1; }
    virtual void EndAllCallsNotify() { }
    virtual void EndIntercomCall() { }
    virtual int EndCall(int /*connectionId*/) { return -1; }
    virtual int DeclineCall(int /*connectionId*/) { return -1; }
    // Toggles hold.
    virtual int Hold(int /*connectionId*/) { return -1; }
    virtual void ModifyStream(const char* /*command*/, int, int, int, int, int) { }
    virtual bool IsMicMuted() { return false; }
    virtual bool IsSipSupported() { return false; }
    // Re-reads the SIP settings and restarts the service.
    virtual void ConfigUpdate() { }
    virtual int SendDtmf(int /*event*/, int /*volume*/, int /*duration*/) { return 0; }
    virtual void DtmfReceive(bool /*end*/, int /*event*/, uint32_t /*timestamp*/, int /*volume*/, int /*duration*/) { }
    virtual int Transfer(int /*connectionId*/, int /*target*/) { return -1; }
    virtual int Redial(uint16_t /*port*/) { return -1; }
    virtual const char* GetLastNumber() { return nullptr; }
    virtual void SetPrivacy(bool /*on*/) { }
    virtual bool GetPrivacy() { return false; }
    virtual void SetAutoAnswer(bool /*on*/) { }
    virtual bool GetAutoAnswer() { return false; }
    virtual void MessageWaiting() { }
    virtual void LineState() { }
    // Removes the registration when there is one.
    virtual void Disconnect() { }
    virtual void setReRegisterAfterCallEnd(bool /*on*/) { }
    virtual bool getReRegisterAfterCallEnd() { return false; }
};
