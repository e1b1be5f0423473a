// A subscriber to the control link's own events (master online and offline,
// the online address, the clock, the serial number, custom events, file
// transfers, the connection status), registered with CommunicationDispatcher
// for the kinds it follows. Every operation does nothing unless overridden.
// Calls come on the thread that reports the event.
#pragma once

#include <cstdint>

class nStringVariant;

class ComEventNotification {
public:
    virtual ~ComEventNotification() = default;

    virtual void onMasterOnline();
    virtual void onMasterOffline(int reason);
    // 0 offline; 1 to 6 online by the link's encryption state (1 and 2, 3 and
    // 4, 5 and 6; the even value when the master's blink carries its flag);
    // 7 invalid user; 8 access not allowed.
    virtual void onConnectionStatus(int status);
    virtual void onOnlineAddress(int systemNumber, int deviceNumber);
    virtual void onSetTimeAndDate();
    virtual void onSerialNumberChanged();
    // Kinds 5 to 8: no event in this program.
    virtual void onReserved5();
    virtual void onReserved6();
    virtual void onReserved7();
    virtual void onReserved8(int value);
    virtual void onCustomEvent(int value1, int value2, int value3, const nStringVariant* text);
    virtual void onFTPError(int fileType, int errorCode);
    virtual void onFTPReceiveStart(const char* fileName, uint32_t size);
    virtual void onFTPReceiveUpdate(const char* fileName, uint32_t done, uint32_t total);
    virtual void onFTPReceiveComplete(const char* fileName, int success);
    virtual void onFTPFileSize(const char* fileName, uint32_t size);
    virtual void onFTPProgress(const char* fileName, uint32_t done, uint32_t total);
    virtual void onFTPFileEnd(const char* fileName, uint32_t size);
    virtual void onFTPBatchStart(int fileCount);
    virtual void onFTPBatchEnd();
    virtual void onFTPFileError(int first, int second);
    // A received image held in memory is being written out.
    virtual void onFTPWriteProgress(uint32_t done, uint32_t total);
};
