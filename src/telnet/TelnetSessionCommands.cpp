// The console's command interpreter: the handlers of its command table's rows
// (TelnetSessionTable.cpp), the dispatch of a typed line and the wireless
// tools' shell commands.
#include "telnet/TelnetSessionRows.h"

#include "base/Logger.h"
#include "core/SetupInterface.h"
#include "kv/kvFd.h"
#include "kv/net/kvNetDiag.h"
#include "telnet/TelnetHost.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char c_deprecatedDns[] = "This command has been DEPRECATED.  Please use the \"get dns\" command instead.\r\n";
const char c_deprecatedExit[] = "This command has been DEPRECATED.  Please use the \"exit\" command instead.\r\n";

bool is(const char* line, const char* word)
{
    return std::strcmp(line, word) == 0;
}

} // namespace

using S = TelnetSession;
using L = TelnetCommandLine;
using R = TelnetSession::Rows;

bool R::audited(S& s)
{
    return s.host() && s.host()->securityProfile() != 0;
}

bool R::debugOpen(S& s)
{
    return s.host() && s.host()->securityProfile() == 0;
}

bool R::superuser(S& s)
{
    return s.m_superuser != 0;
}

int R::motionBeep(S& s, bool on)
{
    if (!hostCan<&TelnetHost::hasMotionSensor>(s))
        return s.unsupported();
    if (SetupInterface* setup = s.services().setup.get())
        setup->setupApiSetMotionBeep(on);
    return 1;
}

int R::switchZeroConf(S& s, bool on)
{
    if (s.host()->setZeroConf(on))
        kvFdPrintf(s.socket(), "ZeroConfig has been ***%s***.\r\n", on ? "ENABLED" : "DISABLED");
    return 1;
}

bool R::leave(S& s, const char* notice)
{
    if (s.checkLogin() != 0)
        return false;
    kvFdPrintf(s.socket(), "%s", notice);
    if (s.host())
        s.host()->pauseBeforeRestart();
    s.setUnlocked(false);
    return true;
}

int R::help(S& s, const L&)
{
    s.help();
    return 1;
}

int R::diskFree(S& s, const L&)
{
    kvFdPrintf(s.socket(), "The disk has %lld bytes of free space.\r\n",
        static_cast<long long>(s.host() ? s.host()->freeDiskSpace() : 0));
    return 1;
}

int R::serialNumber(S& s, const L&)
{
    GfString serial = s.host() ? s.host()->serialNumber() : GfString();
    kvFdPrintf(s.socket(), "Serial Number: %s\r\n", serial.c_str());
    return 1;
}

int R::config(S& s, const L& c)
{
    int result = s.getIp(c.args);
    s.getDns(c.args);
    return result;
}

int R::dnsDeprecated(S& s, const L&)
{
    kvFdPrintf(s.socket(), "%s", c_deprecatedDns);
    return 1;
}

int R::exitDeprecated(S& s, const L&)
{
    kvFdPrintf(s.socket(), "%s", c_deprecatedExit);
    return 1;
}

int R::memory(S& s, const L&)
{
    kvFdPrintf(s.socket(), "The largest free block of memory is %lu bytes.\r\n",
        static_cast<unsigned long>(s.host() ? s.host()->largestFreeBlock() : 0));
    return 1;
}

int R::msgOn(S& s, const L& c)
{
    s.msgOn(c.typedArgs);
    return 1;
}

int R::msgOff(S& s, const L&)
{
    s.msgOff();
    return 1;
}

int R::echoOn(S& s, const L&)
{
    s.m_echo = true;
    return 1;
}

int R::echoOff(S& s, const L&)
{
    s.m_echo = false;
    return 1;
}

int R::notSupported(S& s, const L&)
{
    s.notSupported();
    return 1;
}

int R::ping(S& s, const L& c)
{
    // No shell: only the first word goes to ping, and never as an option.
    kvPing(s.socket(), c.args);
    return 1;
}

int R::reboot(S& s, const L&)
{
    if (leave(s, "\r\nRebooting....\r\n") && s.host())
        s.host()->rebootSystem();
    return 1;
}

int R::restart(S& s, const L&)
{
    if (!leave(s, "\r\nRestarting....\r\n"))
        return 1;
    s.logOut(nullptr);
    if (s.host())
        s.host()->exitProgram("Telnet restart");
    return 1;
}

int R::accepted(S&, const L&)
{
    return 1;
}

int R::setup(S& s, const L&)
{
    if (s.host())
        s.host()->toggleSetup();
    return 1;
}

int R::cache(S& s, const L&)
{
    s.showCacheEnable();
    s.showCacheSize();
    s.showCacheExpire();
    return 1;
}

int R::superuserLevel(S& s, const L& c)
{
    // Without a console passcode nothing would guard the superuser commands:
    // the console then offers none.
    if (!s.shellAllowed())
        return s.unsupported();
    if (s.checkLogin() != 0)
        return 1;
    int level = c.args[0] == ' ' ? std::atoi(c.args + 1) : 0;
    s.m_superuser = level != 0 ? level : 1;
    return 1;
}

int R::shell(S& s, const L& c)
{
    return s.shellCommand(c.word);
}

int R::wlanRestarts(S& s, const L&)
{
    if (!hostCan<&TelnetHost::supportsWireless>(s))
        return s.unsupported();
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "wlan restarts command found");
    SetupInterface* setup = s.services().setup.get();
    kvFdPrintf(s.socket(), "\r\nwlan restarts: %u\r\n",
        static_cast<unsigned>(setup ? setup->setupApiGetWifiRestartCount() : 0));
    return 1;
}

int R::motionBeepOn(S& s, const L&)
{
    return motionBeep(s, true);
}

int R::motionBeepOff(S& s, const L&)
{
    return motionBeep(s, false);
}

int R::sensors(S& s, const L& c)
{
    if (!hostCan<&TelnetHost::hasLightSensor>(s) && !hostCan<&TelnetHost::hasMotionSensor>(s))
        return s.unsupported();
    return s.showSensors(c.args);
}

int R::lightCal(S& s, const L& c)
{
    return hostCan<&TelnetHost::hasLightSensor>(s) ? s.lightCal(c.args) : s.unsupported();
}

int R::version(S& s, const L&)
{
    s.banner();
    return 1;
}

int R::exitConsole(S& s, const L&)
{
    s.setUnlocked(false);
    s.logOut(nullptr);
    return 1;
}

int R::zeroConfEnable(S& s, const L&)
{
    return switchZeroConf(s, true);
}

int R::zeroConfDisable(S& s, const L&)
{
    return switchZeroConf(s, false);
}

int R::zeroConfState(S& s, const L&)
{
    kvFdPrintf(s.socket(), "ZeroConfig is ***%s***.\r\n", s.host()->zeroConfEnabled() ? "ENABLED" : "DISABLED");
    return 1;
}

int R::maintain(S& s, const L& c)
{
    return s.maintenance(c.word, c.args);
}

int R::cleanDisk(S& s, const L& c)
{
    if (s.checkLogin() != 0)
        return 1;
    return maintain(s, c);
}

int R::debugFlags(S& s, const L& c)
{
    Logger* log = Logger::Instance();
    char* end = nullptr;
    const unsigned long flags = std::strtoul(c.args, &end, 0);
    if (end != c.args)
        log->setDebugFlags(static_cast<uint32_t>(flags));
    kvFdPrintf(s.socket(), "Debug flags: 0x%X\r\n", log->debugFlags());
    return 1;
}

int R::hello(S& s, const L&)
{
    kvFdPrintf(s.socket(), "How are you doing?\r\n");
    return 1;
}

// The profile name keeps its case.
int R::profile(S& s, const L& c)
{
    if (!hostCan<&TelnetHost::supportsProfiles>(s))
        return s.unsupported();
    return s.profileCommand(c.word, c.typedArgs);
}

int TelnetSession::processCommand(char* typed, int /*unused*/)
{
    Logger::Instance()->Print("TelnetSession::processCommand: %s", typed);
    char line[c_lineSize];
    std::strncpy(line, typed, c_maxLine);
    line[c_maxLine] = '\0';
    for (char* p = line; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    restartInactivity();
    int handled = telnetDispatch(commands(), *this, m_superuser, line, typed);
    if (handled >= 0)
        return handled;
    if (line[0] != '\0')
        kvFdPrintf(socket(), "Unknown Command '%s'\r\n", line);
    return 0;
}

int TelnetSession::shellCommand(const char* word)
{
    TelnetHost* h = host();
    if (!h || !h->supportsWireless() || !shellAllowed())
        return unsupported();
    if (checkLogin() != 0)
        return 1;
    int fd = socket();
    if (is(word, "wireless debug")) {
        runShell("/bin/dmesg", fd);
        runShell("/opt/tools/wpa_cli status", fd);
    } else if (is(word, "wireless version")) {
        for (const char* command : { "/bin/uname -a", "/sbin/iwpriv eth0 version", "/sbin/iwpriv eth1 version",
                 "/sbin/iwconfig -v", "/opt/tools/wpa_supplicant -v" })
            runShell(command, fd);
    } else {
        runShell("/sbin/iwlist scanning", fd);
    }
    return 1;
}
