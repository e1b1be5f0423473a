#include "telnet/IMXTelnetCommands.h"

#include "base/Logger.h"
#include "core/SetupInterface.h"
#include "imx/C2dInterface.h"
#include "imx/IMXPHAL.h"
#include "kv/KvCLI.h"
#include "kv/KvCLIPrinter.h"
#include "kv/kvDir.h"
#include "kv/kvSysRoot.h"
#include "media/CardManager.h"
#include "phal/PHALInfo.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "telnet/TelnetServices.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

IMXPHAL* panelPlatform()
{
    return dynamic_cast<IMXPHAL*>(platform());
}

// A decimal word; no number gives 0.
int number(const char* word)
{
    return word ? std::atoi(word) : 0;
}

void timerDebug(void*, KvCLIPrinter* printer, int, char**)
{
    Logger* log = Logger::Instance();
    log->Print("cliTimerDebug");
    printer->print("\r\n----TIMER DEBUG LOGS----\r\n");
    KvDirHandle directory;
    if (kvDirOpen(IMXTelnetCommands::c_logDirectory, &directory) != 0) {
        log->Print("cliTimerDebug Failed to open timer log directory...");
        printer->print("\r\nFailed to open timer log directory...\r\n");
        return;
    }
    KvDirEntry entry;
    while (kvDirRead(&directory, &entry) == 0) {
        std::string path = std::string(IMXTelnetCommands::c_logDirectory) + "/" + entry.name;
        std::string tail = path.size() > 4 ? path.substr(path.size() - 4) : path;
        if (tail.find("log") == std::string::npos) {
            log->Print("cliTimerDebug Skipping file not ending in log; file[%s]", path.c_str());
            continue;
        }
        std::ifstream file(kvSysPath(path));
        if (!file)
            continue;
        log->Print("cliTimerDebug Reading file [%s]...good=%d, eof=%d, errno=[%d]=%s", path.c_str(),
            file.good() ? 1 : 0, file.eof() ? 1 : 0, errno, std::strerror(errno));
        std::string line;
        while (std::getline(file, line)) {
            if (line.size() > 255)
                line.resize(255);
            log->Print("cliTimerDebug Line = [%s]", line.c_str());
            printer->print("%s\r\n", line.c_str());
        }
    }
    kvDirClose(&directory);
}

void getVersion(void*, KvCLIPrinter* printer, int, char**)
{
    IMXTelnetCommands::versionReport(printer);
}

void showC2d(void*, KvCLIPrinter* printer, int argc, char** argv)
{
    if (C2dInterface::m_pInstance != nullptr)
        C2dInterface::m_pInstance->showC2dStatistics(printer, argc, argv);
    else
        printer->print("\r\n No C2d allocator\r\n");
}

void getRotation(void*, KvCLIPrinter* printer, int, char**)
{
    PHAL* phal = platform();
    printer->print("Rotation is %d degrees\r\n", phal ? phal->getRotation() : 0);
    printer->print("\r\n");
}

void setRotation(void*, KvCLIPrinter* printer, int argc, char** argv)
{
    if (argc != 3)
        return;
    int degrees = number(argv[2]);
    if (degrees == 0 || degrees == 90 || degrees == 270) {
        if (PHAL* phal = platform())
            phal->setRotation(degrees);
        printer->print("\r\nUnit must be rebooted to recognize new rotation (%d).\r\n", degrees);
    } else {
        printer->print("\r\nInvalid rotation value (%d).\r\n", degrees);
    }
}

void getVariant(void*, KvCLIPrinter* printer, int, char**)
{
    IMXPHAL* phal = panelPlatform();
    if (!phal)
        return;
    printer->print("Variant type is %s\r\n", phal->getVariant().c_str());
    printer->print("\r\n");
}

void setVariant(void*, KvCLIPrinter* printer, int argc, char** argv)
{
    if (argc != 3)
        return;
    IMXPHAL* phal = panelPlatform();
    if (!phal || !phal->isTaveloS()) {
        printer->print("\r\nPanel does not support variant setting.\r\n");
        return;
    }
    std::string variant = argv[2];
    variant = variant.substr(0, variant.find(' '));
    Logger::Instance()->Print("Variant to set is: %s", variant.c_str());
    if (variant == "wall" || variant == "table") {
        phal->setVariant(variant);
        printer->print("\r\nUnit must be rebooted to recognize new variant (%s).\r\n", variant.c_str());
    } else {
        printer->print("\r\nInvalid variant value (%s).\r\n", variant.c_str());
    }
}

void boxStatus(void*, KvCLIPrinter* printer, int, char**)
{
    CardManager::getInstance()->printCardStatus(*printer);
}

void boxReboot(void*, KvCLIPrinter* printer, int, char**)
{
    if (!LocalInfo::getInstance()->get(&LocalRecord::breakoutBoxEnable)) {
        printer->print("Breakout Box interface is disabled. Reboot cannot be sent.\r\n");
        return;
    }
    CardManager::getInstance()->sendCommand(0, "reboot", false);
    printer->print("Reboot command sent.\r\n");
}

void boxTimeUpdates(void*, KvCLIPrinter* printer, int argc, char** argv)
{
    CardManager* manager = CardManager::getInstance();
    if (argc < 5) {
        printer->print("Periodic Time updates for the Breakout Box are turned %s\r\n",
            manager->periodicTimeUpdates() ? "on" : "off");
        return;
    }
    if (strncasecmp(argv[4], "on", 2) == 0) {
        printer->print("\r\nEnabled periodic time updates for Breakout Box...\r\n");
        manager->setPeriodicTimeUpdates(true);
    } else if (strncasecmp(argv[4], "off", 3) == 0) {
        printer->print("\r\nDisabled periodic time updates for Breakout Box...\r\n");
        manager->setPeriodicTimeUpdates(false);
    }
}

void periodicNetwork(void* context, KvCLIPrinter* printer, int argc, char** argv)
{
    const TelnetServices* services = IMXTelnetCommands::servicesOf(context);
    SetupInterface* setup = services ? services->setup.get() : nullptr;
    if (setup && argc >= 3) {
        if (std::strncmp(argv[2], "off", 3) == 0)
            setup->setSelectiveEnable(1, false);
        else if (std::strncmp(argv[2], "on", 2) == 0)
            setup->setSelectiveEnable(1, true);
    }
    printer->print("\r\nPeriodic Network Checks: %s\r\n", setup && setup->getSelectiveEnable(1) ? "on" : "off");
}

// A remote-logging host: a name or address, nothing a configuration line
// could be split or extended by.
bool plainHost(const char* word)
{
    if (!word || !*word)
        return false;
    for (const char* p = word; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '.' && *p != '-' && *p != ':' && *p != '_')
            return false;
    return true;
}

void remoteLog(void*, KvCLIPrinter*, int argc, char** argv)
{
    if (argc < 3 || argv[2][0] == '\0')
        return;
    std::string target = kvSysPath(IMXTelnetCommands::c_debugConfigAuto);
    if (std::strncmp(argv[2], "off", 3) == 0) {
        std::ofstream(target, std::ios::trunc) << "quit\n";
        return;
    }
    if (!plainHost(argv[2])) {
        Logger::Instance()->Log(LogCat::Telnet, LogLevel::Warn, "remote log: refused host name");
        return;
    }
    {
        std::ifstream source(kvSysPath(IMXTelnetCommands::c_debugConfig), std::ios::binary);
        std::ofstream copy(target, std::ios::binary | std::ios::trunc);
        if (source)
            copy << source.rdbuf();
    }
    std::ofstream(target, std::ios::app) << "telnet " << argv[2] << " 9999 \n";
}

void sensorVersion(void*, KvCLIPrinter* printer, int, char**)
{
    IMXPHAL* phal = panelPlatform();
    int major = 0;
    int minor = 0;
    int build = 0;
    if (phal && phal->sensorGetVersion(&major, &minor, &build))
        printer->print("Sensor board version: %d.%d.%d\r\n", major, minor, build);
}

void sensorLed(void*, KvCLIPrinter* printer, int argc, char** argv)
{
    IMXPHAL* phal = panelPlatform();
    if (!phal || argc != 3)
        return;
    int on = number(argv[2]) != 0;
    // A sensor board that does not answer gets no confirmation.
    if (phal->sensorsetDebugLed(on))
        printer->print("\r\n  Set LED state to %s\r\n", on ? "on" : "off");
}

void sensorNfc(void*, KvCLIPrinter* printer, int argc, char** argv)
{
    IMXPHAL* phal = panelPlatform();
    if (!phal || argc != 3)
        return;
    bool on = number(argv[2]) != 0;
    // 1 when the sensor board took the request, 0 otherwise.
    if (phal->nfcEnable(on) != 0)
        printer->print("\r\n  Set NFC state to %s\r\n", on ? "on" : "off");
}

void overlaySelfTest(void*, KvCLIPrinter* printer, int, char**)
{
    int device = ::open(kvSysPath("/dev/overlay_test").c_str(), O_RDWR | O_CLOEXEC);
    if (device < 0) {
        printer->print("\r\nNo overlay test available!\r\n");
        return;
    }
    // The request names four bytes, six results are shown: room for both.
    unsigned char results[8] = {};
    unsigned char type[4] = {};
    ::ioctl(device, 0x8004F500UL, results);
    ::ioctl(device, 0x8004F502UL, type);
    printer->print("Type: %d.%d.%d.%d\r\n", type[0], type[1], type[2], type[3]);
    for (int i = 0; i < 6; ++i)
        printer->print("Result[%d]: %x\r\n", i, results[i]);
    ::close(device);
}

CLIEntry s_table[IMXTelnetCommands::c_entryCount] = {
    { { "timer", "debug", nullptr }, &timerDebug, "Dump timer debug info", 0, nullptr },
    { { "get", "version", nullptr }, &getVersion, "Get version information", 0, nullptr },
    { { "show", "c2d", nullptr }, &showC2d, "Show C2d Allocator statistics", 0, nullptr },
    { { "check", "eeprom", nullptr }, &IMXTelnetCommands::checkEeprom, "Check EEProm integrity", 0, nullptr },
    { { "erase", "eeprom", nullptr }, &IMXTelnetCommands::eraseEeprom, "Erase the EEPROM(only use if desperate!)", 1,
        nullptr },
    { { "get", "rotation", nullptr }, &getRotation, "Get screen rotation setting", 1, nullptr },
    { { "set", "rotation", nullptr }, &setRotation, "Set screen rotation (0|90|270)", 1, nullptr },
    { { "get", "variant", nullptr }, &getVariant, "Get Tavelo S variant setting", 1, nullptr },
    { { "set", "variant", nullptr }, &setVariant, "Set Tavelo S variant (wall|table)", 1, nullptr },
    { { "breakout", "box", "status", nullptr }, &boxStatus, "Display breakout box status", 1, nullptr },
    { { "breakout", "box", "reboot", nullptr }, &boxReboot, "Send reboot to breakout box", 0, nullptr },
    { { "breakout", "box", "time", "update", nullptr }, &boxTimeUpdates, "Set BoB periodic time updates on|off", 1,
        nullptr },
    { { "set", "video", "interval", nullptr }, &IMXTelnetCommands::videoInterval,
        "Set interval at which streaming video restarts (in minutes; 0=never)", 1, nullptr },
    { { "periodic", "network", nullptr }, &periodicNetwork, "Turn periodic network checks on|off", 10000, nullptr },
    { { "remote", "log", nullptr }, &remoteLog, "Set remote logging for large scale debug", 1, nullptr },
    { { "##mac_address##", nullptr }, &IMXTelnetCommands::setMacAddress, "Set mac address for WIRED eth", 10000,
        nullptr },
    { { "##rtouch##", nullptr }, &IMXTelnetCommands::setTouchTuning, "Set touch tuning settings", 10000, nullptr },
    { { "##serial_number##", nullptr }, &IMXTelnetCommands::setSerialNumber, "Set serial number", 10000, nullptr },
    { { "sensor", "version", nullptr }, &sensorVersion, "Query sensor board version", 1, nullptr },
    { { "sensor", "led", nullptr }, &sensorLed, "Set debug LED on sensor board [0,1]", 1, nullptr },
    { { "sensor", "nfc", nullptr }, &sensorNfc, "Set/Query NFC enable on sensor board [0,1]", 1, nullptr },
    { { "video", "restart", nullptr }, &IMXTelnetCommands::videoRestart, "Restart video @ URL", 0, nullptr },
    { { "video", "stats", nullptr }, &IMXTelnetCommands::videoStats, "Show video manager stats", 1, nullptr },
    { { "camera", "set", nullptr }, &IMXTelnetCommands::cameraSet, "Set camera fields", 0, nullptr },
    { { "show", "selftest", nullptr }, &overlaySelfTest, "Show the results of the touch overlay selftest", 0, nullptr },
};

} // namespace

CLIEntry* IMXTelnetCommands::table()
{
    return s_table;
}

void IMXTelnetCommands::registerTable(KvCLI* registry, const TelnetServices& services)
{
    // Kept and bound once, before any entry is registered anywhere: a handler
    // may be running while a later session registers the table again.
    static const bool s_bound = [&services] {
        static TelnetServices s_kept = services;
        for (CLIEntry& entry : s_table)
            entry.context = &s_kept;
        return true;
    }();
    (void)s_bound;
    for (CLIEntry& entry : s_table)
        registry->Register(&entry);
}

void IMXTelnetCommands::versionReport(KvCLIPrinter* printer)
{
    PHAL* phal = platform();
    PHALInfo* info = phal ? phal->getPhalInfo() : nullptr;
    if (info) {
        for (int index = 0; index < info->getEntryCount(); ++index)
            if (info->getPresent(index, 0))
                printer->print("\r\n %-32s %s", info->getDeviceName(index, 0), info->getVersion(index, 0));
    }
    printer->print("\r\n");
    if (info) {
        for (int sub = 0; sub < info->getExtraEntryCount(); ++sub)
            if (info->getPresent(99, sub))
                printer->print("\r\n %-32s %s", info->getDeviceName(99, sub), info->getVersion(99, sub));
    }
    printer->print("\r\n");
}
