#include "bluetooth/BtAudioGateway.h"

#include "base/Logger.h"
#include "bluetooth/BtDbusCall.h"
#include "bluetooth/BtMachine.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

BtAudioGateway::BtAudioGateway(DBus::Connection& connection, BtMachine* owner)
    : DBus::InterfaceProxy("org.bluez.TelephonyQEL")
    , DBus::ObjectProxy(connection, c_path, "org.bluez")
    , m_owner(owner)
{
    log()->Print("BtAudioGateway::CTOR creating for:  %s\n", c_path);
    connect_signal(BtAudioGateway, VoiceDial, voiceDialStub);
    connect_signal(BtAudioGateway, CallAnswer, callAnswerStub);
    connect_signal(BtAudioGateway, CallTerminated, callTerminatedStub);
    connect_signal(BtAudioGateway, CallMuted, callMutedStub);
    connect_signal(BtAudioGateway, LastNumRedialReq, lastNumRedialReqStub);
}

BtAudioGateway::~BtAudioGateway() = default;

void BtAudioGateway::IncomingCall(const std::string& callerId)
{
    btdbus::send(*this, "IncomingCall", callerId);
}

void BtAudioGateway::OutgoingCall(const std::string& calleeId)
{
    btdbus::send(*this, "OutgoingCall", calleeId);
}

void BtAudioGateway::CancelCall()
{
    btdbus::send(*this, "CancelCall");
}

void BtAudioGateway::CallAnswered()
{
    btdbus::send(*this, "CallAnswered");
}

void BtAudioGateway::VoiceDial()
{
    log()->Print("BtAudioGateway:: VoiceDial() called\n");
}

void BtAudioGateway::CallAnswer()
{
    log()->Print("BtAudioGateway:: CallAnswered() called\n");
    m_owner->reportAudioGatewayEvent(0);
}

void BtAudioGateway::CallTerminated()
{
    log()->Print("BtAudioGateway:: CallTerminated() called\n");
    m_owner->reportAudioGatewayEvent(1);
}

void BtAudioGateway::CallMuted()
{
    log()->Print("BtAudioGateway:: CallMuted() called\n");
}

void BtAudioGateway::LastNumRedialReq()
{
    log()->Print("BtAudioGateway:: LastNumRedialReq() called\n");
    m_owner->reportAudioGatewayEvent(2);
}
