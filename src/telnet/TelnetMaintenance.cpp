// The console's service commands of a superuser session: stream information,
// the video expansion cards, directory listing, memory figures, the touch
// sensor's configuration, the remote-debug login service, user profiles and
// the Wi-Fi radio's region.
#include "telnet/TelnetSession.h"

#include "base/CHeap.h"
#include "base/Logger.h"
#include "core/MediaManagerInterface.h"
#include "core/SetupInterface.h"
#include "core/TelnetInterface.h"
#include "graphics/GfFontEngine.h"
#include "graphics/GfImageCacheManager.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvDir.h"
#include "kv/kvFd.h"
#include "kv/kvTask.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PHALVideoRGB.h"
#include "settings/LocalInfo.h"
#include "settings/ProfileManager.h"
#include "telnet/TelnetHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

bool is(const char* word, const char* name)
{
    return std::strcmp(word, name) == 0;
}

} // namespace

TelnetSession::RegionTable TelnetSession::buildRegionTable()
{
    return {
        { 0, { "0x10", "USA" } },
        { 1, { "0x20", "Canada" } },
        { 2, { "0x30", "EU" } },
        { 3, { "0x31", "Spain" } },
        { 4, { "0x32", "France" } },
        { 5, { "0x40", "Japan" } },
    };
}

int TelnetSession::maintenance(const char* word, char* args)
{
    int fd = socket();
    if (is(word, "stream info")) {
        int stream = 0;
        std::sscanf(args, "%d", &stream);
        MediaManagerInterface* media = services().mediaManager.get();
        GfString info = media ? media->printInfo(stream) : GfString();
        if (info.empty())
            kvFdPrintf(fd, "\r\n");
        else
            kvFdPrintf(fd, "%s\r\n", info.c_str());
        return 1;
    }
    if (is(word, "chip dump") || is(word, "chip write") || is(word, "card reset") || is(word, "fpga reset")) {
        videoCards(word, args);
        return 1;
    }
    if (is(word, "list")) {
        listDirectory(args);
        return 1;
    }
    if (is(word, "show mem"))
        return showMem();
    if (is(word, "pwd"))
        return printWorkingDirectory();
    if (is(word, "gettouchconfig"))
        return touchConfig();
    if (is(word, "touchadjust"))
        return touchAdjust(args);
    if (is(word, "clean disk")) {
        kvUserFilesClear();
        return 1;
    }
    return -1;
}

void TelnetSession::videoCards(const char* word, char* args)
{
    // The video expansion cards are reached through the platform's video
    // interface; a platform without one has nothing to answer.
    PHAL* phal = platform();
    PHALVideoRGB* video = phal ? phal->getPhalVideo() : nullptr;
    if (!video) {
        Logger::Instance()->Log(
            LogCat::Telnet, LogLevel::Diag, "TelnetSession::videoCards no video expansion interface for \"%s\"", word);
        return;
    }
    int fd = socket();
    int slot = 0;
    int chip = 0;
    unsigned offset = 0;
    unsigned value = 0;
    if (is(word, "chip dump")) {
        std::sscanf(args, "%d %d %x", &slot, &chip, &offset);
        const char* text
            = video->chipDump(static_cast<uint8_t>(slot), static_cast<uint8_t>(chip), static_cast<int>(offset));
        kvFdPrintf(fd, "%s\r\n", text ? text : "");
    } else if (is(word, "chip write")) {
        std::sscanf(args, "%d %d %x %x", &slot, &chip, &offset, &value);
        const char* text = video->chipWrite(static_cast<uint8_t>(slot), static_cast<uint8_t>(chip),
            static_cast<int>(offset), static_cast<uint8_t>(value));
        kvFdPrintf(fd, "%s\r\n", text ? text : "");
    } else if (is(word, "card reset")) {
        video->resetCards();
        // The cards take this long to come out of their reset.
        kvTaskDelay(250);
        LocalInfo* info = settings();
        video->initCards(info->get(&LocalRecord::screenWidth), info->get(&LocalRecord::screenHeight));
        kvFdPrintf(fd, "Done\r\n");
    } else {
        video->resetFpga();
        kvFdPrintf(fd, "Done\r\n");
    }
}

void TelnetSession::listDirectory(char* args)
{
    while (*args == ' ')
        ++args;
    if (*args == '\0')
        return;
    const char* path = args;
    if (*args == '-') {
        const char* space = std::strchr(args, ' ');
        if (!space)
            return;
        path = space + 1;
        while (*path == ' ')
            ++path;
        if (*path == '\0')
            return;
    }
    kvDirList(socket(), path);
}

int TelnetSession::showMem()
{
    CHeap::Instance()->PrintUsage();
    GfImageCacheManager::getInstance()->showCacheStatistics();
    GfFontEngine* fonts = GfFontEngine::getInstance();
    // The glyph cache's report follows the image caches', under the same
    // debug flags.
    fonts->m_glyphCache->printStatistics();
    Logger::Instance()->Log(LogCat::Cache, LogLevel::Info, "Glyph cache: %llu hits, %llu rendered",
        static_cast<unsigned long long>(fonts->glyphHits()), static_cast<unsigned long long>(fonts->glyphMisses()));
    return 1;
}

int TelnetSession::printWorkingDirectory()
{
    char directory[256] = {};
    kvDirCurrentGet(directory);
    kvFdPrintf(socket(), "The current directory is %s\r\n", directory);
    return 1;
}

bool TelnetSession::touchAdjustable()
{
    TelnetHost* h = host();
    return h && h->supportsTouchAdjust() && h->touchSensorAdjustable();
}

int TelnetSession::touchConfig()
{
    int fd = socket();
    if (!touchAdjustable()) {
        kvFdPrintf(fd, "Not supported on this touch controller\r\n");
        return 1;
    }
    PHAL* phal = platform();
    NvData* nv = phal ? phal->getNvData() : nullptr;
    char stored[12] = {};
    if (!nv || nv->getNv("sensitivity", stored, 11) <= 0 || stored[0] == '\0') {
        kvFdPrintf(fd, "No settings saved in NVRam\r\n");
    } else {
        int pressure = 0;
        int resistance = 0;
        std::sscanf(stored, "%d %d", &pressure, &resistance);
        if (pressure != 0 || resistance != 0)
            kvFdPrintf(fd, "Calibration data from NvRam Pressure=%d Resistance=%d\r\n", pressure, resistance);
    }
    LocalInfo* info = settings();
    int pressure = info->get(&LocalRecord::pressure);
    int resistance = info->get(&LocalRecord::resistance);
    if (pressure == 0 && resistance == 0)
        kvFdPrintf(fd, "No calibration data in localinfo\r\n");
    else
        kvFdPrintf(fd, "Calibration data from localinfo: Pressure=%d Resistance=%d\r\n", pressure, resistance);
    return 1;
}

int TelnetSession::touchAdjust(char* args)
{
    int fd = socket();
    if (!touchAdjustable()) {
        kvFdPrintf(fd, "Not supported on this touch controller\r\n");
        return 1;
    }
    // args follows "touchadjust": the line was shorter than 12 characters
    // when nothing at all follows the word.
    if (*args == '\0') {
        kvFdPrintf(fd, "Opening calibrate adjustment page %s\r\n", "touchadjust");
        host()->openTouchAdjustPage();
        return 1;
    }
    int pressure = 0;
    int resistance = 0;
    std::sscanf(args, "%d %d", &pressure, &resistance);
    if (pressure == 0 && resistance == 0) {
        kvFdPrintf(fd, "Clearing custom NVRam/HCS touch/pressure configuration data!\r\n");
        if (SetupInterface* setup = services().setup.get())
            setup->setupApiSetTouchCalibration(0, 0, 0);
        return 1;
    }
    if (resistance < 10 || resistance > 2000) {
        kvFdPrintf(fd, "ERR: Resistance (%d) out of range %d-%d\r\n", resistance, 10, 2000);
        return 1;
    }
    if (pressure < 10 || pressure > 2000) {
        kvFdPrintf(fd, "ERR: Pressure (%d) out of range %d-%d\r\n", pressure, 10, 2000);
        return 1;
    }
    Logger::Instance()->Log(
        LogCat::Telnet, LogLevel::Diag, "Manually sending calibration data: %d %d %d", pressure, resistance, 0);
    LocalInfo* info = settings();
    info->setPressure(pressure);
    info->setResistance(resistance);
    info->updateLocalFile();
    if (!host()->sendTouchCalibration(pressure, resistance))
        kvFdPrintf(fd, "Error sending calibration data to HCS12\r\n");
    else
        kvFdPrintf(fd, "Manually sending calibration data: %d %d\r\n", pressure, resistance);
    return 1;
}

int TelnetSession::remoteDebugCommand(char* args)
{
    Logger* logger = Logger::Instance();
    logger->Print("TelnetSession::processCommand remote debug...");
    if (checkLogin() != 0) {
        logger->Print("TelnetSession::processCommand checkLogin failed...");
        return -1;
    }
    int level = 0;
    int port = 0;
    std::sscanf(args, "%d %d", &level, &port);
    if (level <= 1 || level != m_superuser)
        return -1;
    return remoteDebug(static_cast<uint16_t>(port));
}

int TelnetSession::remoteDebug(int port)
{
    Logger::Instance()->Print("==== TelnetSession::remoteDebug (port=%d) ====", port);
    TelnetInterface* telnet = services().telnet.get();
    if (!telnet || telnet->remoteDebug(port) == -1)
        kvFdPrintf(socket(), "Error enabling port.\r\n");
    return 1;
}

int TelnetSession::profileCommand(const char* word, char* args)
{
    int fd = socket();
    ProfileManager* manager = dynamic_cast<ProfileManager*>(services().profileManager.get());
    if (!manager)
        return unsupported();
    while (*args == ' ')
        ++args;
    char name[c_lineSize] = {};
    std::snprintf(name, sizeof name, "%.254s", args);
    if (is(word, "add profile")) {
        if (manager->addProfile(GfString(name), true))
            kvFdPrintf(fd, "Profile '%s' was added.\r\n", name);
        else
            kvFdPrintf(fd, "Profile '%s' was not added.\r\n", name);
    } else if (is(word, "delete profile")) {
        int result = manager->deleteProfile(GfString(name), true, true);
        if (result == ProfileManager::c_ActiveRefused)
            kvFdPrintf(fd, "Active profile '%s' cannot be deleted.\r\n", name);
        else if (result == ProfileManager::c_FixedRefused)
            kvFdPrintf(fd, "Profile '%s' cannot be deleted.\r\n", name);
        else if (result != ProfileManager::c_Deleted)
            kvFdPrintf(fd, "Profile '%s' not found.\r\n", name);
        else
            kvFdPrintf(fd, "Profile '%s' was deleted.\r\n", name);
    } else if (is(word, "show active profile")) {
        kvFdPrintf(fd, "'%s' is the active profile\r\n", manager->getActiveProfileName().c_str());
    } else if (is(word, "set active profile")) {
        // Takes effect at the next start: relinked now, the settings this
        // program holds would be saved into the other profile's file.
        manager->setActiveProfile(GfString(name), false, false);
        kvFdPrintf(fd, "'%s' set to active profile. Unit must be restarted for change to take effect.\r\n", name);
    } else {
        manager->listProfiles(fd);
    }
    return 1;
}

int TelnetSession::radio(char*)
{
    if (checkLogin() != 0)
        return -1;
    int fd = socket();
    TelnetHost* h = host();
    if (!h || !h->supportsWireless()) {
        kvFdPrintf(fd, "\r\nWireless support unavailable.");
        kvFdPrintf(fd, "\r\nThis command is not supported.\r\n\r\n");
        return 1;
    }
    RegionTable regions = buildRegionTable();
    kvFdPrintf(fd, "Current Country Code: %s\r\n", currentCountryCode());
    for (const auto& [index, entry] : regions)
        kvFdPrintf(fd, "%x. %s\r\n", index + 1, entry.second);
    kvFdPrintf(fd, "Please enter a number to set the region code for the radio.\r\n");
    int lowest = regions.begin()->first;
    int count = static_cast<int>(regions.size());
    int choice = -1;
    while (choice < lowest || choice >= count) {
        uint8_t key = 0;
        if (readChar(&key) <= 0)
            return 1;
        if (key >= '1' && key <= '9')
            choice = key - '1';
        else if (key >= 'a' && key <= 'f')
            choice = key - 'a' + 9;
    }
    const auto& entry = regions[choice];
    kvFdPrintf(fd, "Setting region code to %s.\r\n", entry.second);
    PHAL* phal = platform();
    const char* interfaceName = phal ? phal->getWirelessInterfaceName() : "eth1";
    if (KvSystemCallProxyInterface::getInstance()->radio(entry.first, interfaceName) != 0)
        kvFdPrintf(fd, "\r\nERROR setting region code!\r\n\r\n");
    return 1;
}
