#include "event/CommunicationDispatcher.h"

#include "base/Logger.h"
#include "event/ComEventNotification.h"
#include "event/Router.h"

CommunicationDispatcher* CommunicationDispatcher::m_CommunicationDispatcherInstance = nullptr;

CommunicationDispatcher* CommunicationDispatcher::getInstance()
{
    static CommunicationDispatcher* const instance = m_CommunicationDispatcherInstance = new CommunicationDispatcher();
    return instance;
}

namespace {

bool validKind(int kind, const char* operation)
{
    if (kind >= 0 && kind < CommunicationDispatcher::c_kindCount)
        return true;
    Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Diag, "Invalid ComEvent %d in %s", kind, operation);
    return false;
}

bool validSlot(int slot, const char* operation)
{
    if (slot >= 0 && slot < CommunicationDispatcher::c_slotCount)
        return true;
    Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Diag, "Invalid slot %d in %s", slot, operation);
    return false;
}

} // namespace

int CommunicationDispatcher::registerObject(ComEventNotification* subscriber, int kind)
{
    if (!validKind(kind, "registerObject"))
        return -1;
    std::lock_guard<std::mutex> lock(m_registerMutex);
    for (auto& slot : m_subscribers[kind]) {
        ComEventNotification* held = slot.load();
        if (held == subscriber)
            return 0;
        if (!held) {
            slot.store(subscriber);
            return 0;
        }
    }
    Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Diag,
        "Too many registered objects in registerObject for ComEvent %d (Max supported=%d)", kind, c_slotCount);
    return -1;
}

int CommunicationDispatcher::setNotificationObject(int kind, int slot, ComEventNotification* subscriber)
{
    if (!validKind(kind, "setNotificationObject") || !validSlot(slot, "setNotificationObject"))
        return -1;
    std::lock_guard<std::mutex> lock(m_registerMutex);
    m_subscribers[kind][slot].store(subscriber);
    return 0;
}

ComEventNotification* CommunicationDispatcher::getNotificationObject(int kind, int slot)
{
    if (!validKind(kind, "getNotificationObject") || !validSlot(slot, "getNotificationObject"))
        return nullptr;
    return m_subscribers[kind][slot].load();
}

template <class Call> int CommunicationDispatcher::broadcast(int kind, Call&& call)
{
    for (auto& slot : m_subscribers[kind])
        if (ComEventNotification* subscriber = slot.load())
            call(subscriber);
    return 0;
}

int CommunicationDispatcher::masterOnline()
{
    Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Info, "CommunicationDispatcher::masterOnline");
    return broadcast(ComMasterOnline, [](ComEventNotification* s) { s->onMasterOnline(); });
}

int CommunicationDispatcher::masterOffline()
{
    Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Info, "CommunicationDispatcher::masterOffline");
    return broadcast(ComMasterOffline, [](ComEventNotification* s) { s->onMasterOffline(0); });
}

int CommunicationDispatcher::onlineAddress(int systemNumber, int deviceNumber)
{
    return broadcast(
        ComOnlineAddress, [&](ComEventNotification* s) { s->onOnlineAddress(systemNumber, deviceNumber); });
}

int CommunicationDispatcher::setTimeAndDate()
{
    return broadcast(ComSetTimeAndDate, [](ComEventNotification* s) { s->onSetTimeAndDate(); });
}

int CommunicationDispatcher::serialNumberChanged()
{
    return broadcast(ComSerialNumberChanged, [](ComEventNotification* s) { s->onSerialNumberChanged(); });
}

int CommunicationDispatcher::customEventReceived(int value1, int value2, int value3, const nStringVariant* text)
{
    return broadcast(ComCustomEvent, [&](ComEventNotification* s) { s->onCustomEvent(value1, value2, value3, text); });
}

int CommunicationDispatcher::connectionStatus(int status)
{
    return broadcast(ComConnectionStatus, [&](ComEventNotification* s) { s->onConnectionStatus(status); });
}

int CommunicationDispatcher::ftpError(int fileType, int errorCode)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPError(fileType, errorCode); });
}

int CommunicationDispatcher::ftpReceiveStart(const char* fileName, uint32_t size)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPReceiveStart(fileName, size); });
}

int CommunicationDispatcher::ftpReceiveProgress(const char* fileName, uint32_t done, uint32_t total)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPReceiveUpdate(fileName, done, total); });
}

int CommunicationDispatcher::ftpReceiveComplete(const char* fileName, int success)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPReceiveComplete(fileName, success); });
}

int CommunicationDispatcher::ftpFileSize(const char* fileName, uint32_t size)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPFileSize(fileName, size); });
}

int CommunicationDispatcher::ftpProgress(const char* fileName, uint32_t done, uint32_t total)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPProgress(fileName, done, total); });
}

int CommunicationDispatcher::ftpFileEnd(const char* fileName, uint32_t size)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPFileEnd(fileName, size); });
}

int CommunicationDispatcher::ftpBatchStart(int fileCount)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPBatchStart(fileCount); });
}

int CommunicationDispatcher::ftpBatchEnd()
{
    return broadcast(ComFileTransfer, [](ComEventNotification* s) { s->onFTPBatchEnd(); });
}

int CommunicationDispatcher::ftpFileError(int first, int second)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPFileError(first, second); });
}

int CommunicationDispatcher::ftpWriteProgress(uint32_t done, uint32_t total)
{
    return broadcast(ComFileTransfer, [&](ComEventNotification* s) { s->onFTPWriteProgress(done, total); });
}

void CommunicationDispatcher::request(int request, void* data, const char* text)
{
    callRouters(c_linkPort, [&](Router* router) {
        router->miscCommunication(request, data, text);
        return 0;
    });
}

void CommunicationDispatcher::sendMasterStatus()
{
    request(SendMasterStatus, nullptr, nullptr);
}

uint16_t CommunicationDispatcher::getSystemNumber()
{
    uint16_t number = 0;
    request(GetSystemNumber, &number, nullptr);
    return number;
}

void CommunicationDispatcher::setUserPassword(const char* user, const char* password)
{
    request(SetUserPassword, const_cast<char*>(user), password);
}

void CommunicationDispatcher::sendTimeDate(const struct tm* time)
{
    request(SendTimeDate, const_cast<struct tm*>(time), nullptr);
}

void CommunicationDispatcher::setDeviceNumber(uint16_t number)
{
    request(SetDeviceNumber, &number, nullptr);
}

uint16_t CommunicationDispatcher::getDeviceNumber()
{
    uint16_t number = 0;
    request(GetDeviceNumber, &number, nullptr);
    return number;
}

void CommunicationDispatcher::setRfbServerState(int state)
{
    request(SetRfbServerState, &state, nullptr);
}
