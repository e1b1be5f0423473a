// Construction, initialisation and destruction of the i.MX platform.
#include "imx/IMXPHAL.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "graphics/GfImage.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "imx/C2dImageFactory.h"
#include "imx/C2dInterface.h"
#include "imx/C2dOffscreenPainter.h"
#include "imx/IMXBoardTable.h"
#include "imx/IMXC2dFrameBuffer.h"
#include "imx/IMXControlLink.h"
#include "imx/IMXCursor.h"
#include "imx/IMXInfo.h"
#include "imx/IMXNvInterface.h"
#include "imx/IMXPHALBoard.h"
#include "imx/IMXPHALServices.h"
#include "imx/IMXResolution.h"
#include "imx/IMXSleepManager.h"
#include "kv/KvSystemStream.h"
#include "kv/WdMonitorClient.h"
#include "kv/kvSysRoot.h"
#include "kv/net/QELNetworkFiles.h"
#include "phal/NvData.h"
#include "phal/PHALVideoRGB.h"
#include "phal/PowerSupplyReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds null before the constructor has run and again from the destructor on, so a reader has to
// expect null.
std::atomic<WdMonitorClient*> IMXPHAL::s_monitorClient { nullptr };

namespace {

struct ThreadStack {
    const char* name;
    uint32_t stack;
};

// In the order the table is written; priority -1 inherits the spawner's
// scheduling on this platform.
constexpr ThreadStack c_threadStacks[] = {
    { "PanelLevel", 120000 },
    { "EventLoop", 80000 },
    { "GraphicDraw", 120000 },
    { "ImageBroker", 120000 },
    { "TcpRequestRx", 120000 },
    { "CalibratedTouchHandler", 120000 },
    { "PassThrough", 120000 },
    { "PanelTouchThread", 120000 },
    { "PHAL", 120000 },
    { "TimerThread", 120000 },
    { "SoundManager", 120000 },
    { "startScanDevicesThread", 120000 },
    { "VORPMessageManager", 80000 },
    { "VORPTCPTx", 200000 },
    { "VORPTCPRx", 200000 },
    { "TCPListenConnector", 120000 },
    { "UDPAutoConnector", 120000 },
    { "VORPUDPTx", 200000 },
    { "VORPUDPRx", 200000 },
    { "RfbTcpTx", 120000 },
    { "RfbTcpRx", 120000 },
    { "VpcManager", 120000 },
    { "SrfbGraphic", 120000 },
    { "tSrfbServer", 120000 },
    { "SrfbTcpRx", 120000 },
    { "Telnet", 120000 },
    { "TelnetServer", 120000 },
    { "TelnetCleanup", 10000 },
};

} // namespace

IMXPHAL::IMXPHAL(IMXPHALServices& services)
    : m_services(&services)
{
    // Goes first, so the stack sizes are on record before anything built below could start one of
    // the listed threads.
    registerThreadConfig();
    C2dInterface::getInstance();
    m_pImageFactory = new C2dImageFactory();
    GfImage::setFactory(m_pImageFactory);
    GfOffscreenPainter::setFactory(new C2dOffscreenPainterFactory());

    m_pInfo = std::make_unique<IMXInfo>(this);
    m_pSleepManager = std::make_unique<IMXSleepManager>();
    m_pNvInterface = std::make_unique<IMXNvInterface>();
    // NvData works through a raw pointer to the interface object, so the interface is built before
    // it and released after it.
    m_pNvData = std::make_unique<NvData>(m_pNvInterface.get());

    m_services->createTelnetKeeper();
    m_pResolution = std::make_unique<IMXResolution>();
    // A battery panel's charger and packs are what the kernel's power-supply
    // class reports; a wall-powered board has none there and answers as one.
    m_pPowerManager = std::make_unique<PowerSupplyReader>();
    m_services->createColorPicker();

    // Clients left in the watchdog's table by an earlier run go first.
    {
        WdMonitorClient clear("clearMon", 60);
        clear.clearAll();
    }
    // Made only once the block above has closed; registered earlier, this client would be wiped by
    // clearAll too.
    s_monitorClient = new WdMonitorClient(c_monitorClientName, c_monitorPeriodSeconds);
}

// The method is virtual, but when called from the constructor it runs this class's version even
// where a subclass overrides it.
void IMXPHAL::registerThreadConfig()
{
    ThreadInfo* info = ThreadInfo::instance();
    for (const ThreadStack& row : c_threadStacks)
        info->setOption(row.name, -1, row.stack);
    info->dumpThreadInfo();
}

// Board information and the stored rotation are loaded early because later steps ask for them:
// applyRotationByBoard needs both, and hasCamera needs the rotation on some boards. The monitor
// thread starts last, when the objects built here exist for run() to use.
void IMXPHAL::init()
{
    ledsOff();
    m_pInfo->init();
    m_services->createSound();
    initRotationValueFromNv();
    initTouchFromNv();
    applyRotationByBoard();

    const char* wired = getWiredInterfaceName();
    auto files = std::make_unique<QELNetworkFiles>(wired);
    addNetworkInterface(std::make_unique<NetworkInterface>(wired, std::move(files), 0));
    if (supportsWireless()) {
        const char* wireless = getWirelessInterfaceName();
        addNetworkInterface(
            std::make_unique<NetworkInterface>(wireless, std::make_unique<QELNetworkFiles>(wireless), 0));
    }

    m_services->createRemoteDesktop();
    m_services->createInputManager();
    m_pVideo = m_services->createVideo();
    m_services->registerMediaManager();
    m_services->createSetup();
    if (supportsSip())
        m_services->registerSip();
    // This ends in hasCamera, which on an Upright board says yes only at 0 or 180 degrees. Before
    // initRotationValueFromNv has run, m_rotation is -1 and the answer would be no.
    if (supportsVideoCom())
        m_services->createVideocom();
    m_services->initTelnetKeeper();
    m_services->createPictureView();
    m_services->startTouch();
    // All three queries read the same sensorLink column, so they agree: boards 0 to 8 open the
    // serial link and the others log its absence.
    if (hasLightSensor() && hasMotionSensor() && hasSerialSensorBoard()) {
        m_pSensorHandler = m_services->createSensorLink(c_sensorDevice);
        if (m_pSensorHandler)
            updateSensorVersion();
    } else {
        Logger::Instance()->Print("IMXPHAL: no sensor microcontroller on this board");
    }
    // Tells the destructor that there are services to delete; a platform that was built but never
    // initialised skips that step.
    m_servicesCreated = true;

    PHAL::init();
    m_services->installVideoCard();
    KvSystemStream::writeString(c_bootProgressPath, "stop");
    m_pCursor = std::make_unique<IMXCursor>();
    if (hasCamera() && m_services->isCameraEnabled())
        m_services->switchCameraBus();
    startThread();
}

// Turns the one stored rotation into separate display and touch angles, since they differ by
// board. With 0 stored, boards 0 to 3 and 12 to 16 get display 180 and touch 0, while boards 4 to
// 11 keep 0 for both.
void IMXPHAL::applyRotationByBoard()
{
    int r = m_rotation.load();
    int board = getBoardType();
    int display = r;
    int touch = r;
    if ((board >= 0 && board <= 3) || (board >= 12 && board <= 16)) {
        if (r != 90 && r != 270) {
            display = 180;
            touch = 0;
        }
    } else if (board >= 4 && board <= 11) {
        // Only the display angle is mirrored: 90 becomes 270 and 270 becomes 90, while touch keeps
        // the stored angle.
        display = r == 90 ? 270 : r == 270 ? 90 : r;
    }
    setDisplayRotation(display);
    setTouchRotation(touch);
}

// Reads back what storePendingRotation saved under the same key. The result is 0 for a missing
// entry, for text without a leading number and for a number other than 90, 180 or 270, so "45"
// gives 0 and "270" gives 270.
void IMXPHAL::initRotationValueFromNv()
{
    char text[33] = "";
    int rotation = 0;
    if (m_pNvData->getNv("rotate", text, 32) > 0) {
        Logger::Instance()->Print("%s rotationString=%s", "initRotationValueFromNv", text);
        char* end = nullptr;
        long value = std::strtol(text, &end, 10);
        if (end != text) {
            Logger::Instance()->Print("%s rotation=%d", "initRotationValueFromNv", static_cast<int>(value));
            if (value == 90 || value == 180 || value == 270)
                rotation = static_cast<int>(value);
        }
    }
    m_rotation = rotation;
}

void IMXPHAL::initTouchFromNv()
{
    char text[101] = "";
    if (m_pNvData->getNv("rTouch", text, 100) <= 0)
        return;
    Logger::Instance()->Print("%s Touch String=%s", "initTouchFromNv", text);
    int values[4] = {};
    // The numbers are parsed only to vet the text, which is then written as it stands. Four must
    // be found and the first must be above zero: "12 0 5 7" is accepted, while "12 0 5" and "0 1 2
    // 3" leave the driver's file untouched. %i also takes hexadecimal such as 0x1F.
    if (std::sscanf(text, "%i %i %i %i", &values[0], &values[1], &values[2], &values[3]) != 4 || values[0] <= 0)
        return;
    std::string line = std::string(text) + "\n";
    KvSystemStream::writeString(c_touchTuningPath, line.c_str());
    Logger::Instance()->Print("\r\nSetting %s.\r\n", text);
}

void IMXPHAL::updateSensorVersion()
{
    int major = 0;
    int minor = 0;
    int build = 0;
    if (!sensorGetVersion(&major, &minor, &build)) {
        Logger::Instance()->Print(
            "IMXPHAL::%s - Failed setting Sensor Version at initialization", "updateSensorVersion");
        return;
    }
    char text[40];
    // Three ints of up to 11 characters each, plus the v, two dots and the terminator, need at
    // most 37 bytes, so nothing is cut off at 40.
    std::snprintf(text, sizeof text, "v%d.%d.%d", major, minor, build);
    setIdentityString(text);
    m_pInfo->refresh();
    Logger::Instance()->Print("IMXPHAL::%s - Set Sensor Version to %s", "updateSensorVersion", getIdentityString());
}

void IMXPHAL::storePendingRotation()
{
    // Reading and clearing the flag in one step means a change is written once, though both
    // rebootSystem and the destructor call this.
    if (!m_uiRotationChanged.exchange(0))
        return;
    std::string value = std::to_string(m_iUiRotationValue.load());
    m_pNvData->setNv("rotate", value.c_str());
}

IMXPHAL::~IMXPHAL()
{
    // The monitor loop runs this object's run(): it ends before anything goes.
    stopThread();
    ledsOff();
    delete s_monitorClient.exchange(nullptr);
    // Has to come while m_pNvData still exists, as the value is written through it.
    storePendingRotation();

    m_services->deleteColorPicker();
    m_pFrameBuffer.reset();
    m_pResolution.reset();
    m_services->deleteTelnetKeeper();
    if (m_servicesCreated.exchange(false))
        m_services->deleteServices();
    m_pNvData.reset();
    m_pNvInterface.reset();
    m_pInfo.reset();
    m_pPowerManager.reset();
    m_pVideo.reset();
    m_pCursor.reset();
    m_pSensorHandler.reset();
    m_pSleepManager.reset();
    // GfImage owns the installed factory; putting the software one back
    // deletes ours, so no image made later reaches a released blitter.
    if (m_pImageFactory) {
        GfImage::setFactory(nullptr);
        m_pImageFactory = nullptr;
        GfOffscreenPainter::setFactory(new GfOffscreenPainterFactory());
    }
    C2dInterface::Destroy();
    Logger::Instance()->Print("Phal dtor complete");
}

PHALInfo* IMXPHAL::getPhalInfo()
{
    return m_pInfo.get();
}

InputManagerHandle* IMXPHAL::getInputManager()
{
    return m_services->getInputManager();
}

Resolution* IMXPHAL::getResolution()
{
    return m_pResolution.get();
}

SleepManager* IMXPHAL::getSleepManager()
{
    return m_pSleepManager.get();
}

VorpManagerHandle* IMXPHAL::getVorpManager()
{
    // Loaded once into a local, so the null test and the call see the same pointer even if another
    // thread changes the member in between.
    IMXControlLink* link = m_pVorpManager.load();
    return link ? link->getVorpManager() : nullptr;
}

int IMXPHAL::getBoardType()
{
    // m_pInfo is still null while the IMXInfo constructor runs with this platform as its argument,
    // and is null again once the destructor has reset it.
    return m_pInfo ? m_pInfo->getBoardType() : IMXBoardTable::c_unknown;
}

const char* IMXPHAL::getProductName()
{
    const char* name = m_pInfo ? m_pInfo->getMainDeviceName() : nullptr;
    return name ? name : "";
}

const char* IMXPHAL::getFirmwareVersion()
{
    return IMXInfo::c_firmwareVersion;
}

const char* IMXPHAL::getWiredInterfaceName()
{
    const char* name = std::getenv("P7_ETH");
    return name && *name ? name : "eth0";
}

const char* IMXPHAL::getWirelessInterfaceName()
{
    // Must not return null: supportsWireless dereferences the result to test for an empty name.
    const char* name = std::getenv("P7_WLAN");
    return name ? name : "";
}

const char* IMXPHAL::getZigbeeDevice()
{
    // Here an empty variable becomes null, because supportsZigbee tests the pointer and not the
    // text.
    const char* device = std::getenv("P7_ZIGBEE");
    return device && *device ? device : nullptr;
}

bool IMXPHAL::supportDhcp(const char* interfaceName)
{
    // Only the first four characters are compared, so a name that merely starts with usb0 is
    // refused as well; a null name is answered with true.
    return !(interfaceName && std::strncmp(interfaceName, "usb0", 4) == 0);
}

bool IMXPHAL::hasLightSensor()
{
    return IMXPHALBoard::row(getBoardType()).sensorLink;
}

bool IMXPHAL::hasMotionSensor()
{
    return IMXPHALBoard::row(getBoardType()).sensorLink;
}

bool IMXPHAL::hasSerialSensorBoard()
{
    return IMXPHALBoard::row(getBoardType()).sensorLink;
}

bool IMXPHAL::isTaveloS()
{
    return IMXPHALBoard::row(getBoardType()).taveloS;
}

bool IMXPHAL::isLiftPanel()
{
    return IMXPHALBoard::row(getBoardType()).liftPanel;
}

bool IMXPHAL::hasCamera()
{
    switch (IMXPHALBoard::row(getBoardType()).camera) {
    case IMXPHALBoard::Camera::Always:
        return true;
    case IMXPHALBoard::Camera::Upright: {
        int rotation = getRotation();
        return rotation == 0 || rotation == 180;
    }
    case IMXPHALBoard::Camera::None:
        break;
    }
    return false;
}
