/*
 * Provides the behaviour a concrete platform inherits: a thread with a start and stop handshake,
 * beeps played through sound handles, look-ups over a list of network interfaces, and logged
 * defaults for the rest. The thread handshake runs on one atomic state and one semaphore, so a
 * replacement run() has to signal both its start and its end. Interfaces are added first and then
 * searched under one mutex; the primary one is remembered once an IP configuration has been read
 * for it. Beeps stay silent until a sound has been loaded.
 */
#include "phal/PHAL.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "kv/kvFs.h"
#include "kv/kvTask.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvMacAddress.h"
#include "phal/DockingStation.h"
#include "phal/PhalHost.h"
#include "phal/PhalSoundManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void logNotImplemented(const char* text)
{
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "%s", text);
}

} // namespace

PHAL::PHAL()
    : m_runSem(makeKvSem(0))
    , m_interfaceMutex(makeKvMutex())
{
}

PHAL::~PHAL()
{
    Logger::Instance()->Print("~PHAL");
    // A last resort for a thread that is still running. Inside this destructor the virtual call
    // reaches PHAL's own stopThread, because the derived part is already gone.
    if (m_threadStarted.load() && m_threadState.load() == c_threadRunning)
        stopThread();
    Logger::Instance()->Print("%s complete", "~PHAL");
}

void PHAL::notImplemented(const char* name)
{
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Diag, "Method [PHAL::%s] invoked but not implemented in child class", name);
}

int PHAL::thread(PHAL* self)
{
    return self->run();
}

// Adapter for the spawn call: the first argument is the object pointer that startThread passed as
// an integer, and the other nine are ignored.
int PHAL::threadEntry(KvArg self, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    return thread(reinterpret_cast<PHAL*>(self));
}

const char* PHAL::getVideoInputName(int index)
{
    // The count is virtual, but only two names exist here. A platform that reports 4 inputs gets
    // "" for 2 and 3 unless it overrides this method too.
    if (index < 0 || index >= getVideoInputCount())
        return "";
    static const char* const c_names[] = { "Composite", "S Video" };
    return index < 2 ? c_names[index] : "";
}

void PHAL::updateResolution(int* width, int* height, int* refresh)
{
    updateScreenResolution(width, height, refresh);
}

void PHAL::verifyTouchResolution(int* width, int* height)
{
    // Both results are set to 0 so that a caller never reads uninitialised numbers; either pointer
    // may be null.
    notImplemented("verifyTouchResolution");
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

void PHAL::updatePanel()
{
    notImplemented("updatePanel");
}
void PHAL::restoreDefaultSettings()
{
    logNotImplemented("PHAL::restoreDefaultSettings Not Implemented");
}
void PHAL::deleteUserPages()
{
    logNotImplemented("PHAL::deleteUserPages Not Implemented");
}

void PHAL::loadBeep(std::atomic<int>& handle, const GfString& path)
{
    // Without a sound manager the handle keeps its former value, so a sound loaded earlier stays
    // in use.
    if (PhalSoundManager* sound = PhalHost::get()->getSoundManager())
        handle = sound->loadSound(path);
}

void PHAL::init()
{
    PhalHost* host = PhalHost::get();
    if (!host->getSoundManager()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "PHAL::init No Sound Manager set");
        return;
    }
    // The file names are appended without a separator, so the directory text has to end with its
    // own slash.
    GfString directory = host->getSoundDirectory();
    loadBeep(m_singleBeep, directory + "singleBeep.wav");
    loadBeep(m_doubleBeep, directory + "doubleBeep.wav");
    // The tag and card beeps start from the same file as the single beep but have handles of their
    // own, so each can be replaced without changing the others.
    loadBeep(m_nfcTagReadBeep, directory + "singleBeep.wav");
    loadBeep(m_smartCardReadBeep, directory + "singleBeep.wav");
}

void PHAL::startThread()
{
    // The exchange tests and claims in one step: of two simultaneous callers, one sees false and
    // spawns while the other gets the warning.
    if (m_threadStarted.exchange(true)) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "PHAL::startThread thread already started");
        return;
    }
    KvTid tid
        = ThreadInfo::instance()->spawnThread("PHAL", LogCat::Phal, &PHAL::threadEntry, reinterpret_cast<KvArg>(this));
    if (tid == KV_NO_THREAD) {
        // Giving the claim back allows a later attempt, and makes stopThread return at once
        // instead of waiting for a thread that does not exist.
        m_threadStarted = false;
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "PHAL::startThread cannot spawn thread[%s]", "PHAL");
        return;
    }
    m_threadId = tid;
}

void PHAL::stopThread()
{
    if (!m_threadStarted.load())
        return;
    // A thread that has already ended keeps its state 2; writing 1 over it
    // would make the wait below endless.
    uint8_t expected = c_threadRunning;
    // Moves the state from 0 to 1 only if it is still 0. The loop then polls until run() reports
    // 2, so a run() that ends without signalStopped would block the caller for ever.
    m_threadState.compare_exchange_strong(expected, c_threadStopRequested);
    while (m_threadState.load() != c_threadStopped)
        kvTaskDelay(1);
}

int PHAL::run()
{
    signalRunning();
    signalStopped();
    return c_threadStopped;
}

void PHAL::signalRunning()
{
    kvSemGive(m_runSem.get());
}

void PHAL::signalStopped()
{
    // This store releases stopThread, after which the object may be destroyed. Nothing in the
    // thread may use a member once it is done.
    m_threadState = c_threadStopped;
}

int PHAL::waitForRun()
{
    return kvSemTake(m_runSem.get(), -1);
}

void PHAL::powerOff()
{
    notImplemented("powerOff");
}

bool PHAL::isHighCurrent()
{
    notImplemented("isHighCurrent");
    return false;
}

void PHAL::addNetworkInterface(std::unique_ptr<NetworkInterface> networkInterface)
{
    KvMutexLocker lock(m_interfaceMutex.get());
    // The list takes ownership; the look-ups hand out plain pointers that callers must not delete.
    m_networkInterfaces.push_back(std::move(networkInterface));
}

const PHAL::NetworkInterfaceList& PHAL::getNetworkInterfaces()
{
    return m_networkInterfaces;
}

NetworkInterface* PHAL::getNetworkInterface(const char* name)
{
    if (!name)
        return nullptr;
    KvMutexLocker lock(m_interfaceMutex.get());
    NetworkInterface* found = nullptr;
    // The loop has no early exit, so with two entries of the same name the later one wins.
    for (const auto& candidate : m_networkInterfaces)
        if (std::strcmp(candidate->getName(), name) == 0)
            found = candidate.get();
    return found;
}

const char* PHAL::primaryEthernetInterface()
{
    // The name is stored before this flag is set, so a caller that sees true also sees the final
    // name and needs no lock.
    if (m_primaryCached.load())
        return m_primaryInterface.load();
    KvMutexLocker lock(m_interfaceMutex.get());
    const char* provisional = "";
    for (const auto& candidate : m_networkInterfaces) {
        const char* name = candidate->getName();
        // Remembers the first non-empty name as a fallback. With eth0 and eth1 both unconfigured
        // the answer is eth0; if only eth1 has a readable configuration, eth1 is returned and
        // cached.
        if (!*provisional && *name)
            provisional = name;
        IpConfig config {};
        if (kvIpConfigGet(&config, name, candidate->getFiles()) == 0) {
            m_primaryInterface = name;
            m_primaryCached = true;
            return name;
        }
    }
    // The cached flag stays false here, so the next call searches again and can still pick an
    // interface configured later. With an empty list the answer is "".
    m_primaryInterface = provisional;
    return provisional;
}

NetworkInterface* PHAL::getPrimaryNetworkInterface()
{
    // The two calls take the mutex one after the other, not nested. An empty primary name normally
    // matches no interface and gives null.
    return getNetworkInterface(primaryEthernetInterface());
}

const char* PHAL::getEthernetAddress(unsigned network)
{
    // Both names are fetched before locking because the getters are virtual, and an override that
    // looked up an interface would come back for the same mutex.
    GfString wired = getWiredInterfaceName();
    GfString wireless = getWirelessInterfaceName();
    KvMutexLocker lock(m_interfaceMutex.get());
    NetworkInterface* chosen = nullptr;
    for (const auto& candidate : m_networkInterfaces) {
        const char* name = candidate->getName();
        bool wanted = (network == 0 && wired == name) || (network == 1 && wireless == name);
        unsigned char mac[6];
        // A matching name is not enough: the hardware address must be readable too, otherwise the
        // search goes on. A network number above 1 matches nothing and ends in null.
        if (wanted && kvMacAddressGet(mac, name) == 0) {
            chosen = candidate.get();
            break;
        }
    }
    if (!chosen)
        return nullptr;
    if (!chosen->isPresent()) {
        Logger::Instance()->Log(LogCat::Network, LogLevel::Warn,
            "PHAL::getEthernetAddress Interface not present: network: %u (%s), isWired[%d]", network, chosen->getName(),
            network == 0 ? 1 : 0);
        return nullptr;
    }
    // A reference, so the query below fills the interface's own record and the returned text
    // points into it. Once an address is there, later calls return it without a new query.
    IpConfig& config = chosen->getIpConfig();
    if (config.ipAddress[0])
        return config.ipAddress;
    // A failed query is only logged; the caller then gets whatever text the record holds, not
    // null.
    if (kvIpConfigGet(&config, chosen->getName(), chosen->getFiles()) != 0)
        Logger::Instance()->Log(LogCat::Network, LogLevel::Warn,
            "PHAL::getEthernetAddress Error retrieving IP information for %s: %s", chosen->getName(),
            std::strerror(errno));
    return config.ipAddress;
}

void PHAL::setEthernetMode(int)
{
    notImplemented("setEthernetMode");
}

bool PHAL::supportsRoamingA()
{
    // Unlike most defaults here this one answers true, so a platform without the feature has to
    // override it.
    notImplemented("supportsRoamingA");
    return true;
}

bool PHAL::supportsSharedWEP()
{
    notImplemented("supportsSharedWEP");
    return false;
}

void PHAL::scaleWirelessQuality(int)
{
    notImplemented("scaleWirelessQuality");
}
void PHAL::getMeshInterfaceInfo(MeshInterfaceInfo*)
{
    notImplemented("getMeshInterfaceInfo");
}
void PHAL::setMeshInterfaceInfo(MeshInterfaceInfo*)
{
    notImplemented("setMeshInterfaceInfo");
}

const char* PHAL::getModelName()
{
    notImplemented("getModelName");
    return "";
}

const char* PHAL::getTouchVersion()
{
    notImplemented("getTouchVersion");
    return "";
}

int PHAL::playBeep(const std::atomic<int>& handle)
{
    PhalSoundManager* sound = PhalHost::get()->getSoundManager();
    // Handle 0 is no sound: nothing was loaded (no init, no sound manager).
    int id = handle.load();
    // The handle was read once into id, so the test and the playback use the same sound even if a
    // setter replaces it meanwhile.
    return sound && id != 0 ? sound->playSoundById(id) : 0;
}

void PHAL::setSingleBeepSound(const GfString& path)
{
    loadBeep(m_singleBeep, path);
}
void PHAL::setDoubleBeepSound(const GfString& path)
{
    loadBeep(m_doubleBeep, path);
}
void PHAL::setNfcTagReadSound(const GfString& path)
{
    loadBeep(m_nfcTagReadBeep, path);
}
void PHAL::setSmartCardReadSound(const GfString& path)
{
    loadBeep(m_smartCardReadBeep, path);
}

int PHAL::nfcEnable(bool)
{
    notImplemented("nfcEnable");
    return 0;
}

void PHAL::masterConnected()
{
    notImplemented("masterConnected");
}
void PHAL::masterDisconnected()
{
    notImplemented("masterDisconnected");
}

bool PHAL::prepareFirmware()
{
    notImplemented("prepareFirmware");
    return false;
}

void PHAL::finishFirmware()
{
    notImplemented("finishFirmware");
}

bool PHAL::factoryFirmware()
{
    notImplemented("factoryFirmware");
    return false;
}

bool PHAL::previousFirmware()
{
    notImplemented("previousFirmware");
    return false;
}

void PHAL::showSetupScreen()
{
    notImplemented("showSetupScreen");
}

void PHAL::resetWirelessHardware()
{
    notImplemented("resetWirelessHardware");
}

bool PHAL::enforceInterfaceBinding()
{
    notImplemented("enforceInterfaceBinding");
    return true;
}

bool PHAL::isWirelessActive()
{
    if (!supportsWireless())
        return false;
    const char* current = getCurrentInterface();
    // The current interface is null by default, and null counts as not active.
    return current && std::strcmp(current, getWirelessInterfaceName()) == 0;
}

bool PHAL::isWiredActive()
{
    const char* wired = getWiredInterfaceName();
    const char* current = getCurrentInterface();
    // A name shorter than three characters, such as "", means the platform has no such interface.
    // The length test keeps an empty current name from matching an empty wired name.
    return std::strlen(wired) >= 3 && current && std::strcmp(current, wired) == 0;
}

bool PHAL::isUsbActive()
{
    const char* usb = getUsbInterfaceName();
    const char* current = getCurrentInterface();
    return std::strlen(usb) >= 3 && current && std::strcmp(current, usb) == 0;
}

const char* PHAL::getActiveInterfaceName()
{
    // The order matters: the platform's own answer comes first, then the dock's interface, and the
    // primary interface only when both are null. With the defaults of this class the last case
    // applies.
    if (const char* current = getCurrentInterface())
        return current;
    if (DockingStation* dock = getDockingStation())
        return dock->getInterfaceName();
    return primaryEthernetInterface();
}

void PHAL::doExternalButtonHoldAction(int)
{
    notImplemented("doExternalButtonHoldAction");
}
void PHAL::doExternalButtonMomentaryAction(int)
{
    notImplemented("doExternalButtonMomentaryAction");
}
GfString PHAL::reservedText()
{
    return {};
}
void PHAL::panelShutdownSleep()
{
    notImplemented("panelShutdownSleep");
}
void PHAL::panelShutdownFast()
{
    notImplemented("panelShutdownFast");
}
void PHAL::panelPassThroughOn()
{
    notImplemented("panelPassThroughOn");
}
void PHAL::panelPassThroughOff()
{
    notImplemented("panelPassThroughOff");
}
void PHAL::selectTouchPanelOutput(int)
{
    notImplemented("selectTouchPanelOutput");
}

uint64_t PHAL::getUserStorageSize()
{
    return static_cast<uint64_t>(kvStorageTotalGet());
}

int PHAL::getRamdiskSize()
{
    notImplemented("getRamdiskSize");
    return 0;
}

int PHAL::getLowMemoryThreshold()
{
    notImplemented("getLowMemoryThreshold");
    return 0;
}

void PHAL::startRfbServer()
{
    notImplemented("startRfbServer");
}

bool PHAL::supportDhcp(const char*)
{
    notImplemented("supportDhcp");
    return true;
}

void PHAL::setExternalLedState(int, int, int, uint8_t)
{
    notImplemented("setExternalLedState");
}

int PHAL::setRotation(int)
{
    // The 0 is a neutral answer, not proof that the screen turned. The default setUiRotation ends
    // here as well.
    notImplemented("setRotation");
    return 0;
}

int PHAL::setTouchRotation(int)
{
    notImplemented("setTouchRotation");
    return 0;
}

int PHAL::setDisplayRotation(int)
{
    notImplemented("setDisplayRotation");
    return 0;
}

int PHAL::setLoginBanner(int)
{
    logNotImplemented("PHAL::setLoginBanner Not Implemented");
    return 0;
}

int PHAL::supportsOpenGL()
{
    notImplemented("supportsOpenGL");
    return 0;
}

void PHAL::setIdentityString(const char* text)
{
    // The buffer has 20 bytes, so a text of 25 characters is cut to 19 plus the terminator. Null
    // stores an empty text, which replaces the initial "N/A". The "%s" format keeps percent signs
    // in the text literal.
    std::snprintf(m_identityString, sizeof m_identityString, "%s", text ? text : "");
}

void PHAL::enableDisableTouch(bool)
{
    notImplemented("enableDisableTouch");
}

void PHAL::registerThreadConfig()
{
    // The table fills itself with the built-in rows on first use.
    ThreadInfo::instance();
}
