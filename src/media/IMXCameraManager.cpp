#include "media/IMXCameraManager.h"

#include "base/Logger.h"
#include "base/NamedThread.h"
#include "kv/KvSem.h"
#include "kv/KvSystemStream.h"
#include "kv/kvTask.h"
#include "media/CameraFrameReceiver.h"
#include "platform/QicKit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/select.h>

namespace {

constexpr int c_rawWidth = 320;
constexpr int c_rawHeight = 240;
constexpr int c_rawFramerate = 5;
constexpr int c_captureBuffers = 12;
constexpr int c_gop = 15;
constexpr int c_naluRefIdc = 3;
constexpr int c_streamFormat = 2;
constexpr int c_streamSizeFormat = 1;
constexpr int c_profileStopMs = 250;
constexpr int c_internalBusMs = 1500;
constexpr int c_externalBusMs = 1000;
constexpr int c_waitSeconds = 2;
constexpr uint32_t c_frameLogEvery = 300;
constexpr uint32_t c_callbackLogEvery = 1024;

void ignoreRawFrame(char*, unsigned) { }
void ignoreMessage(int, char*) { }

Logger* log()
{
    return Logger::Instance();
}

void diag(const char* text)
{
    log()->Log(LogCat::Phal, LogLevel::Diag, "%s", text);
}

const char* c_stars = "***************************";

} // namespace

IMXCameraManager* IMXCameraManager::getInstance()
{
    static IMXCameraManager* manager = new IMXCameraManager();
    return manager;
}

IMXCameraManager::Statistics& IMXCameraManager::statistics()
{
    static Statistics counters;
    return counters;
}

IMXCameraManager::IMXCameraManager()
    : m_captureToken(kvSemCreate(1))
{
    log()->Print("IMXCameraManager::IMXCameraManager");
    for (int i = 0; i < CameraTables::c_settingCount; ++i)
        m_settings[i] = CameraTables::setting(i).defaultValue;
    updateProfile();
}

void IMXCameraManager::setState(CameraState state)
{
    const CameraState old = m_state.exchange(state);
    log()->Print("************************ Setting state from %s to %d/%s",
        CameraTables::stateName(static_cast<int>(old)), static_cast<int>(state),
        CameraTables::stateName(static_cast<int>(state)));
}

unsigned IMXCameraManager::captureMask() const
{
    return m_h264Capture.load() ? QIC_DEV_BOTH : QIC_DEV_RAW;
}

void IMXCameraManager::updateProfile()
{
    const bool capturing = m_state.load() == CameraState::CAPTURING;
    log()->Print("Updating profile w/ fidelity: %d", static_cast<int>(m_fidelity));
    if (capturing) {
        log()->Print("Stopping capture for profile update");
        qic_stop_capture(QIC_DEV_BOTH);
        kvTaskDelay(c_profileStopMs);
    }
    const CameraProfile& row = CameraTables::profile(m_profile);
    m_width = row.width;
    m_height = row.height;
    switch (m_fidelity) {
    case Fidelity::Low:
        m_bitrate = row.bitrateMin * 1000;
        m_framerate = row.framerateMin;
        log()->Print("Low fi");
        break;
    case Fidelity::Med:
        m_bitrate = (row.bitrateMin + row.bitrateMax) * 500;
        m_framerate = (row.framerateMin + row.framerateMax) / 2;
        log()->Print("Med fi");
        break;
    default:
        m_bitrate = row.bitrateMax * 1000;
        m_framerate = row.framerateMax;
        log()->Print("Hi fi");
        break;
    }
    if (m_configured && m_module.load()) {
        log()->Print("Changing resolution");
        qic_change_resolution(QIC_DEV_H264, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
        qic_change_framerate(QIC_DEV_H264, static_cast<unsigned>(m_framerate));
        qic_change_bitrate(QIC_DEV_H264, static_cast<unsigned>(m_bitrate));
    }
    if (capturing) {
        log()->Print("restarting after updateProfile");
        log()->Print("Starting h264 capture");
        qic_start_capture(captureMask());
    }
}

int IMXCameraManager::setEncoder(CameraFrameReceiver* receiver)
{
    switchCameraBus(true, true);
    m_receiver = receiver;
    updateProfile();
    return configureCamera();
}

int IMXCameraManager::configureCamera()
{
    log()->Log(LogCat::Phal, LogLevel::Diag, "Configuring camera for profile: %d", m_profile);
    log()->Print("Configuring camera %d %d %d %d ", m_bitrate, m_width, m_height, m_framerate);
    qic_module* module = m_module.load();
    if (!module)
        module = qic_initialize(2);
    if (!module) {
        log()->Print("Camera failed to initialize");
        diag("Camera failed to initialize");
        m_state.store(CameraState::CAMERROR);
        return -1;
    }
    m_module.store(module);
    module->frame_callback = &IMXCameraManager::frameCallback;
    module->raw_callback = ignoreRawFrame;
    module->message_callback = ignoreMessage;
    module->keep_alive = 1;
    module->debug_level = 0;

    qic_dev& raw = module->cam[0];
    std::snprintf(raw.dev_name, sizeof raw.dev_name, "%s", "/dev/video0");
    raw.format = qicFourcc("YUYV");
    raw.width = c_rawWidth;
    raw.height = c_rawHeight;
    raw.framerate = c_rawFramerate;
    raw.is_bind = 0;
    raw.num_mmap_buffer = c_captureBuffers;
    raw.user_data = m_receiver;

    qic_dev& h264 = module->cam[1];
    std::snprintf(h264.dev_name, sizeof h264.dev_name, "%s", "/dev/video1");
    h264.format = qicFourcc("MPEG");
    h264.width = static_cast<uint16_t>(m_width);
    h264.height = static_cast<uint16_t>(m_height);
    h264.bitrate = static_cast<uint32_t>(m_bitrate);
    h264.framerate = CameraTables::profile(m_profile).framerateMax;
    h264.gop = c_gop;
    h264.slice_size = 0;
    h264.is_demux = 1;
    h264.nalu_ref_idc = c_naluRefIdc;
    h264.stream_format = c_streamFormat;
    h264.stream_size_format = c_streamSizeFormat;
    h264.is_bind = 0;
    h264.num_mmap_buffer = c_captureBuffers;
    h264.user_data = m_receiver;

    // A camera that cannot be configured delivers nothing: say so, so that
    // the encoder stops instead of waiting for frames.
    if (qic_config_commit() != 0) {
        log()->Print("qic_config_commit error");
        log()->Log(LogCat::Phal, LogLevel::Warn, "Unable to configure camera");
        m_state.store(CameraState::CAMERROR);
        return -1;
    }
    m_configured = true;
    qic_change_stream_size_format(QIC_DEV_H264, c_streamSizeFormat);
    qic_change_stream_format(QIC_DEV_H264, c_streamFormat);
    applySettings();
    return 0;
}

KvTid IMXCameraManager::startCapture()
{
    // A running capture holds the token until it ends: asked again while it
    // runs, the answer must not wait for that.
    if (m_state.load() == CameraState::CAPTURING) {
        log()->Print("Camera in wrong state to start capture: %d", static_cast<int>(m_state.load()));
        return 0;
    }
    kvSemTake(m_captureToken, -1);
    log()->Print("Starting capture thread...");
    if (m_state.load() == CameraState::CAPTURING) {
        log()->Print("Camera in wrong state to start capture: %d", static_cast<int>(m_state.load()));
        kvSemGive(m_captureToken);
        return 0;
    }
    setState(CameraState::CAPTURING);
    // Detached: the capture ends on its own when the state leaves capturing,
    // and gives the token back as its last step.
    const KvTid thread
        = NamedThread::startDetached("cThreadCameraCapture", nullptr, LogCat::Phal, [this] { captureLoop(); });
    if (thread == KV_NO_THREAD) {
        log()->Log(LogCat::Phal, LogLevel::Error, "IMXCameraManager::startCapture the capture thread could not start");
        m_state.store(CameraState::CAMERROR);
        kvSemGive(m_captureToken);
        return 0;
    }
    m_captureThread.store(thread);
    return thread;
}

void IMXCameraManager::captureLoop()
{
    if (!m_module.load()) {
        log()->Log(LogCat::Phal, LogLevel::Warn, "Camera not initialized - abort capture thread");
        kvSemGive(m_captureToken);
        return;
    }
    const int rawFd = qic_get_fd(QIC_DEV_RAW);
    const int h264Fd = qic_get_fd(QIC_DEV_H264);
    const int bound = (rawFd > h264Fd ? rawFd : h264Fd) + 1;
    log()->Print("Filedes for qicdev: %d %d", rawFd, h264Fd);
    const unsigned mask = captureMask();
    const int started = qic_start_capture(mask);
    if (started != 0) {
        log()->Log(LogCat::Phal, LogLevel::Warn, "Camera start capture failed (%d) - abort capture thread",
            static_cast<int>(mask));
        m_state.store(CameraState::CAMERROR);
        kvSemGive(m_captureToken);
        return;
    }
    log()->Print("%s", c_stars);
    log()->Print("** Starting capture loop **");
    log()->Print("%s", c_stars);
    printConfig(QIC_DEV_BOTH);
    while (m_state.load() == CameraState::CAPTURING) {
        fd_set readable;
        FD_ZERO(&readable);
        if (rawFd >= 0)
            FD_SET(rawFd, &readable);
        if (h264Fd >= 0)
            FD_SET(h264Fd, &readable);
        timeval limit { c_waitSeconds, 0 };
        const int ready = ::select(bound, &readable, nullptr, nullptr, &limit);
        if (ready < 0) {
            const int error = errno;
            if (error == EINTR) {
                log()->Print("EINTER!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
            } else if (error == EBADF) {
                log()->Print("EINTER!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
                log()->Print("select error %d, %s", error, std::strerror(error));
                m_state.store(CameraState::CAMERROR);
            } else {
                std::perror("Select timeout");
            }
            continue;
        }
        if (ready == 0)
            continue;
        unsigned ready_mask = 0;
        if (rawFd >= 0 && FD_ISSET(rawFd, &readable))
            ready_mask |= QIC_DEV_RAW;
        if (h264Fd >= 0 && FD_ISSET(h264Fd, &readable))
            ready_mask |= QIC_DEV_H264;
        if (ready_mask != 0 && qic_getframe(ready_mask) != 0)
            log()->Print("qic_getframe error");
    }
    m_captureThread.store(0);
    Statistics& counters = statistics();
    log()->Print("IMXCameraManager::capture thread stopped");
    diag("IMXCameraManager::capture thread stopped");
    log()->Print("264 Frame:s %d   YUV Frame: %d camCtr: %d", static_cast<int>(counters.h264Frames.load()),
        static_cast<int>(counters.yuvFrames.load()), static_cast<int>(counters.callbacks.load()));
    log()->Print("%s", c_stars);
    log()->Print("** Capture Loop Exitted  **");
    log()->Print("%s", c_stars);
    // Last: a waiting stopCapture may release the kit as soon as it has it.
    kvSemGive(m_captureToken);
}

void IMXCameraManager::frameCallback(unsigned device, unsigned length, char* data, unsigned long stamp, void* receiver)
{
    auto* target = static_cast<CameraFrameReceiver*>(receiver);
    if (!target) {
        log()->Log(LogCat::Phal, LogLevel::Error, "Bad mojo - camera handler is null");
        return;
    }
    Statistics& counters = statistics();
    if (counters.callbacks++ % c_callbackLogEvery == 0)
        log()->Print("devId: %d 264 Frame: %d   YUV Frame: %d camCtr: %lu", static_cast<int>(device),
            static_cast<int>(counters.h264Frames.load()), static_cast<int>(counters.yuvFrames.load()), stamp);
    KvTime now;
    if (device == QIC_DEV_RAW) {
        const uint32_t count = ++counters.yuvFrames;
        if (count % c_frameLogEvery == 0 && kvTimeGet(&now) == 0)
            log()->Print("[%lu.%lu] yuv frame: %u", static_cast<unsigned long>(now.seconds),
                static_cast<unsigned long>(now.nanoseconds), count);
        target->pushYuvFrame(length, data);
    } else if (device == QIC_DEV_H264) {
        const uint32_t count = ++counters.h264Frames;
        if (count % c_frameLogEvery == 0 && kvTimeGet(&now) == 0)
            log()->Print("[%lu.%lu] h264 frame: %u", static_cast<unsigned long>(now.seconds),
                static_cast<unsigned long>(now.nanoseconds), count);
        target->pushH264Frame(length, data);
    } else {
        log()->Print("Unknown frame source!");
    }
}

void IMXCameraManager::enableh264Capture()
{
    if (!m_module.load() || m_state.load() != CameraState::CAPTURING || m_h264Capture.load())
        return;
    diag("Starting h264 capture from camera");
    log()->Print("IMXCameraManager::Starting h264 feed");
    m_h264Capture.store(true);
    qic_start_capture(QIC_DEV_H264);
}

void IMXCameraManager::disableh264Capture()
{
    const bool module = m_module.load() != nullptr;
    const bool capturing = m_state.load() == CameraState::CAPTURING;
    if (module && capturing && m_h264Capture.load()) {
        log()->Print("IMXCameraManager::Stopping h264 feed");
        diag("Stopping h264 capture from camera");
        m_h264Capture.store(false);
        for (int attempt = 4; attempt >= 0; --attempt) {
            const int result = qic_stop_capture(QIC_DEV_H264);
            if (result == 0)
                break;
            log()->Print("qic_stop_capture att=%d error %d\n", attempt, result);
        }
    } else {
        log()->Print("IMXCameraManager::disableh264Capture error %d %d %d \n", module ? 1 : 0, capturing ? 1 : 0,
            m_h264Capture.load() ? 1 : 0);
    }
    log()->Print("Done IMXCameraManager::disableh264Capture");
}

bool IMXCameraManager::stopCapture()
{
    log()->Print("IMXCameraManager::stopCapture");
    bool stopped = false;
    if (m_state.load() == CameraState::CAPTURING) {
        setState(CameraState::SHUTDOWN);
        log()->Print("Waiting for capture thread to exit");
        diag("Waiting for capture thread to exit");
        kvSemTake(m_captureToken, -1);
        log()->Print("Capture thread stopped, stop qic capture()");
        const unsigned mask = captureMask();
        const int result = qic_stop_capture(mask);
        if (result != 0)
            log()->Print("qic_stop_capture error: %d err %d", static_cast<int>(mask), result);
        kvSemGive(m_captureToken);
        stopped = true;
    }
    log()->Print("Camera capture stopped");
    return stopped;
}

void IMXCameraManager::closeCamera()
{
    kvSemTake(m_captureToken, -1);
    setState(CameraState::IDLE);
    kvSemGive(m_captureToken);
    log()->Print("Camera closed");
    diag("Camera closed");
}

bool IMXCameraManager::releaseCamera(bool keepBus)
{
    log()->Print("IMXCameraManager::releaseCamera");
    stopCapture();
    qic_release();
    m_state.store(CameraState::IDLE);
    m_module.store(nullptr);
    m_configured = false;
    if (keepBus)
        return false;
    switchCameraBus(false, false);
    return true;
}

void IMXCameraManager::switchCameraBus(bool internal, bool force)
{
    if (m_state.load() != CameraState::IDLE && !force)
        return;
    if (internal) {
        KvSystemStream::writeString(c_busPath, "1");
        diag("Switching camera to internal bus");
        kvTaskDelay(c_internalBusMs);
    } else {
        diag("Switching camera to external bus");
        KvSystemStream::writeString(c_busPath, "0");
        kvTaskDelay(c_externalBusMs);
    }
}

void IMXCameraManager::printConfig(unsigned mask)
{
    log()->Print("New config: %s", qic_print_config(mask));
}

bool IMXCameraManager::validSetting(int index, int value)
{
    const CameraSetting& row = CameraTables::setting(index);
    if (value < row.minimum || value > row.maximum) {
        log()->Log(LogCat::Phal, LogLevel::Diag, "Camera setting %s=%d not found or not valid", row.name, value);
        return false;
    }
    log()->Log(LogCat::Phal, LogLevel::Diag, "Camera setting %s=%d is valid", row.name, value);
    return true;
}

bool IMXCameraManager::sendSetting(int index, int value, const char* operation, int (*send)(unsigned, int))
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    // The brightness line has always shown a refused value as rc=1, the
    // others as rc=-1; log readers go by that.
    int result = index == CameraTables::Brightness ? 1 : -1;
    if (validSetting(index, value)) {
        m_settings[index] = value;
        result = send(QIC_DEV_BOTH, value);
    }
    log()->Print("IMXCameraManager::%s: %d rc=%d", operation, value, result);
    return result == 0;
}

int IMXCameraManager::getSetting(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    return m_settings[index];
}

bool IMXCameraManager::isAutoWhiteBalance() const
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    return m_autoWhiteBalance;
}

bool IMXCameraManager::setBrightness(int value)
{
    return sendSetting(CameraTables::Brightness, value, "setBrightness", qic_change_brightness);
}

bool IMXCameraManager::setContrast(int value)
{
    return sendSetting(CameraTables::Contrast, value, "setContrast", qic_change_contrast);
}

bool IMXCameraManager::setHue(int value)
{
    return sendSetting(CameraTables::Hue, value, "setHue", qic_change_hue);
}

bool IMXCameraManager::setSaturation(int value)
{
    return sendSetting(CameraTables::Saturation, value, "setSaturation", qic_change_saturation);
}

bool IMXCameraManager::setSharpness(int value)
{
    return sendSetting(CameraTables::Sharpness, value, "setSharpness", qic_change_sharpness);
}

bool IMXCameraManager::setGamma(int value)
{
    return sendSetting(CameraTables::Gamma, value, "setGamma", qic_change_gamma);
}

bool IMXCameraManager::setBacklightCompensation(int value)
{
    return sendSetting(
        CameraTables::BacklightCompensation, value, "setBacklightCompensation", qic_change_backlight_compensation);
}

bool IMXCameraManager::setWhiteBalanceTemp(int kelvin)
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    if (m_autoWhiteBalance) {
        log()->Log(LogCat::Phal, LogLevel::Error, "Auto whitebalance enabled");
        return false;
    }
    int result = -1;
    if (validSetting(CameraTables::WhiteBalance, kelvin)) {
        m_settings[CameraTables::WhiteBalance] = kelvin;
        result = qic_change_white_balance(QIC_DEV_BOTH, 0, kelvin);
    }
    log()->Print("IMXCameraManager::setWhiteBalanceTemp: %d rc=%d", kelvin, result);
    return result == 0;
}

bool IMXCameraManager::setAutoWhiteBalance(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    m_autoWhiteBalance = on;
    // Manual white balance goes back to the stored temperature, not to the
    // table's default.
    const int temperature
        = on ? CameraTables::setting(CameraTables::WhiteBalance).defaultValue : m_settings[CameraTables::WhiteBalance];
    validSetting(CameraTables::WhiteBalance, temperature);
    const int result = qic_change_white_balance(QIC_DEV_BOTH, on ? 1 : 0, temperature);
    if (result != 0)
        log()->Print("Failed to set whitebalance");
    return result == 0;
}

void IMXCameraManager::applySettings()
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    setBrightness(m_settings[CameraTables::Brightness]);
    setContrast(m_settings[CameraTables::Contrast]);
    setHue(m_settings[CameraTables::Hue]);
    setSaturation(m_settings[CameraTables::Saturation]);
    if (!m_autoWhiteBalance)
        setAutoWhiteBalance(true);
    setSharpness(m_settings[CameraTables::Sharpness]);
    setGamma(m_settings[CameraTables::Gamma]);
    setBacklightCompensation(m_settings[CameraTables::BacklightCompensation]);
}

void IMXCameraManager::setDefaults()
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    for (int i = 0; i < CameraTables::c_settingCount; ++i)
        m_settings[i] = CameraTables::setting(i).defaultValue;
    setAutoWhiteBalance(true);
    applySettings();
}

bool IMXCameraManager::setProfile(const char* name)
{
    if (m_state.load() != CameraState::CAPTURING && name)
        for (int i = 0; i < CameraTables::c_profileCount; ++i)
            if (std::strcmp(CameraTables::profile(i).name, name) == 0) {
                log()->Print("Profile %s set", name);
                log()->Log(LogCat::Phal, LogLevel::Diag, "Camera profile %s set", name);
                m_profile = i;
                updateProfile();
                return true;
            }
    log()->Print("Setting profile only allowed while not running.  State: %d", static_cast<int>(m_state.load()));
    return false;
}

int IMXCameraManager::setResolution(int width, int height)
{
    const bool capturing = m_state.load() == CameraState::CAPTURING;
    if (capturing) {
        stopCapture();
        releaseCamera(true);
    }
    for (int i = 0; i < CameraTables::c_profileCount; ++i)
        if (CameraTables::profile(i).width == width && CameraTables::profile(i).height == height) {
            log()->Print("Found profile for %dx%d", width, height);
            m_profile = i;
            updateProfile();
        }
    const int configured = configureCamera();
    if (capturing)
        return static_cast<int>(startCapture() != 0 ? 0 : -1);
    return configured;
}

void IMXCameraManager::setFidelity(Fidelity fidelity)
{
    if (fidelity == m_fidelity)
        return;
    m_fidelity = fidelity;
    updateProfile();
}

void IMXCameraManager::setFramerate(int fps)
{
    if (fps == 0) {
        log()->Log(LogCat::Phal, LogLevel::Warn, "Invalid framerate: %d", fps);
        return;
    }
    const CameraProfile& row = CameraTables::profile(m_profile);
    if (fps > row.framerateMax) {
        log()->Print("Requested framerate(%d) too high.  Setting framerate to %d", fps, row.framerateMax);
        fps = row.framerateMax;
    } else if (fps < row.framerateMin) {
        log()->Print("Requested framerate(%d) too low.  Setting framerate to %d", fps, row.framerateMin);
        fps = row.framerateMin;
    }
    if (m_module.load() && fps != m_framerate) {
        m_framerate = fps;
        qic_change_framerate(QIC_DEV_H264, static_cast<unsigned>(fps));
        log()->Print("IMXCameraManager::setFramerate[%u fps]", static_cast<unsigned>(fps));
        printConfig(QIC_DEV_BOTH);
    }
}

void IMXCameraManager::setBitrate(int kbps)
{
    const CameraProfile& row = CameraTables::profile(m_profile);
    if (kbps == 0 || kbps < row.bitrateMin || kbps > row.bitrateMax) {
        log()->Log(LogCat::Phal, LogLevel::Warn, "Invalid bitrate: %d", kbps);
        return;
    }
    m_bitrate = kbps * 1000;
    if (m_module.load()) {
        qic_change_bitrate(QIC_DEV_H264, static_cast<unsigned>(m_bitrate));
        log()->Print("Updating bitrate to %d Kbps", kbps);
    }
}

void IMXCameraManager::sendIFrame()
{
    if (m_configured && m_state.load() == CameraState::CAPTURING && qic_encoder_send_iframe() != 0)
        log()->Print("Failed to send I-frame()");
}
