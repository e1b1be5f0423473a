#include "core/App.h"

#include "base/CHeap.h"
#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "base/TimerManager.h"
#include "core/AppPlatform.h"
#include "core/AppStartup.h"
#include "core/LevelThreadPool.h"
#include "core/PhalAppPlatform.h"
#include "core/ProfileManagerInterface.h"
#include "core/SetupInterface.h"
#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvErrno.h"
#include "kv/kvHostAction.h"
#include "kv/kvSysRoot.h"
#include "kv/kvTask.h"
#include "kv/kvTimeScale.h"
#include "phal/PHALKeeper.h"

#include <cerrno>
#include <chrono>
#include <unistd.h>

App* App::m_pInstance = nullptr;

namespace {
constexpr const char* c_startNotice = "Panel application starting";
constexpr long c_runSliceMs = 10000;
constexpr long c_exitDelayMs = 200;
constexpr long c_rebootDelayMs = 3000;
// Start numbers: up to this one the user project loads, up to the next the
// setup pages; above, nothing.
constexpr int64_t c_fullStartLimit = 2;
constexpr int64_t c_setupStartLimit = 4;
} // namespace

App* App::getInstance()
{
    if (!m_pInstance) {
        m_pInstance = new App();
        // The program's application runs the program's timers.
        m_pInstance->setTimerManager(TimerManager::instance());
    }
    return m_pInstance;
}

App::App()
    : m_queueMutex(makeKvMutex())
    , m_eventSem(makeKvSem(0))
    , m_exitSem(makeKvSem(0))
    , m_neutralStartup(std::make_unique<AppStartup>())
{
    if (!m_queueMutex || !m_eventSem || !m_exitSem)
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Fatal, "App::App cannot create the event queue's locks");
    m_startup = m_neutralStartup.get();
    m_levelPool = std::make_unique<LevelThreadPool>();
    m_previousRegistry = EventHandlerRegistry::set(this);
}

App::~App()
{
    if (m_loopRunning.load()) {
        m_exitRun.store(1);
        kvSemGive(m_eventSem.get());
        waitForEventLoopEnd(-1);
    }
    m_levelPool.reset();
    {
        std::lock_guard lock(m_handlerMutex);
        for (EventHandler* handler : m_handlers)
            detach(handler);
        m_handlers.clear();
    }
    if (EventHandlerRegistry::get() == this)
        EventHandlerRegistry::set(m_previousRegistry);
    deleteQueuedEvents();
    deleteServices();
    delete m_profileManager.load();
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void App::setStartup(AppStartup* startup)
{
    m_startup = startup ? startup : m_neutralStartup.get();
}

void App::init(const GfString& rootDirectory)
{
    Logger* log = Logger::Instance();
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (!m_platform && phal) {
        m_phalPlatform = std::make_unique<PhalAppPlatform>(phal);
        m_platform = m_phalPlatform.get();
    }
    AppPlatform* platform = m_platform;
    if (platform)
        log->Log(
            LogCat::Phal, LogLevel::Info, "%s %s %s", platform->getModelName(), platform->getVersion(), c_startNotice);
    else
        log->Log(LogCat::Phal, LogLevel::Error, "App::init no platform; starting without one");

    // The start counter counts the starts since the last good one, this one
    // included; run() puts it back to 0 once the event loop runs.
    if (platform) {
        int64_t counter = platform->getStartCounter();
        platform->setStartCounter(static_cast<uint32_t>(counter + 1));
        m_startNumber = platform->getStartCounter();
    }
    if (m_startNumber < 1)
        m_startNumber = 1; // no non-volatile data: every start is a full one

    uint64_t threshold = platform ? platform->getLowMemoryThreshold() : 0;
    if (threshold != 0)
        CHeap::Instance()->SetLowMemoryThreshold(threshold);
    log->Log(LogCat::Phal, LogLevel::Info, "Low Memory Threshold set to [%lu] bytes",
        static_cast<unsigned long>(CHeap::Instance()->GetLowMemoryThreshold()));

    m_timers->startThreads();
    m_startup->setDataDirectories(rootDirectory + "/" + "user/", GfString("QELPanel") + "/");
    if (platform && platform->supportsProfiles()) {
        ProfileManagerInterface* profiles = m_startup->createProfileManager();
        m_profileManager.store(profiles);
        if (profiles)
            profiles->realize();
    }
    m_startup->loadSystemFiles();
    if (platform)
        platform->init();

    bool safeMode = m_startup->isSafeMode();
    if (m_startNumber <= c_setupStartLimit) {
        m_loadingSetupPages.store(true);
        m_startup->loadSetupPages();
        m_loadingSetupPages.store(false);
        if (m_startNumber <= c_fullStartLimit && !safeMode) {
            m_startup->startBorderPreCache();
            m_startup->loadProjectFiles();
            m_startup->stopBorderPreCache();
        }
    }
    if (safeMode) {
        log->Log(
            LogCat::Phal, LogLevel::Info, "In Safe Mode; Ignoring user files and turning off safe mode for next boot");
        m_startup->setSafeMode(0);
    }
    if (m_startNumber <= c_setupStartLimit)
        m_startup->checkScreen(m_startNumber <= 1);
    if (platform)
        platform->waitForStartup();
    m_startup->createStatManager();
    if (m_startNumber <= c_setupStartLimit)
        m_startup->initPanel();
    m_startup->setupPassThrough();
}

bool App::startEventLoopThread()
{
    bool expected = false;
    if (!m_loopRunning.compare_exchange_strong(expected, true))
        return false;
    KvTid tid = ThreadInfo::instance()->spawnThread(
        "EventLoop", LogCat::Phal, &App::startEventLoop, reinterpret_cast<KvArg>(this));
    if (tid == KV_NO_THREAD) {
        m_loopRunning.store(false);
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Fatal, "App::startEventLoopThread cannot start EventLoop");
        return false;
    }
    m_eventLoopThread.store(tid);
    return true;
}

bool App::waitForEventLoopEnd(long ms)
{
    std::unique_lock lock(m_walkMutex);
    auto ended = [this] { return !m_loopRunning.load(); };
    if (ms < 0) {
        m_walkEnded.wait(lock, ended);
        return true;
    }
    return m_walkEnded.wait_for(lock, std::chrono::milliseconds(ms), ended);
}

void App::run()
{
    if (m_platform)
        m_startNumber = m_platform->getStartCounter();
    if (!startEventLoopThread())
        return;
    if (m_startNumber <= c_setupStartLimit)
        m_startup->showPowerUpPopups();
    SetupInterface* setup = getSetup();
    if (CHeap::Instance()->IsLowMemory() && setup)
        setup->showSetupPage();
    if (m_startNumber > 1)
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Warn, "Run flag = %d, should always be 1", static_cast<int>(m_startNumber));
    if (m_platform)
        m_platform->setStartCounter(0);

    while (kvSemTake(m_exitSem.get(), kvScaledMs(c_runSliceMs)) != 0 && errno == KV_ERR_TIMEOUT)
        CHeap::Instance()->CheckUsage();
    m_timers->timerStopAllForAllInterfaces();
}

void App::exitP7(const GfString& reason)
{
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "App::exitP7 Exiting....... reason=[%s]", reason.c_str());
    kvTaskDelay(kvScaledMs(c_exitDelayMs));
    m_exitRun.store(1);
    kvSemGive(m_eventSem.get());
}

void App::rebootSystem(int saveChanges)
{
    AppPlatform* platform = m_platform;
    if (!platform) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "App::rebootSystem no platform; not rebooting");
        return;
    }
    platform->screenOff(false);
    platform->rebootSystem(saveChanges != 0);
    kvHostSyncFileSystems();
    kvTaskDelay(kvScaledMs(c_rebootDelayMs));
    platform->rebootMachine();
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "App::rebootSystem the platform did not reboot");
}

void App::queueLevelController(LevelTask* controller)
{
    m_levelPool->queue(controller);
}
