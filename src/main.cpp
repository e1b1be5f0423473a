// The program's entry: the start-up in its fixed order. Logging exists before
// anything logs, the platform before anything asks for hardware, the image
// caches are sized before the first image loads, and the pages are loaded
// and the first one drawn (App::init) before the event loop runs (App::run).
#include "base/CHeap.h"
#include "base/Logger.h"
#include "base/Version.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "core/GpuMemory.h"
#include "graphics/GfImageCacheManager.h"
#include "imx/IMXPHAL.h"
#include "imx/IMXSignalEventHandler.h"
#include "kv/KvSystemStream.h"
#include "kv/kvLog.h"
#include "kv/kvStepTrace.h"
#include "kv/kvSysRoot.h"
#include "kv/kvTask.h"
#include "kv/kvTimeScale.h"
#include "loader/XmlFileLoader.h"
#include "phal/PHALKeeper.h"
#include "phal/SignalHandler.h"
#include "program/IMXPHALProgramServices.h"
#include "program/ProgramCacheSettings.h"
#include "program/ProgramLibraryCaches.h"
#include "program/ProgramOptions.h"
#include "program/ProgramPhalHost.h"
#include "program/ProgramSettingsHost.h"
#include "program/ProgramShutdown.h"
#include "program/ProgramStartup.h"
#include "program/ProgramWiring.h"
#include "settings/LocalInfo.h"
#include "ui/panel/Panel.h"

#include <unicode/putil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// GLib never frees the old block of its quark table when the table grows (its
// readers take no lock), and GStreamer's registry of this host's plug-ins
// grows it at start-up. The library has no frame pointers, so the leak
// checker of the test build sees only GLib's frame; the program's own
// allocations stay checked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n";
}

namespace {

constexpr const char* c_BuiltOn = "built on " __DATE__ " " __TIME__;
constexpr long c_EndDelayMs = 1000;

// A log-core logger of a library below the program: off unless the
// environment names its level.
void setLibraryLogger(const char* name, const char* variable)
{
    KvLogger* logger = kvLogGetLogger(name);
    kvLogSetLevel(logger, 0);
    const char* text = std::getenv(variable);
    int level = 0;
    if (text && std::sscanf(text, "%d", &level) == 1) {
        kvLogSetLevel(logger, level);
        Logger::Instance()->Print("Setting %s logger to value %d", name, level);
    }
}

void sizeImageCaches()
{
    std::uint64_t gpuMemory = GpuMemory::read();
    std::int64_t budget = GpuMemory::cacheBudget(gpuMemory);
    if (gpuMemory != 0)
        std::printf("autoSizeCaches(%ld)\n", static_cast<long>(budget));
    else
        std::printf("autoSizeCaches()\n");
    std::fflush(stdout);
    GfImageCacheManager::getInstance()->sizeCaches(static_cast<std::int32_t>(budget));
}

void exitApplication(const GfString& reason)
{
    App::getInstance()->exitP7(reason);
}

GfString rootDirectory()
{
    const char* root = std::getenv("P7_ROOT_DIR");
    return GfString(kvSysPath(root && *root ? root : "/opt/qel"));
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing else happens for "-v", "--help", an unknown option or a
    // refusal: no file written, no platform made.
    const ProgramOptions options(argc, argv);
    if (options.help()) {
        ProgramOptions::printHelp(stdout, argv[0]);
        return 0;
    }
    if (!options.unknownOption().empty()) {
        std::fprintf(stderr, "%s: unknown option \"%s\" (%s --help lists the options)\n", argv[0],
            options.unknownOption().c_str(), argv[0]);
        return 2;
    }
    if (options.version()) {
        std::printf("%s version %s\n", argv[0], zevVersion());
        return 0;
    }
    if (std::string why = options.refusal(); !why.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], why.c_str());
        return 2;
    }
    Logger::ConfigureRootLogger();
    // Before GStreamer reads its registry and Mesa its shader cache. Both are
    // set up by the first stream, camera or transition that needs them, not
    // before the first page; GStreamer's options come from its GST_*
    // environment variables.
    ProgramLibraryCaches::pointIntoSysRoot();

    KvSystemStream::writeString(kvSysPath("/proc/progress").c_str(), "99");
    for (const std::string& category : options.categories())
        Logger::Instance()->Enable(category.c_str());
    setLibraryLogger("vorp", "comps_vorp");
    setLibraryLogger("kv", "comps_kv");
    kvStepTraceStart();
    Logger::Instance()->CreateDebugPipe();
    // Through the logger like the lines before it: the banner carries the
    // line prefix and reaches the live console and the debug pipe too.
    Logger::Instance()->Print("ZEV Starting!!!");
    Logger::Instance()->Print("----- ZEV version %s %s -----", zevVersion(), c_BuiltOn);
    std::fflush(stdout);

    u_setDataDirectory(kvSysPath("/opt/qel/icu").c_str());
    CHeap::PrepareSystemMemory();

    // Declared before the platform so that they outlive it; the settings
    // host before the settings store, whose making asks it.
    ProgramSettingsHost settingsHost;
    ProgramPhalHost host;
    ProgramCacheSettings cacheSettings(*LocalInfo::getInstance());
    // The application is made by the platform's first hook that needs it,
    // after the platform's thread table.
    IMXPHALProgramServices services(*LocalInfo::getInstance(), []() -> App& { return *App::getInstance(); });
    IMXPHAL* platform = new IMXPHAL(services);
    PHALKeeper::getInstance()->setPhal(platform);
    sizeImageCaches();

    App* app = App::getInstance();
    ProgramStartup startup(*XmlFileLoader::getInstance(), *LocalInfo::getInstance());
    app->setStartup(&startup);
    startup.installPanel(Panel::Instance());
    services.attach(*Panel::Instance(), *CommandParser::getInstance());
    ProgramWiring wiring(*Panel::Instance());
    wiring.install();
    app->init(rootDirectory());
    // From here a SIGINT or SIGTERM ends the program through its event loop,
    // also while the control link and the setup pages still start.
    IMXSignalEventHandler interrupt("Received signal SIGINT", services);
    IMXSignalEventHandler terminate("Received signal SIGTERM", services);
    SignalEventHandler::setExitAction(&exitApplication);
    SignalHandler* signals = SignalHandler::getInstance();
    signals->registerHandler(SIGINT, &interrupt);
    signals->registerHandler(SIGTERM, &terminate);

    platform->startVorpManager(platform->getStartupInterface());
    services.realizeSetup();
    wiring.report();

    app->run();

    ProgramShutdown::stopPlatformUsers();
    PHALKeeper::getInstance()->setPhal(nullptr);
    delete platform;
    kvTaskDelay(kvScaledMs(c_EndDelayMs));
    // The handlers go with this frame: the table must not keep them.
    signals->unregisterHandler(SIGINT);
    signals->unregisterHandler(SIGTERM);
    app->setStartup(nullptr);
    std::fflush(stdout);
    return 0;
}
