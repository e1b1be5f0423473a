// The panel's side of file transfer: disk files in and out of the user
// storage, directory operations on it, and the firmware entry point.
//
// Stop-and-wait: the master sends one block of at most 1400 bytes and waits
// for the acknowledgement; when the panel sends, it waits for the master's.
// A receive goes to a temporary file beside the target, flushed and renamed
// over it at the end, so an interrupted transfer never leaves half a file
// and a failed rename keeps the old one. When the disk cannot hold the new
// file beside the old one, the blocks are held in memory instead (bounded).
//
// Every name is put under the user root by VorpUserPath, which refuses
// what would leave it. Announced sizes are bounded by the free space.
//
// Log lines go to the logger category "vorpfiletransfer".
//
// Threads: messages arrive on the receiving transport's thread; the
// "FileTransferTimeout" thread ends a transfer whose deadline has passed
// (checked every 2 s, so up to 2 s late). Both act under m_mutex. Replies
// are queued on the device, which never calls back into us.
#pragma once

#include "base/NamedThread.h"
#include "core/ServiceRef.h"
#include "vorp/VorpFileTransfer.h"
#include "vorp/VorpFileTransferListener.h"
#include "vorp/VorpUffParser.h"
#include "vorp/VorpUserPath.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SetupInterface;

class P7VORPFileTransfer : public VorpFileTransfer, public VorpFileTransferListener {
public:
    enum State { Idle = 0, Receiving = 1, Sending = 2, WaitingAck = 3 };

    // startThread false: the owner drives checkTimeout itself (tests).
    // setup: the setup pages that show a refused transfer's warning.
    P7VORPFileTransfer(VorpBaseDevice* device, ServiceRef<SetupInterface> setup, bool startThread = true);
    ~P7VORPFileTransfer() override;

    void ProcessFileTransferFile(const VorpFileTransferRequest& request) override;
    void ProcessFileTransferFirmware(const VorpFileTransferRequest& request) override;
    void ProcessFileTransferDirectory(const VorpFileTransferRequest& request) override;
    void ProcessFileTransferIR(const VorpFileTransferRequest& request) override;
    bool IsValidFileType(uint16_t fileType) override;

    virtual std::string GetUserRoot();
    virtual std::string GetTempFileName();
    virtual bool IsValidParentObjectID(uint8_t parent, uint8_t object);
    // Free bytes of the user storage.
    virtual int64_t userFreeSpace();

    // Firmware objects: what a subclass installs, and where.
    virtual std::string GetFileNameForObject(uint8_t parent, uint8_t object);
    virtual uint32_t GetFreeSpaceForObject(uint8_t parent, uint8_t object);
    virtual uint16_t GetFWIDBasedOnParentObjectID(uint8_t parent, uint8_t object);
    virtual bool IsValidFirmwareName(uint8_t object, const std::string& name);
    // 0 when one of the container's ids fits the running object, else 9.
    virtual int QualifyUFFFWid(std::span<const uint16_t> ids);
    // 1 installed, 0 failed, 2 pending: the subclass finishes later with
    // CompleteFirmwareFileTransfer.
    virtual int PostProcessFirmwareTransferDiskFile(uint8_t parent, uint8_t object, const std::string& tempPath);
    virtual int PostProcessFirmwareTransferInMemory(
        uint8_t parent, uint8_t object, const uint8_t* buffer, uint32_t length);
    // Whether a firmware image is always held in memory.
    virtual bool UseMemoryBuffering();
    // Ends a firmware receive whose install was pending: the end
    // acknowledgement when success is nonzero, else NAK 0.
    void CompleteFirmwareFileTransfer(int success);
    // Writes the buffer to a new file in pieces, pausing between them.
    bool WriteBufferToFile(const std::string& path, const uint8_t* buffer, uint32_t length);

    void onDNSAddressChange() override;
    void onIPAddressChange() override;
    void FTPBatchStart() override;
    void FTPBatchEnd() override;
    void FTPReceiveStart() override;
    void FTPReceiveUpdate() override;
    void FTPReceiveComplete() override;
    void FTPSendStart() override;
    void FTPSendUpdate() override;
    void FTPSendComplete() override;
    void FTPError(uint16_t fileType, uint16_t errorCode) override;

    // Ends the running transfer when its deadline has passed (NAK 7).
    void checkTimeout();
    int getState();
    // Pause of a long directory listing; tests replace it.
    void setPause(std::function<void(int ms)> pause) { m_pause = std::move(pause); }
    // Most bytes a receive holds in memory when the disk is short.
    static constexpr uint32_t c_maxMemoryBuffer = 64u << 20;
    static constexpr uint32_t c_fileTimeout = 50000;
    static constexpr uint32_t c_maxTimeout = 1800000;
    static constexpr uint32_t c_firmwareTimeout = 60000;
    static constexpr uint32_t c_bufferedFirmwareTimeout = 600000;
    static constexpr uint32_t c_writePiece = 32000;
    // The firmware receive whose id check failed and whose image is dropped.
    static constexpr int c_skipObject = 17;
    // The sent file whose refusal shows no warning on the panel.
    static constexpr const char* c_manifestPath = "/opt/qel/user/QELPanel/manifest.leq";
    // The setup pages' warning of a refused transfer.
    static constexpr int c_transferWarning = 16;

protected:
    // For an installer's own id check: the firmware object being received,
    // the container's id taken as fitting, and the image to be dropped.
    uint8_t runningObject() const { return m_objectId; }
    uint8_t runningParent() const { return m_parentId; }
    void acceptFirmwareId() { m_uff.raiseCompletion(VorpUffParser::MagicSeen, VorpUffParser::IdMatched); }
    void skipFirmwareImage() { m_skipMarker = c_skipObject; }

private:
    // Disk files, by state.
    void fileIdle(const VorpFileTransferRequest& r);
    void fileReceiveRequest(const VorpFileTransferRequest& r);
    void fileSendRequest(const VorpFileTransferRequest& r);
    void fileReceiving(const VorpFileTransferRequest& r);
    void fileReceiveData(const VorpFileTransferRequest& r);
    void fileReceiveEnd(const VorpFileTransferRequest& r);
    void fileSending(const VorpFileTransferRequest& r);
    void sendNextBlock(const VorpFileTransferRequest& r);
    bool commitReceived();

    // Firmware.
    void firmwareIdle(const VorpFileTransferRequest& r);
    void firmwareReceiving(const VorpFileTransferRequest& r);

    // Directories.
    void dirList(const VorpFileTransferRequest& r, const std::string& path, uint16_t flags);
    bool countEntries(const std::string& path, bool recursive, int& count);
    bool sendListing(const VorpFileTransferRequest& r, const std::string& path, bool recursive, int total, int& number,
        int& sinceLastPause);
    void dirRemove(const VorpFileTransferRequest& r, const std::string& path);
    void dirDeleteFile(const VorpFileTransferRequest& r, const std::string& path);
    void dirCreate(const VorpFileTransferRequest& r, const std::string& path);

    void firmwareEnd(const VorpFileTransferRequest& r);
    // The image sink of the container parser: the temporary file or memory.
    bool keepImageBytes(std::span<const uint8_t> bytes);

    // Notifications, the sleep hold of a send and the image cache.
    void purgeImageCacheOnce();
    void holdSleep();
    void releaseSleep();
    // The file a receive's notifications name.
    std::string receiveName();
    void notifyReceiveStart();
    void notifyReceiveProgress();
    void notifyReceiveComplete(bool success);
    // Directory entries between two pauses of a listing: by the master
    // connection type, 0 for none.
    static int listingBurst();

    void nak(const VorpFileTransferRequest& r, uint16_t code);
    void ack(const VorpFileTransferRequest& r);
    void reply(const VorpFileTransferRequest& r, uint16_t function, std::initializer_list<uint16_t> params);
    void armDeadline();
    void setFileTransferStateIdle();
    void runTimeout();
    void handleTimeout();

    ServiceRef<SetupInterface> m_setup;
    VorpUserPath m_paths;
    std::recursive_mutex m_mutex;
    int m_state = Idle;
    uint32_t m_lFileTransferTimeout = c_fileTimeout;
    uint64_t m_deadline = 0;
    int m_fd = -1;
    uint16_t m_peerSystem = 0;
    uint16_t m_peerDevice = 0;
    uint32_t m_sendBlockSize = 0;
    std::string m_fileName; // system path of the file being received
    std::string m_tempPath; // system path it is received into
    std::string m_sendPath; // system path of the file being sent
    bool m_buffered = false;
    std::vector<uint8_t> m_buffer;
    uint32_t m_bytesDone = 0;
    uint32_t m_lFileTransferFileSize = 0;
    std::function<void(int ms)> m_pause;
    uint16_t m_receiveType = 0; // file type of the running receive
    uint8_t m_objectId = 0;
    uint8_t m_parentId = 0;
    VorpUffParser m_uff;
    bool m_imageCachePurged = false;
    bool m_sleepHeld = false;
    int m_skipMarker = 0;
    // Where the firmware end marker came from: the completion answers there.
    VorpFileTransferRequest m_endMarker;

    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    bool m_stop = false;
    NamedThread m_timeoutThread;
};
