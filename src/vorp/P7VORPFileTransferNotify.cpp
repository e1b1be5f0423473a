// What a transfer tells the rest of the panel: progress to the
// communication dispatcher (which relays it to the setup pages), the sleep
// hold while the panel sends, the room made once for the files (through
// the hook the program installs), and the warning of a refused transfer.
#include "vorp/P7VORPFileTransfer.h"

#include "core/SetupInterface.h"
#include "event/CommunicationDispatcher.h"
#include "kv/kvLog.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "vorp/FileTransferRoom.h"
#include "vorp/VorpFileTransferCodes.h"

namespace {

CommunicationDispatcher* dispatcher()
{
    return CommunicationDispatcher::getInstance();
}

SleepManager* sleepManager()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->getSleepManager() : nullptr;
}

} // namespace

void P7VORPFileTransfer::purgeImageCacheOnce()
{
    if (m_imageCachePurged)
        return;
    FileTransferRoom::get()->makeRoom();
    m_imageCachePurged = true;
}

void P7VORPFileTransfer::holdSleep()
{
    if (m_sleepHeld)
        return;
    if (SleepManager* sleep = sleepManager())
        sleep->suspendSleep(SleepManager::SUSPEND_DEFAULT);
    m_sleepHeld = true;
}

void P7VORPFileTransfer::releaseSleep()
{
    if (!m_sleepHeld)
        return;
    if (SleepManager* sleep = sleepManager())
        sleep->resumeSleep(SleepManager::SUSPEND_DEFAULT);
    m_sleepHeld = false;
}

std::string P7VORPFileTransfer::receiveName()
{
    return m_receiveType == VorpFt::Firmware ? GetFileNameForObject(m_parentId, m_objectId) : m_fileName;
}

void P7VORPFileTransfer::notifyReceiveStart()
{
    dispatcher()->ftpReceiveStart(receiveName().c_str(), m_lFileTransferFileSize);
}

void P7VORPFileTransfer::notifyReceiveProgress()
{
    dispatcher()->ftpReceiveProgress(receiveName().c_str(), m_bytesDone, m_lFileTransferFileSize);
}

void P7VORPFileTransfer::notifyReceiveComplete(bool success)
{
    dispatcher()->ftpReceiveComplete(receiveName().c_str(), success ? 1 : 0);
}

int P7VORPFileTransfer::listingBurst()
{
    switch (LocalInfo::getInstance()->get(&LocalRecord::deviceTrelnet)) {
    case 2: // Ethernet
        return 25;
    case 3: // USB
        return 5;
    default:
        return 0;
    }
}

void P7VORPFileTransfer::FTPError(uint16_t fileType, uint16_t errorCode)
{
    kvLogDebug(m_log, "P7VORPFileTransfer::FTPError fileType=%d errorCode=%d", fileType, errorCode);
    if (errorCode == VorpFt::NakUnexpectedReceive || errorCode == VorpFt::NakUnexpectedSend
        || errorCode == VorpFt::NakDirExists)
        return;
    dispatcher()->ftpError(fileType, errorCode);
    if (m_sendPath == c_manifestPath)
        return;
    if (SetupInterface* setup = m_setup.get())
        setup->showWarningMessage(c_transferWarning, 0, true, GfString());
}
