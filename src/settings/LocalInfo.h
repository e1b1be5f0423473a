// The panel's own settings: the master connection, device number and names,
// screen, sound levels per audio device, beeps, sleep and power timeouts,
// sensors, web control, cache, SIP account, the passcodes of the protected
// setup pages and about a hundred more values. Every subsystem reads its
// settings here; the setup pages, the panel command language, the telnet
// command line and the control link change them through the operations
// below, each of which applies the rule of its setting: plain setters that
// compare first, ranges that ignore what lies outside, one-step adjusters,
// cycles, the ordered power timeouts and the per-device audio levels.
//
// Persistence: the record lives in "local.leq" at the file loader's
// local-settings path (the root directory; usually a link to the active
// profile's file, which a save writes through). Changing operations only
// mark the record dirty; the caller saves with updateLocalFile when its batch
// is done, except for the setters listed as saved at once. A save writes a
// temporary file beside the target (mode 0600: the file holds passwords and
// keys), flushes it and renames it over the old one, so a crash never leaves
// a truncated file; a failed save leaves the record dirty for the next try.
// Reading the file applies every element by its key id (setParameter).
//
// Threads: the start-up thread, "EventLoop", the command parser, telnet and
// the control link all read and change the record. One data lock guards it;
// every getter returns a copy. A save takes the write lock (which serialises
// saves) and, inside it, the data lock only to copy the record. Lock order:
// write lock, then data lock. Nothing outside this class is called with the
// data lock held: platform, sound-manager and telnet answers are asked
// before it is taken or after it is released.
//
// Passwords, passcodes and keys never reach the log.
#pragma once

#include "base/GfString.h"
#include "kv/KvLockPtr.h"
#include "settings/LocalRecord.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct XmlAttributes;

// A settings command of the panel command language: the command id
// (230..240), the block's first number, its first text and, for 235, the
// slot index the parser placed two words before the id.
struct SettingsCommand {
    uint32_t id = 0;
    uint32_t number = 0;
    GfString text;
    uint32_t slot = 0;
};

class LocalInfo {
public:
    static constexpr uint16_t c_MaxKeyboards = LocalRecord::c_MaxKeyboards;
    static constexpr std::size_t c_NameLimit = 128;
    static constexpr int c_PagePassSlots = LocalRecord::c_PagePassSlots;

    // Directions of the power-step setters.
    enum Direction : int { Direct = 0, Up = 1, Down = 2 };

    // Audio devices; InUse asks the sound manager.
    enum AudioDevice : int { InUse = 0, Internal = 1, UsbHeadset = 2, BluetoothHeadset = 3 };

    // Choice tables of the power steps, index 0 = off.
    static constexpr uint16_t c_PanelTimeoutSeconds[] = { 0, 10, 15, 20, 25, 30, 300, 900, 1800, 3600, 7200 };
    static constexpr uint16_t c_PanelTimeoutMinutes[] = { 0, 1, 2, 5, 10, 15, 30, 60, 120, 180, 240 };
    static constexpr uint16_t c_StandbyMinutes[] = { 0, 15, 30, 60, 120, 180, 240 };
    static constexpr uint16_t c_HibernateMinutes[] = { 0, 15, 30, 60, 120, 180, 240 };
    static constexpr uint16_t c_ShutdownMinutes[] = { 0, 3, 5, 10, 15, 30, 60, 120, 180, 240 };
    static constexpr uint16_t c_ShutdownDays[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    // Battery levels in percent, by `batVeryLow` and `batLow`.
    static constexpr uint16_t c_BatteryVeryLow[] = { 3, 5, 7, 10, 15 };
    static constexpr uint16_t c_BatteryLow[] = { 10, 15, 20, 30, 45 };
    // The labels the setup pages show for `cacheExpire`.
    static const char* const c_CacheExpireLabels[6];

    // The program's record, made with its defaults on the first call.
    static LocalInfo* getInstance();

    // A fresh record with its defaults (tools and tests; the program has
    // the one of getInstance).
    LocalInfo();
    virtual ~LocalInfo();
    LocalInfo(const LocalInfo&) = delete;
    LocalInfo& operator=(const LocalInfo&) = delete;

    // Reading: a copy of one field, or of the whole record.
    template <class T> T get(T LocalRecord::*field) const
    {
        KvMutexLocker lock(m_mutex.get());
        return m_record.*field;
    }
    LocalRecord snapshot() const;
    bool isDirty() const;
    // Set at start-up when "local.leq" was there but could not be read: the
    // record runs on defaults, and the first-run logic must not restart the
    // program over what only looks like a fresh panel.
    void setFileUnreadable(bool unreadable) { m_fileUnreadable = unreadable; }
    bool isFileUnreadable() const { return m_fileUnreadable; }
    // The device number in use, which a temporary number replaces.
    uint16_t getDeviceNumber() const { return get(&LocalRecord::deviceNumberInUse); }

    // The file.
    // One element read from "local.leq" by its key id. Returns true.
    bool setParameter(int id, const char* text, const XmlAttributes* attributes);
    // Writes the file when the record is dirty; true when it was written.
    bool updateLocalFile();

    // Passcode slots 0..4 of the protected setup pages.
    GfString getPagePass(int index) const;
    // Above 4, or the same text: nothing. Only "_" characters clear the slot.
    void setPagePass(int index, const GfString& text);
    // The factory passcode that new records and "@RPP" put in the slots.
    GfString getFactoryPagePass() const { return m_factoryPagePass; }

    // Settings commands 230..240.
    void handleCommand(const SettingsCommand& command);

    // Range setters: a value outside the range changes nothing.
    void setBrightness(int value) { setRanged(&LocalRecord::brightness, value, 0, 100); }
    void setContrast(int value) { setRanged(&LocalRecord::contrast, value, 0, 100); }
    void setVolume(int value) { setRanged(&LocalRecord::volume, value, 0, 100); }
    void setLineVolume(int value) { setRanged(&LocalRecord::lineVolume, value, 0, 100); }
    void setMicVolume(int value) { setRanged(&LocalRecord::micVolume, value, 0, 100); }
    void setMotionSense(int value) { setRanged(&LocalRecord::motionSense, value, 0, 100); }
    void setLightDimMax(int value) { setRanged(&LocalRecord::lightDimMax, value, 0, 100); }
    void setLightDim(int value) { setRanged(&LocalRecord::lightDim, value, 0, 0); }
    void setLightDimMin(int value) { setRanged(&LocalRecord::lightDimMin, value, 0, 0); }
    void setPressure(int value) { setRanged(&LocalRecord::pressure, value, 10, 2000); }
    void setResistance(int value) { setRanged(&LocalRecord::resistance, value, 10, 2000); }
    void setTolerance(int value) { setRanged(&LocalRecord::tolerance, value, 2, 140); }

    // Plain setters: any value; a change marks the record dirty.
    void setSecurityProfile(uint16_t value) { setField(&LocalRecord::securityProfile, value); }
    void setDeviceTrelnet(uint16_t value) { setField(&LocalRecord::deviceTrelnet, value); }
    void setMasterMode(uint16_t value) { setField(&LocalRecord::masterMode, value); }
    void setMasterSystem(uint16_t value) { setField(&LocalRecord::masterSystem, value); }
    void setMasterPort(uint16_t value) { setField(&LocalRecord::masterPort, value); }
    void setAudioSelect(uint16_t value) { setField(&LocalRecord::audioSelect, value); }
    void setVolumeMute(uint16_t value) { setField(&LocalRecord::volumeMute, value); }
    void setLineVolumeMute(uint16_t value) { setField(&LocalRecord::lineVolumeMute, value); }
    void setBassBoost(uint16_t value) { setField(&LocalRecord::bassBoost, value); }
    void setMicVolumeMute(uint16_t value) { setField(&LocalRecord::micVolumeMute, value); }
    void setSingleBeep(uint16_t value) { setField(&LocalRecord::singleBeep, value); }
    void setDoubleBeep(uint16_t value) { setField(&LocalRecord::doubleBeep, value); }
    void setSingleBeepID(uint16_t value) { setField(&LocalRecord::singleBeepID, value); }
    void setDoubleBeepID(uint16_t value) { setField(&LocalRecord::doubleBeepID, value); }
    void setPageTrack(uint16_t value) { setField(&LocalRecord::pageTrack, value); }
    void setFunctionShow(uint16_t value) { setField(&LocalRecord::functionShow, value); }
    // "^HSB": no subpage viewer draws its scroll bar. The flag is not kept in
    // the file, so setting it does not mark the record changed.
    void setHideScrollIndicators(bool hide)
    {
        KvMutexLocker lock(m_mutex.get());
        m_record.subpageReserved = hide;
    }
    void setTelnetActive(uint16_t value) { setField(&LocalRecord::telnetActive, value); }
    void setMotionActive(uint16_t value) { setField(&LocalRecord::motionActive, value); }
    void setMotionTestActive(uint16_t value) { setField(&LocalRecord::motionTestActive, value); }
    void setLightActive(uint16_t value) { setField(&LocalRecord::lightActive, value); }
    void setLightCalValue(uint16_t value) { setField(&LocalRecord::lightCalValue, value); }
    void setLampHours(uint32_t value) { setField(&LocalRecord::lampHours, value); }
    void setFrontButton(uint16_t value) { setField(&LocalRecord::frontButton, value); }
    void setBatDimDisable(uint16_t value) { setField(&LocalRecord::batDimDisable, value); }
    void setWebEnable(uint16_t value) { setField(&LocalRecord::webEnable, value); }
    void setWebType(uint16_t value) { setField(&LocalRecord::webType, value); }
    void setCradleLed(uint16_t value) { setField(&LocalRecord::cradleLed, value); }
    void setTimeFormat(uint16_t value) { setField(&LocalRecord::timeformat, value); }
    void setDateFormat(uint16_t value) { setField(&LocalRecord::dateformat, value); }
    void setAutoDimEnable(uint16_t value) { setField(&LocalRecord::autoDimEnable, value); }
    void setNvCacheEnable(uint16_t value) { setField(&LocalRecord::nvCacheEnable, value); }
    void setNvCacheSize(uint32_t value) { setField(&LocalRecord::nvCacheSize, value); }
    void setCacheExpire(uint16_t value) { setField(&LocalRecord::cacheExpire, value); }
    void setSipEnabled(uint16_t value) { setField(&LocalRecord::sipEnabled, value); }
    void setSipPortNumber(uint16_t value) { setField(&LocalRecord::sipPortNumber, value); }
    void setSipDTMFDuration(uint16_t value) { setField(&LocalRecord::sipDTMFDuration, value); }
    void setEAPFASTPacRenew(uint16_t value) { setField(&LocalRecord::EAPFASTPacRenew, value); }
    void setPicViewSort(bool value) { setField(&LocalRecord::picViewSort, value); }
    void setPicViewSpeed(uint16_t value) { setField(&LocalRecord::picViewSpeed, value); }
    void setPicViewPreviewEnable(uint16_t value) { setField(&LocalRecord::picViewPreviewEnable, value); }
    void setFileSharingEnable(uint16_t value) { setField(&LocalRecord::fileSharingEnable, value); }
    void setVideoSnapshotEnable(bool value) { setField(&LocalRecord::videoSnapshotEnable, value); }
    void setZeroConfEnable(uint16_t value) { setField(&LocalRecord::zeroConfEnable, value); }
    void setFlyoutEnable(uint16_t value) { setField(&LocalRecord::flyoutEnable, value); }
    void setTableDockLatchEnable(uint16_t value) { setField(&LocalRecord::tableDockLatchEnable, value); }
    void setNfcEnable(uint16_t value) { setField(&LocalRecord::nfcEnable, value); }
    void setNfcTagReadBeep(uint16_t value) { setField(&LocalRecord::nfcTagReadBeep, value); }
    void setNfcTagReadBeepID(uint16_t value) { setField(&LocalRecord::nfcTagReadBeepID, value); }
    void setSmartCardEnable(uint16_t value) { setField(&LocalRecord::smartCardEnable, value); }
    void setSmartCardReadBeep(uint16_t value) { setField(&LocalRecord::smartCardReadBeep, value); }
    void setSmartCardReadBeepID(uint16_t value) { setField(&LocalRecord::smartCardReadBeepID, value); }
    void setBluetoothEnable(uint16_t value) { setField(&LocalRecord::bluetoothEnable, value); }
    void setBreakoutBoxEnable(uint16_t value) { setField(&LocalRecord::breakoutBoxEnable, value); }
    void setCameraEnable(uint16_t value) { setField(&LocalRecord::cameraEnable, value); }
    void setWebPort(uint16_t value);
    // Temporary: the number is used without replacing the stored one, and
    // the record is not marked dirty.
    void setDeviceNumber(uint16_t number, bool temporary);

    // Text setters: a changed text marks the record dirty. `masterUser` and
    // `masterPassword` take their Base64 form.
    void setMasterIp(const GfString& text) { setField(&LocalRecord::masterIp, text); }
    void setMasterUser(const GfString& text) { setField(&LocalRecord::masterUser, text); }
    void setMasterPassword(const GfString& text) { setField(&LocalRecord::masterPassword, text); }
    void setWebPassword(const GfString& text) { setField(&LocalRecord::webPassword, text); }
    void setServiceAccessCode(const GfString& text) { setField(&LocalRecord::serviceAccessCode, text); }
    void setSipProxyAddress(const GfString& text) { setField(&LocalRecord::sipProxyAddress, text); }
    void setSipSTUNAddress(const GfString& text) { setField(&LocalRecord::sipSTUNAddress, text); }
    void setSipLocalDomain(const GfString& text) { setField(&LocalRecord::sipLocalDomain, text); }
    void setSipUserName(const GfString& text) { setField(&LocalRecord::sipUserName, text); }
    void setSipPassword(const GfString& text) { setField(&LocalRecord::sipPassword, text); }
    // Copies of the non-volatile values; never in the file.
    void setSerialNumber(const GfString& text) { setField(&LocalRecord::serialNumber, text); }
    void setRotate(const GfString& text) { setField(&LocalRecord::rotation, text); }

    // One-step adjusters: up while below the bound, down while above 0.
    void incBrightness() { stepUp(&LocalRecord::brightness, 100); }
    void decBrightness() { stepDown(&LocalRecord::brightness); }
    void incContrast() { stepUp(&LocalRecord::contrast, 100); }
    void decContrast() { stepDown(&LocalRecord::contrast); }
    void incVolume() { stepUp(&LocalRecord::volume, 100); }
    void decVolume() { stepDown(&LocalRecord::volume); }
    void incLineVolume() { stepUp(&LocalRecord::lineVolume, 100); }
    void decLineVolume() { stepDown(&LocalRecord::lineVolume); }
    void incMicVolume() { stepUp(&LocalRecord::micVolume, 100); }
    void decMicVolume() { stepDown(&LocalRecord::micVolume); }
    void incMotionSense() { stepUp(&LocalRecord::motionSense, 100); }
    void decMotionSense() { stepDown(&LocalRecord::motionSense); }
    void incLightDimMax() { stepUp(&LocalRecord::lightDimMax, 100); }
    void decLightDimMax() { stepDown(&LocalRecord::lightDimMax); }
    void incChargeLed() { stepUp(&LocalRecord::chargeLed, 100); }
    void decChargeLed() { stepDown(&LocalRecord::chargeLed); }
    void incPanelIdle() { stepUp(&LocalRecord::panelIdle, 10); }
    void decPanelIdle() { stepDown(&LocalRecord::panelIdle); }
    void incWebMaxTimeout() { stepUp(&LocalRecord::webMaxTimeout, 9); }
    void decWebMaxTimeout() { stepDown(&LocalRecord::webMaxTimeout); }
    void incCacheExpire() { stepUp(&LocalRecord::cacheExpire, 5); }
    void decCacheExpire() { stepDown(&LocalRecord::cacheExpire); }
    void incLightDim() { }
    void decLightDim() { stepDown(&LocalRecord::lightDim); }
    void incLightDimMin() { }
    void decLightDimMin() { stepDown(&LocalRecord::lightDimMin); }
    // The very-low battery level stays below the low one.
    void incBatLow();
    void decBatLow();
    void incBatVeryLow();
    void decBatVeryLow();
    void incKeyboard();
    void decKeyboard();
    // The flash cache size in steps the caller gives (at least 1). Each
    // returns the old size in steps; a step of 0 changes nothing and gives 0.
    uint32_t incNvCacheSize(uint32_t maximum, uint32_t step);
    uint32_t decNvCacheSize(uint32_t step);
    // Touch pressure values in steps of 10, clamped; always mark dirty.
    void incPressure();
    void decPressure();
    void incResistance();
    void decResistance();
    void incTolerance();
    void decTolerance();

    // Serial speed: the index into the speeds; the telnet keeper hears of
    // each change.
    void setBaudRate(uint16_t index);
    void incBaudRate();
    void decBaudRate();
    // The POSIX speed code; an index above 6 gives that of 38400 bit/s.
    uint32_t getBaudRate() const;

    // Cycles: always mark dirty; each returns the new value.
    uint16_t cycleMasterMode();
    uint16_t cycleEthernetMode();
    uint16_t cycleWebType();
    uint16_t cycleWebMaxConnect();
    uint16_t cycleRoamingSelect();
    // Steps `deviceTrelnet` to the next value 1..5 the platform accepts and
    // fits `masterMode` to it; returns the final value.
    uint16_t nextValidDeviceTrelnet();

    // Power steps: panel timeout, standby, hibernate and shutdown, kept in
    // that order in time. Ranges are an open lower and a closed upper bound
    // in seconds.
    void getPanelTimeoutRange(uint16_t& min, uint16_t& max) const;
    void getStandbyTimeoutRange(uint16_t& min, uint16_t& max) const;
    void getHibernateTimeoutRange(uint16_t& min, uint16_t& max) const;
    void getShutdownRange(uint16_t& min, uint16_t& max) const;
    void setPanelTimeoutIndex(unsigned index, int direction);
    void setPanelStandByTimeout(unsigned index, int direction);
    void setPanelHibernateTimeout(unsigned index, int direction);
    void setShutdown(unsigned index, int direction);
    void incPanelTimeout();
    void decPanelTimeoutBounded();
    void incPanelStandByTimeout();
    void decPanelStandByTimeout();
    void incPanelHibernateTimeout();
    void decPanelHibernateTimeout();
    void incShutdown();
    void decShutdown();
    // Without the range rule.
    void setPanelTimeout(unsigned index);
    void decPanelTimeout();
    void setPanelTimeoutDisable(uint16_t value);
    // In the platform's units: seconds or minutes, minutes or days.
    uint16_t getPanelTimeoutValue() const;
    uint16_t getShutdownValue() const;
    // "0", "25 s", "15 m", "2 h".
    GfString getPanelTimeoutString() const;
    static unsigned findNearestIndex(const uint16_t* table, unsigned count, uint32_t value);

    // Levels and mutes per audio device.
    uint16_t getWaveVolume(int device) const;
    uint16_t getVoipVolume(int device) const;
    uint16_t getCodecGain(int device) const;
    uint16_t getWaveVolumeMute(int device) const;
    uint16_t getVoipVolumeMute(int device) const;
    uint16_t getCodecGainMute(int device) const;
    void setWaveVolume(int value, int device);
    void setVoipVolume(int value, int device);
    void setCodecGain(int value, int device);
    void setWaveVolumeMute(uint16_t value, int device);
    void setVoipVolumeMute(uint16_t value, int device);
    void setCodecGainMute(uint16_t value, int device);
    void incWaveVolume(int device);
    void decWaveVolume(int device);
    void incVoipVolume(int device);
    void decVoipVolume(int device);
    void incCodecGain(int device);
    void decCodecGain(int device);

    // Names.
    void setWebName(const GfString& text);
    void setRqtDeviceName(const GfString& text);
    // Saved at once when the cleaned name differs.
    void setDeviceUnifiedName(const GfString& text);
    // The name, or "Device " and the device number in use when it is empty.
    GfString getDeviceUnifiedName() const;

    // Screen and touch size; the description may be null.
    void setScreen(uint16_t width, uint16_t height, uint16_t refresh, const char* description);
    void setTouch(uint16_t width, uint16_t height);

    // Saved at once.
    void setSetupPowerupPage(uint16_t value);
    void setSafeMode(uint16_t value);
    void clearFirstRun();
    void setFirstRun(uint32_t value);
    void setDeviceNameSync(uint16_t value);
    void setEnhPowerMode(uint16_t value);
    void setHeadphones(bool value);
    void setMeshUseAESKey(bool value);
    void setTouchCalibration(const GfString& text);
    void setCountry(const GfString& text);
    void setMeshAESKey(const GfString& text);
    void setRqtMasterIp(const GfString& text);
    void setMasterMacAddr(const GfString& text);
    void setMeshExtPanId(const GfString& text);

    // Text helpers of the name rules.
    static GfString sanitizeHostName(const GfString& text);
    // A dotted quad is written back without leading zeros; any other text is
    // copied. The buffer gets at most size - 1 characters and a NUL.
    static void normalizeIpAddress(const char* text, char* buffer, std::size_t size);
    static GfString replaceInvalidChars(const GfString& text, const char* allowed, const char* replacement);
    static GfString removeChars(const GfString& text, const char* set);
    static GfString replaceChars(const GfString& text, const char* set, char replacement);
    static GfString trim(const GfString& text);
    static void assignTruncated(GfString& out, const GfString& text);
    // The rules of `webName` and `rqtDeviceName`, and of `deviceUnifiedName`.
    static GfString cleanWebName(const GfString& text);
    static GfString cleanUnifiedName(const GfString& text);

    static LocalInfo* _instance;

private:
    enum class PowerStep { Panel, Standby, Hibernate, Shutdown };
    struct PowerPlatform;

    void markDirtyLocked();
    template <class T, class V> bool setField(T LocalRecord::*field, const V& value)
    {
        KvMutexLocker lock(m_mutex.get());
        if (m_record.*field == value)
            return false;
        m_record.*field = value;
        markDirtyLocked();
        return true;
    }
    bool setRanged(uint16_t LocalRecord::*field, int value, int low, int high);
    bool stepUp(uint16_t LocalRecord::*field, uint16_t below);
    bool stepDown(uint16_t LocalRecord::*field);
    // first, first + 1, ... last, first; a value outside goes to first.
    uint16_t cycle(uint16_t LocalRecord::*field, uint16_t first, uint16_t last);
    // A setter of the saved-at-once kind: save when it changed something.
    void saveIf(bool changed);
    template <class T> void saveAlways(T LocalRecord::*field, T value)
    {
        {
            KvMutexLocker lock(m_mutex.get());
            m_record.*field = value;
            markDirtyLocked();
        }
        updateLocalFile();
    }
    void setPowerStep(PowerStep step, int index, int direction, bool fromCurrent);
    uint16_t pickAudio(uint16_t LocalRecord::*const* fields, int device) const;
    void setAudio(uint16_t LocalRecord::*const* fields, int device, int value, bool ranged);
    void stepAudio(uint16_t LocalRecord::*const* fields, int device, int delta);
    void adjustPressure(uint16_t LocalRecord::*field, int delta, int low, int high, int floor);
    void changeBaudRate(int index, bool relative);
    static uint32_t serialSpeedCode(uint16_t index);
    void applyNumber(int id, const char* text);
    void applyText(int id, const char* text);

    // The write lock is taken before the data lock (see above).
    KvMutexPtr m_writeMutex;
    KvMutexPtr m_mutex;
    LocalRecord m_record;
    bool m_dirty = false;
    std::atomic<bool> m_fileUnreadable { false };
    // Counts changes, so a save clears the dirty flag only when nothing
    // changed while it wrote.
    uint32_t m_changes = 0;
    const GfString m_factoryPagePass;
};
