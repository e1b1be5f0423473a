// The panel's built-in USB camera: a raw device for the local preview (YUYV
// 320 x 240 at 5 fps) and an encoder device for video calls (H.264 at the
// size, bitrate and frame rate of the current profile and fidelity), both
// driven through the camera-module kit. The capture thread
// "cThreadCameraCapture" waits on both devices and hands every frame to the
// frame receiver (the camera encoder). The camera's USB line goes to the
// panel ("internal bus") or to the external connector through GPIO 199.
//
// Threads: the encoder's calls come from the media manager's thread, the
// image settings from telnet, the bus switch from start-up and the setup
// pages. The capture token (a semaphore) is held from a capture's start
// until its thread ends; stopCapture and closeCamera take it to wait for that
// end. The state, the H.264 flag and the kit's module are read by the
// capture thread and are atomic. The image settings are changed from telnet
// and the media manager's thread alike: each is stored and sent to the camera
// under the settings lock (recursive, taken before the kit's own lock), so
// the camera always holds the value last stored.
#pragma once

#include "kv/kvThread.h"
#include "media/CameraTables.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct KvSem;
struct qic_module;
class CameraFrameReceiver;

class IMXCameraManager {
public:
    // The one manager of the process, made on first use and never deleted.
    static IMXCameraManager* getInstance();

    CameraState getState() const { return m_state.load(); }
    // Switches to the internal bus, takes the receiver and configures the
    // camera; 0, or -1 (CAMERROR) when the kit cannot configure it.
    int setEncoder(CameraFrameReceiver* receiver);
    // The capture thread's id; 0 when none was started.
    KvTid startCapture();
    // True when a capture was running.
    bool stopCapture();
    void closeCamera();
    // True when it switched the bus to external.
    bool releaseCamera(bool keepBus);
    void enableh264Capture();
    void disableh264Capture();
    void switchCameraBus(bool internal, bool force);

    bool setBrightness(int value);
    bool setContrast(int value);
    bool setHue(int value);
    bool setSaturation(int value);
    bool setSharpness(int value);
    bool setGamma(int value);
    bool setBacklightCompensation(int value);
    bool setWhiteBalanceTemp(int kelvin);
    bool setAutoWhiteBalance(bool on);
    void setDefaults();

    bool setProfile(const char* name);
    int setResolution(int width, int height);
    void setFidelity(Fidelity fidelity);
    void setFramerate(int fps);
    void setBitrate(int kbps);
    void sendIFrame();

    // The working values.
    int getProfile() const { return m_profile; }
    Fidelity getFidelity() const { return m_fidelity; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getFramerate() const { return m_framerate; }
    int getBitrate() const { return m_bitrate; }
    int getSetting(int index) const;
    bool isAutoWhiteBalance() const;
    bool isConfigured() const { return m_configured; }

    // The GPIO line's value file.
    static constexpr const char* c_busPath = "/sys/class/gpio/gpio199/value";

    struct Statistics {
        std::atomic<uint32_t> callbacks { 0 };
        std::atomic<uint32_t> h264Frames { 0 };
        std::atomic<uint32_t> yuvFrames { 0 };
    };
    static Statistics& statistics();

private:
    IMXCameraManager();

    void setState(CameraState state);
    void updateProfile();
    int configureCamera();
    void applySettings();
    // The row's value checked and stored; false (logged) out of range.
    bool validSetting(int index, int value);
    bool sendSetting(int index, int value, const char* operation, int (*send)(unsigned, int));
    void printConfig(unsigned mask);
    unsigned captureMask() const;
    void captureLoop();
    static void frameCallback(unsigned device, unsigned length, char* data, unsigned long stamp, void* receiver);

    int m_profile = 1;
    std::atomic<KvTid> m_captureThread { 0 };
    std::atomic<qic_module*> m_module { nullptr };
    std::atomic<CameraState> m_state { CameraState::IDLE };
    Fidelity m_fidelity = Fidelity::Hi;
    KvSem* m_captureToken = nullptr;
    int m_height = 0;
    int m_width = 0;
    int m_framerate = 0;
    int m_bitrate = 0;
    CameraFrameReceiver* m_receiver = nullptr;
    std::atomic<bool> m_h264Capture { false };
    bool m_configured = false;
    mutable std::recursive_mutex m_settingsLock;
    int m_settings[CameraTables::c_settingCount] = {};
    bool m_autoWhiteBalance = false;
};
