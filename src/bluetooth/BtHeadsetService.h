// BlueZ's headset service of an audio device: connects it and reports its
// properties ("Connected", "SpeakerGain") to the Bluetooth manager. The
// headset's other signals are not used.
#pragma once

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <string>

class BtMachine;

class BtHeadsetService : public DBus::InterfaceProxy, public DBus::ObjectProxy {
public:
    BtHeadsetService(
        DBus::Connection& connection, const std::string& path, BtMachine* owner, const std::string& address);
    BtHeadsetService(DBus::Connection& connection, const std::string& path, BtMachine* owner);
    ~BtHeadsetService() override;

    // Sent without waiting; throws DBus::Error while sending.
    void Connect();

    virtual void Connected() { }
    virtual void Disconnected() { }
    virtual void AnswerRequested() { }
    virtual void Stopped() { }
    virtual void Playing() { }
    virtual void SpeakerGainChanged(uint16_t) { }
    virtual void MicrophoneGainChanged(uint16_t) { }
    virtual void CallTerminated() { }
    virtual void PropertyChanged(const std::string& name, const DBus::Variant& value);

private:
    void propertyChangedStub(const DBus::SignalMessage& signal);

    BtMachine* m_owner;
    std::string m_address;
};
