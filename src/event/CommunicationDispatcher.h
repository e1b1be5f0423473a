// The control link's own state, for the parts of the panel that follow it,
// and requests to the link from the setup pages.
//
// Broadcasts: subscribers (ComEventNotification) register for kinds of event,
// up to c_slotCount per kind; when the link reports an event every subscriber
// of its kind is called, in slot order, on the reporting thread (the transport
// threads, the file-transfer time-out thread).
//
// Requests: each calls Router::miscCommunication on every router registered
// for port 1, where the control link answers (it registers on every port).
// The master password of setUserPassword passes through as the routers'
// text and is never logged here.
//
// Subscribers register at start-up and never leave; the table's slots are
// atomic, so a broadcast needs no lock. It holds no channel or level data.
#pragma once

#include "event/Dispatcher.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

class ComEventNotification;
class nStringVariant;

enum ComEvent : int {
    ComMasterOnline = 0,
    ComMasterOffline = 1,
    ComOnlineAddress = 2,
    ComSetTimeAndDate = 3,
    ComSerialNumberChanged = 4,
    // 5 to 8: no event in this program.
    ComCustomEvent = 9,
    ComFileTransfer = 10,
    ComConnectionStatus = 11,
};

class CommunicationDispatcher : public Dispatcher {
public:
    static constexpr int c_kindCount = 12;
    static constexpr int c_slotCount = 11;
    static constexpr uint16_t c_linkPort = 1;

    // The requests' numbers, as the link knows them.
    enum Request : int {
        SendMasterStatus = 1,
        GetSystemNumber = 3,
        SetUserPassword = 6,
        SendTimeDate = 7,
        SetDeviceNumber = 11,
        GetDeviceNumber = 12,
        SetRfbServerState = 13,
    };

    static CommunicationDispatcher* getInstance();
    static CommunicationDispatcher* m_CommunicationDispatcherInstance;

    // The program has one, from getInstance; tests make their own.
    CommunicationDispatcher() = default;

    // In the first slot of the kind that is empty or holds the subscriber
    // already: 0; -1 (logged) when every slot holds another one.
    int registerObject(ComEventNotification* subscriber, int kind);
    // -1 (logged) for a kind or slot out of range.
    int setNotificationObject(int kind, int slot, ComEventNotification* subscriber);
    // Null (logged) for a kind or slot out of range.
    ComEventNotification* getNotificationObject(int kind, int slot);

    // Broadcasts; each returns 0.
    int masterOnline();
    int masterOffline();
    int onlineAddress(int systemNumber, int deviceNumber);
    int setTimeAndDate();
    int serialNumberChanged();
    int customEventReceived(int value1, int value2, int value3, const nStringVariant* text);
    int connectionStatus(int status);
    int ftpError(int fileType, int errorCode);
    int ftpReceiveStart(const char* fileName, uint32_t size);
    int ftpReceiveProgress(const char* fileName, uint32_t done, uint32_t total);
    int ftpReceiveComplete(const char* fileName, int success);
    int ftpFileSize(const char* fileName, uint32_t size);
    int ftpProgress(const char* fileName, uint32_t done, uint32_t total);
    int ftpFileEnd(const char* fileName, uint32_t size);
    int ftpBatchStart(int fileCount);
    int ftpBatchEnd();
    int ftpFileError(int first, int second);
    int ftpWriteProgress(uint32_t done, uint32_t total);

    // Requests to the link; results of the routers are ignored.
    void sendMasterStatus();
    // 0 when no router answered.
    uint16_t getSystemNumber();
    // Keeps the user and password for the master connection.
    void setUserPassword(const char* user, const char* password);
    void sendTimeDate(const struct tm* time);
    void setDeviceNumber(uint16_t number);
    // 0 when no router answered.
    uint16_t getDeviceNumber();
    void setRfbServerState(int state);

private:
    template <class Call> int broadcast(int kind, Call&& call);
    void request(int request, void* data, const char* text);

    std::mutex m_registerMutex;
    std::atomic<ComEventNotification*> m_subscribers[c_kindCount][c_slotCount] = {};
};
