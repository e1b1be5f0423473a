// The protocol device's receive side: every message the stack routes to the
// device is accepted or refused by the connection state, dispatched to one
// handler per command, and turned into calls on the device's listeners and
// the answers the protocol asks for.
//
// Every handler checks the received length before it reads a field: a
// message shorter than its command's layout, or a text whose characters
// (two bytes each for 16-bit texts) run past the message, is logged and
// dropped. The master's restart request is answered at once but reaches the
// listeners only 2 s later, from the stack's periodic check, so the
// receiving transport's thread never sleeps. The device itself never acts on
// the machine: a restart is the listeners' business.
//
// The listener list is set up and torn down with the link, not while
// messages flow; the listeners are called with no lock of the device held.
#pragma once

#include "vorp/VorpBaseDevice.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <vector>

class VorpFileTransferEndpoint;
class VorpListener;
class VorpMessageView;
class VorpString;

class VorpDeviceHandler : public VorpBaseDevice {
public:
    // The pause between answering a restart request and passing it on.
    static constexpr uint64_t c_rebootDelayMs = 2000;

    VorpDeviceHandler();
    ~VorpDeviceHandler() override;

    void onMessageEvent(uint8_t* message, int length) override;
    void checkDeviceTimeout() override;
    void setDeviceNumber(uint16_t number) override;
    void setConnectionStatus(uint8_t state) override;

    // Adding the listener that is already last changes nothing.
    void addListener(VorpListener* listener);
    void removeListener(VorpListener* listener);
    void setFileTransfer(VorpFileTransferEndpoint* endpoint) { m_fileTransfer = endpoint; }

    // One handler per command; each gets the message from its flags on and
    // the received length.
    virtual void handleDynamicAddress(uint8_t* message, int length);
    virtual void handleLevelValue(uint8_t* message, int length);
    virtual void handleOutputChannelOn(uint8_t* message, int length);
    virtual void handleOutputChannelOff(uint8_t* message, int length);
    virtual void handleString(uint8_t* message, int length);
    virtual void handleCommand(uint8_t* message, int length);
    virtual void handleFileTransferMessage(uint8_t* message, int length);
    virtual void handlePingRequest(uint8_t* message, int length);
    virtual void handleBlinkMessage(uint8_t* message, int length);
    virtual void handleSetTimeDate(uint8_t* message, int length);
    virtual void handleGetTimeDate(uint8_t* message, int length);
    virtual void handleGetTimeDateRequest(uint8_t* message, int length);
    virtual void handleSetSerialNumber(uint8_t* message, int length);
    virtual void handleReboot(uint8_t* message, int length);
    virtual void handleSetIdentifyMode(uint8_t* message, int length);
    virtual void handleSetDeviceNumber(uint8_t* message, int length);
    virtual void handleMasterStatus(uint8_t* message, int length);
    virtual void handleStandbyResponse(uint8_t* message, int length);
    virtual void handleGoToStandby(uint8_t* message, int length);
    virtual void handleStandbyPingResponse(uint8_t* message, int length);
    // 0x0205, 0x0207, 0x0208, 0x0209, 0x020A, 0x020C, 0x020D: accepted, ignored.
    virtual void handleReserved(uint16_t command, uint8_t* message, int length);

protected:
    void onConnectionStatusChanged(uint8_t state) override;

    // Calls f on every listener, on a copy of the list.
    template <typename F> void forEachListener(F&& f)
    {
        const std::vector<VorpListener*> listeners = m_listeners;
        for (VorpListener* listener : listeners)
            f(*listener);
    }

private:
    void dispatchRegistered(uint16_t command, uint8_t* message, int length);
    // Whether the message holds count data bytes from offset; logs when not.
    bool fits(const VorpMessageView& view, int offset, int count, const char* handler);
    // A text record at the data offset (type, length, characters), checked
    // against the message; false (logged) when it runs past the end.
    bool readText(const VorpMessageView& view, int offset, VorpString& text, const char* handler);
    void channelEvent(uint8_t* message, int length, bool on, const char* handler);
    // The port and text of a text record (strings, commands).
    bool readTextRecord(uint8_t* message, int length, uint16_t& port, VorpString& text, const char* handler);
    void answerStatus(const VorpMessageView& view, uint16_t command, uint8_t status);
    void acknowledge(const VorpMessageView& view, const char* handler);
    // A master's date and time the clock may be set to; false (logged) when not.
    bool calendarTime(const std::tm& time, const char* handler);

    KvLogger* m_handlerLog;
    std::vector<VorpListener*> m_listeners;
    VorpFileTransferEndpoint* m_fileTransfer = nullptr;
    std::atomic<uint64_t> m_rebootDue { 0 };
    std::atomic<uint16_t> m_rebootValue { 0 };
};
