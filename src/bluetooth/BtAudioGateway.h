// The hands-free telephony extension of the BlueZ daemon
// ("org.bluez.TelephonyQEL" at "/org/bluez/qel"): the panel's call events go
// to the headset, the headset's call buttons come back to the manager.
#pragma once

#include <dbus-c++/dbus.h>

#include <string>

class BtMachine;

class BtAudioGateway : public DBus::InterfaceProxy, public DBus::ObjectProxy {
public:
    BtAudioGateway(DBus::Connection& connection, BtMachine* owner);
    ~BtAudioGateway() override;

    // Sent without waiting; throw DBus::Error while sending.
    void IncomingCall(const std::string& callerId);
    void OutgoingCall(const std::string& calleeId);
    void CancelCall();
    void CallAnswered();

    virtual void VoiceDial();
    virtual void CallAnswer();
    virtual void CallTerminated();
    virtual void CallMuted();
    virtual void LastNumRedialReq();

    static constexpr const char* c_path = "/org/bluez/qel";

private:
    void voiceDialStub(const DBus::SignalMessage&) { VoiceDial(); }
    void callAnswerStub(const DBus::SignalMessage&) { CallAnswer(); }
    void callTerminatedStub(const DBus::SignalMessage&) { CallTerminated(); }
    void callMutedStub(const DBus::SignalMessage&) { CallMuted(); }
    void lastNumRedialReqStub(const DBus::SignalMessage&) { LastNumRedialReq(); }

    BtMachine* m_owner;
};
