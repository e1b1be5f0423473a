// What the panel is made of, in the form the control link reports it to the
// master: one device-information record per component (the panel firmware,
// the kernel, the file systems, the boot loader, the panel identity, the video
// expansion box), each with an object id, a device id, a firmware id, a
// version, a name, the manufacturer and a serial number. It also answers the
// board type, the hardware id and the program's version.
//
// Records are addressed by (index, subIndex): an index below getEntryCount()
// is a main record, index 99 with subIndex below getExtraEntryCount() an extra
// record; index 50 is the mesh radio's record, on a platform with a radio
// (its version is the radio's, set when the radio reports it). refresh() fills them again (the control link does when a
// version may have changed). A text a getter returns stays valid until the next refresh that changes that text.
#pragma once

#include "base/GfString.h"
#include "kv/KvLockPtr.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class PHAL;

struct DeviceInfoRecord {
    uint8_t present = 0;
    int32_t objectId = -1;
    int32_t parentId = -1;
    int32_t manufacturerId = -1;
    int32_t deviceId = -1;
    int32_t firmwareId = -1;
    std::optional<GfString> version;
    std::optional<GfString> name;
    std::optional<GfString> manufacturer;
    // At least 17 bytes, NUL-filled behind the text.
    std::optional<GfString> serialNumber;
};

class PHALInfo {
public:
    static constexpr int c_extraIndex = 99;
    static constexpr int c_meshRadioIndex = 50;
    static constexpr const char* c_meshRadioName = "ZigBee Radio";
    static constexpr const char* c_manufacturer = "QEL LLC";
    // "N/A" and 13 blanks.
    static constexpr const char* c_noSerial = "N/A             ";

    explicit PHALInfo(PHAL* owner);
    virtual ~PHALInfo();
    PHALInfo(const PHALInfo&) = delete;
    PHALInfo& operator=(const PHALInfo&) = delete;

    // Builds the tables, resets every record, then refresh().
    virtual void init();
    virtual void refresh();
    virtual int getExtraEntryCount() = 0;
    virtual int getEntryCount() = 0;
    // Without a record: 0, 0xFFFFFFFF for the numbers, null for the texts.
    virtual uint8_t getPresent(int index, int subIndex);
    virtual uint32_t getObjectId(int index, int subIndex);
    virtual uint32_t getParentId(int index, int subIndex);
    virtual uint32_t getManufacturerId(int index, int subIndex);
    virtual uint32_t getDeviceId(int index, int subIndex);
    virtual uint32_t getFirmwareId(int index, int subIndex);
    // The texts stay valid while this object lives, whatever a refresh or
    // setVersion puts in the record after: callers read them without the lock.
    virtual const char* getVersion(int index, int subIndex);
    virtual const char* getDeviceName(int index, int subIndex);
    virtual const char* getMainDeviceName();
    virtual const char* getManufacturer(int index, int subIndex);
    virtual const char* getSerialNumber(int index, int subIndex);
    // Null when there is no such record.
    virtual DeviceInfoRecord* getEntry(int index, int subIndex);
    // Replaces the version text of a present record; false without one.
    bool setVersion(int index, int subIndex, const char* version);
    virtual int getDefaultObjectId() = 0;
    virtual int getObjectIdOf(int board, int index);
    virtual int getParentIdOf(int index) = 0;
    virtual int getHardwareIdOf(int board, int index) = 0;
    virtual int getBoardType() = 0;
    virtual int getBoardTypeValue();
    virtual int getDefaultFirmwareId() = 0;
    virtual int getFirmwareIdOf(int board, int index);
    virtual const char* getDescriptionOf(int board, int index) = 0;
    virtual const char* getFirmwareVersion() = 0;
    virtual const char* getPlaceholderModelName() = 0;
    virtual void fillKernelEntry();
    virtual void fillRootVersionEntry();
    virtual void fillOptVersionEntry();
    virtual void fillBootLoaderEntry() { }
    virtual void fillEntry11() { }
    virtual void fillTouchEntry();
    virtual void fillIdentityEntry() { }
    virtual void fillEntry8() { }
    virtual void fillExpansionEntry() { }
    virtual void fillExtraEntry(int /*subIndex*/) { }

    bool isPresent(int index, int subIndex) { return getPresent(index, subIndex) != 0; }
    void refreshDevices() { refresh(); }

    // The version texts as the fills find them, for any file: "None" when
    // there is none.
    static GfString kernelVersionOf(const char* procVersionPath);
    static GfString versionFileVersionOf(const char* versionPath, const char* issuePath);

protected:
    // Sets the record's common fields from its object index (present, ids,
    // name, manufacturer), then its version and serial number.
    void fillRecord(int index, const char* version, const char* serialNumber);
    void fillSerialNumber(DeviceInfoRecord& record, const char* serialNumber);

    PHAL* m_owner;
    // Guards the records; refresh runs on the control link while the setup
    // pages and telnet read.
    KvMutexPtr m_mutex;
    std::vector<DeviceInfoRecord> m_entries;
    std::vector<DeviceInfoRecord> m_extraEntries;
    std::optional<DeviceInfoRecord> m_meshRadioEntry;

private:
    static constexpr uint32_t c_noNumber = 0xFFFFFFFFu;

    // Records 0 and 1: the program's version, record 0 with the serial number.
    void fillProgramRecords();
    void makeMeshRadioRecord();
    template <typename T, typename Read> T readEntry(int index, int subIndex, T none, Read read);
    const char* readText(int index, int subIndex, std::optional<GfString> DeviceInfoRecord::*field);

    // Every text handed out, kept once each (so its size stays that of the
    // few texts a panel has): a record's own copy is replaced on refresh.
    std::set<GfString> m_handedOut;
};
