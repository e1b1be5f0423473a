// The touch-screen reader every touch source derives from. A descendant reads
// one report into the buffer and decodes its raw point and press state; this
// class calibrates the point, clamps it to the screen, turns it by the touch
// rotation, smooths it when asked (filter depth 2 or more), derives press,
// move and release and posts touch MouseEvents (0x40, 0x100, 0x80).
//
// A finger that slides into the 4-pixel strip along the right or bottom edge
// releases at its last point; the next sample in the strip presses anew.
// A report that only wakes the panel goes no further than the calibration
// host, which counts it as the user's activity.
//
// The calibration record "cal" of the non-volatile block is read lazily and
// again on every report while it cannot be read; a computed calibration that
// collapses an axis is refused and the mapping in use stays. The interactive
// calibration (CalibrationProcedure) takes the reports while it runs.
#pragma once

#include "base/NamedThread.h"
#include "event/Event.h"
#include "input/CalibrationProcedure.h"
#include "input/InputHandler.h"
#include "input/TouchCalibration.h"
#include "input/TouchDeadZone.h"
#include "input/TouchDeviceWait.h"
#include "input/TouchFilter.h"
#include "input/TouchGeometry.h"
#include "input/TouchPassThrough.h"

#include <functional>

class NvData;

class CalibratedTouchHandler : public InputHandler {
public:
    enum Mode : int { Unfiltered = 0, Filtered = 1, Calibrating = 2 };

    CalibratedTouchHandler(const char* path, uint32_t flagsA, uint32_t flagsB, int packetLength, int filterDepth);
    CalibratedTouchHandler(int packetLength, int filterDepth);
    ~CalibratedTouchHandler() override;

    bool readData() override;
    bool processData() override;
    // InputHandler's, then a copy to the pass-through host.
    ssize_t readn(int fd, void* buffer, size_t count) override;

    // Bridges the touch line to the host's serial line at path.
    virtual bool attachPassThrough(const char* path);
    virtual void detachPassThrough() { m_passThrough.detach(); }
    bool passThroughAttached() const { return m_passThrough.attached(); }
    // How many of the host's bytes go on to the touch controller.
    virtual size_t filterPassThroughData(uint8_t* /*bytes*/, size_t count) { return count; }
    virtual bool passThroughDataSent() { return true; }

    virtual bool isCalibrated();
    virtual bool loadCalibration();
    virtual void resetCalibration() { m_calibration.reset(); }
    // Computes the mapping from the samples and saves it; a degenerate set
    // (an axis without spread) changes nothing and answers false.
    virtual bool calculateCalibration(const EventPoint& raw0, const EventPoint& raw2, const EventPoint& raw3,
        const EventPoint& target0, const EventPoint& target2);
    virtual bool saveCalibration();

    // The interactive calibration on "__calibrate" and the pages around it.
    virtual void startCalibration() { m_procedure.start(); }
    virtual void showCalibrationAdjust() { m_procedure.showAdjust(); }
    virtual void endCalibration(bool success) { m_procedure.end(success); }
    void showLostCalibrationWarning(bool pushPrevious) { m_procedure.showLostCalibrationWarning(pushPrevious); }
    // A report while calibrating: the sample is the raw point of a release.
    virtual bool addSample(const EventPoint& raw, bool pressed) { return m_procedure.addSample(raw, pressed); }
    CalibrationProcedure& calibrationProcedure() { return m_procedure; }

    // The touch controller's pressure and resistance (microcontroller link).
    virtual bool sendPacket(const uint8_t* /*bytes*/, size_t /*count*/) { return false; }
    bool requestTouchConfig();
    bool sendTouchConfig(int pressure, int resistance);
    virtual int handlerStatus() { return 0; }
    virtual bool isTouchDown() = 0;
    virtual bool isWakeOnly() = 0;
    virtual bool getTouchedOnWake() { return false; }
    // A press or release outside the screen but inside the touch area.
    virtual bool handleOffScreenTouch(const EventPoint&, bool /*press*/) { return false; }
    virtual void touchThreadExited() { }
    virtual void setTouchFD(int fd) { m_touchFD = fd; }
    virtual bool isByteValid() { return true; }
    virtual EventPoint extractPosition() = 0;
    // One eight-byte touch packet of an input event device (the report
    // layout: byte 1 the state, x, y and the contact number big-endian) as
    // the report to process; false for a handler whose reports differ.
    virtual bool processTouchPacket(const uint8_t* packet);
    virtual EventPoint calibratePoint(const EventPoint& raw) const { return m_calibration.apply(raw); }
    virtual bool sendFiltered(const EventPoint& raw, bool pressed);
    virtual bool sendUnfiltered(const EventPoint& raw, bool pressed);

    // Asks the touch thread to end; every wait of a read step ends at once.
    virtual void requestStop();
    bool stopRequested() const { return m_stopRequested.load(); }
    // After the thread that was asked to stop has ended: a new one may read.
    void clearStopRequest()
    {
        m_wait.reset();
        m_stopRequested.store(false);
    }

    int getMode() const { return m_mode.load(); }
    void setMode(int mode) { m_mode.store(mode); }
    const TouchCalibration& calibration() const { return m_calibration; }
    bool endOnFailure() const { return m_endOnFailure; }
    void setLostCalibrationShown(bool shown) { m_lostCalibrationShown = shown; }
    // Moves within 8 pixels of the press are held back (resistive boards).
    void setDeadZone(bool on) { m_deadZoneOn = on; }
    // The platform's answer whether the top-right target is used (it then
    // decides whether the axes are swapped); the i.MX answer is no.
    void setThreePointSupported(bool on) { m_threePointSupported = on; }
    bool threePointSupported() const { return m_threePointSupported; }
    // Whether the running calibration uses it.
    void setThreePoint(bool on) { m_threePoint = on; }
    // The touch thread's id, 0 while none runs.
    KvTid touchThreadId() const { return m_touchThread.started() ? m_touchThread.tid() : 0; }
    void setTouchThread(NamedThread thread) { m_touchThread = std::move(thread); }
    void joinTouchThread() { m_touchThread.join(); }
    int getCountdown() const { return m_procedure.countdown(); }

    // Seams: the screen the touches land on (LocalInfo and the platform by
    // default) and the non-volatile block (the platform's by default).
    void setGeometrySource(std::function<TouchGeometry()> source) { m_geometry = std::move(source); }
    void setNvData(NvData* nv) { m_nv = nv; }
    TouchGeometry geometry() const;

protected:
    int touchFd() const { return m_touchFD; }
    TouchDeviceWait& deviceWait() { return m_wait; }
    int packetLength() const { return m_packetLength; }
    bool lostCalibrationShown() const { return m_lostCalibrationShown; }
    // Whether a report without press still goes on (a release to deliver).
    virtual bool touchInProgress() const { return m_down; }
    bool post(Event::EventType type, const EventPoint& point, bool pressed);

private:
    // The common part of both constructors, without their print.
    CalibratedTouchHandler(int packetLength, int filterDepth, std::nullptr_t);
    NvData* nvData() const;
    void holdSleep(bool pressed);
    // A report of the controller's touch configuration (byte 1 is 2).
    void checkTouchConfig();

    uint32_t m_serialFlagsA = 0;
    uint32_t m_serialFlagsB = 0;
    int m_touchFD = -1;
    bool m_down = false;
    bool m_forceReport = false;
    TouchCalibration m_calibration;
    std::atomic<int> m_mode { Unfiltered };
    EventPoint m_lastReport;
    bool m_calibrationLoaded = false;
    std::unique_ptr<TouchFilter> m_filter;
    NamedThread m_touchThread;
    int m_packetLength;
    bool m_lastOutside = false;
    bool m_lastAtEdge = false;
    bool m_endOnFailure = true;
    bool m_lostCalibrationShown = false;
    bool m_sleepSuspended = false;
    bool m_deadZoneOn = false;
    bool m_threePoint = false;
    bool m_threePointSupported = false;
    TouchDeadZone m_deadZone;
    std::atomic<bool> m_stopRequested { false };
    TouchDeviceWait m_wait;
    std::function<TouchGeometry()> m_geometry;
    NvData* m_nv = nullptr;
    TouchPassThrough m_passThrough { *this };
    // Last: it goes first, its countdown timer with it.
    CalibrationProcedure m_procedure { *this };
};
