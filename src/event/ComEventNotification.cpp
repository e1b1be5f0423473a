#include "event/ComEventNotification.h"

void ComEventNotification::onMasterOnline() { }
void ComEventNotification::onMasterOffline(int) { }
void ComEventNotification::onConnectionStatus(int) { }
void ComEventNotification::onOnlineAddress(int, int) { }
void ComEventNotification::onSetTimeAndDate() { }
void ComEventNotification::onSerialNumberChanged() { }
void ComEventNotification::onReserved5() { }
void ComEventNotification::onReserved6() { }
void ComEventNotification::onReserved7() { }
void ComEventNotification::onReserved8(int) { }
void ComEventNotification::onCustomEvent(int, int, int, const nStringVariant*) { }
void ComEventNotification::onFTPError(int, int) { }
void ComEventNotification::onFTPReceiveStart(const char*, uint32_t) { }
void ComEventNotification::onFTPReceiveUpdate(const char*, uint32_t, uint32_t) { }
void ComEventNotification::onFTPReceiveComplete(const char*, int) { }
void ComEventNotification::onFTPFileSize(const char*, uint32_t) { }
void ComEventNotification::onFTPProgress(const char*, uint32_t, uint32_t) { }
void ComEventNotification::onFTPFileEnd(const char*, uint32_t) { }
void ComEventNotification::onFTPBatchStart(int) { }
void ComEventNotification::onFTPBatchEnd() { }
void ComEventNotification::onFTPFileError(int, int) { }
void ComEventNotification::onFTPWriteProgress(uint32_t, uint32_t) { }
