// The console's command interpreter: the lower-cased line against the
// ordered chain of command words, each by a fixed number of leading
// characters (0: the whole line).
#include "telnet/TelnetSession.h"

#include "base/Logger.h"
#include "kv/kvFd.h"
#include "kv/kvNetDiag.h"
#include "telnet/TelnetHost.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char c_deprecatedDns[] = "This command has been DEPRECATED.  Please use the \"get dns\" command instead.\r\n";
const char c_deprecatedExit[] = "This command has been DEPRECATED.  Please use the \"exit\" command instead.\r\n";

// Exact when length is 0, otherwise the first length characters.
bool is(const char* line, const char* word, size_t length = 0)
{
    return length == 0 ? std::strcmp(line, word) == 0 : std::strncmp(line, word, length) == 0;
}

} // namespace

int TelnetSession::processCommand(char* typed, int /*unused*/)
{
    Logger::Instance()->Print("TelnetSession::processCommand: %s", typed);
    char line[c_lineSize];
    std::strncpy(line, typed, c_maxLine);
    line[c_maxLine] = '\0';
    for (char* p = line; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    restartInactivity();
    int fd = socket();
    TelnetHost* h = host();
    int security = h ? h->securityProfile() : 0;

    if (is(line, "?") || is(line, "help")) {
        help();
        return 1;
    }
    if (is(line, "set ip", 6))
        return setIp(line + 6);
    if (is(line, "get ip", 6))
        return getIp(line + 6);
    if (is(line, "get config", 10)) {
        int result = getIp(line + 10);
        getDns(line + 10);
        return result;
    }
    if (is(line, "dns list", 8) || is(line, "show dns", 8)) {
        kvFdPrintf(fd, "%s", c_deprecatedDns);
        return 1;
    }
    if (is(line, "get dns", 7))
        return getDns(line + 7);
    if (is(line, "set dns", 7))
        return setDns(line + 7);
    if (is(line, "msg on", 6)) {
        msgOn(typed + 6);
        return 1;
    }
    if (is(line, "msg off")) {
        msgOff();
        return 1;
    }
    if (is(line, "get lamp hours", 14))
        return lampHours();
    if (is(line, "set telnet port", 15)) {
        notSupported();
        return 1;
    }
    if (is(line, "echo on")) {
        m_echo = true;
        return 1;
    }
    if (is(line, "echo off")) {
        m_echo = false;
        return 1;
    }
    if (is(line, "reboot", 6)) {
        if (checkLogin() != 0)
            return 1;
        kvFdPrintf(fd, "\r\nRebooting....\r\n");
        if (h)
            h->pauseBeforeRestart();
        setUnlocked(false);
        if (h)
            h->rebootSystem();
        return 1;
    }
    if (is(line, "restart", 7)) {
        if (checkLogin() != 0)
            return 1;
        kvFdPrintf(fd, "\r\nRestarting....\r\n");
        if (h)
            h->pauseBeforeRestart();
        setUnlocked(false);
        logOut(nullptr);
        if (h)
            h->exitProgram("Telnet restart");
        return 1;
    }
    if (is(line, "release dhcp") || is(line, "##clock## ", 10))
        return 1;
    if (is(line, "mem")) {
        kvFdPrintf(fd, "The largest free block of memory is %lu bytes.\r\n",
            static_cast<unsigned long>(h ? h->largestFreeBlock() : 0));
        return 1;
    }
    if (is(line, "disk free")) {
        kvFdPrintf(
            fd, "The disk has %lld bytes of free space.\r\n", static_cast<long long>(h ? h->freeDiskSpace() : 0));
        return 1;
    }
    if (is(line, "ping ", 5)) {
        // No shell: only the first word goes to ping, and never as an option.
        kvPing(fd, line + 5);
        return 1;
    }
    if (is(line, "setup")) {
        if (h)
            h->toggleSetup();
        return 1;
    }
    if (is(line, "cache purge", 11))
        return cachePurge(line + 11);
    if (is(line, "get cache enable", 16))
        return showCacheEnable();
    if (is(line, "get cache expire", 16))
        return showCacheExpire();
    if (is(line, "toggle cache enable", 19))
        return toggleCacheEnable();
    if (is(line, "set cache expire", 16))
        return setCacheExpire();
    if (is(line, "get cache size", 14))
        return showCacheSize();
    if (is(line, "set cache size", 14))
        return setCacheSize();
    if (is(line, "get cache", 9)) {
        showCacheEnable();
        showCacheSize();
        showCacheExpire();
        return 1;
    }
    if (is(line, "superuser", 9)) {
        // Without a console passcode nothing would guard the superuser
        // commands: the console then offers none.
        if (!shellAllowed())
            return unsupported();
        if (checkLogin() != 0)
            return 1;
        int level = line[9] == ' ' ? std::atoi(line + 10) : 0;
        m_superuser = level != 0 ? level : 1;
        return 1;
    }
    if (is(line, "show audit log", 14) && security != 0)
        return showAuditLog();
    if (is(line, "clear audit log", 15) && security != 0)
        return clearAuditLog();
    if (is(line, "show log", 8))
        return showLog(line + 8);
    if (is(line, "show connection log", 19))
        return showConnectionLog(line + 19);
    if (is(line, "show connection stats", 21))
        return showConnectionStats();
    if (is(line, "set zigbee", 10) && h && h->supportsZigbee())
        return setZigbee(line + 10);
    if (is(line, "logout") || is(line, "log out")) {
        kvFdPrintf(fd, "%s", c_deprecatedExit);
        return 1;
    }
    if (is(line, "exit")) {
        setUnlocked(false);
        logOut(nullptr);
        return 1;
    }
    if (is(line, "version", 3)) {
        banner();
        return 1;
    }
    if (is(line, "wireless debug") || is(line, "wireless version") || is(line, "wireless scan"))
        return shellCommand(line);
    if (is(line, "wlan restarts"))
        return unsupported();
    if (is(line, "set motion beep on") || is(line, "set motion beep off"))
        return unsupported();
    if (is(line, "show sensors", 11))
        return showSensors(std::strlen(line) > 12 ? line + 12 : line + std::strlen(line));
    if (is(line, "light cal", 9))
        return lightCal(line + 9);
    if (h && h->hasZeroConf()) {
        if (is(line, "zeroconf enable", 15) || is(line, "zeroconf disable", 16) || is(line, "zeroconf", 8))
            return unsupported();
    }
    if (is(line, "watchdog"))
        return watchdog();
    if (is(line, "get sn", 6)) {
        GfString serial = h ? h->serialNumber() : GfString();
        kvFdPrintf(fd, "Serial Number: %s\r\n", serial.c_str());
        return 1;
    }
    if (is(line, "set bt", 6))
        return setBtPin(std::strlen(line) > 7 ? line + 7 : line + std::strlen(line));
    if (is(line, "position", 8))
        return position(line + 8);
    if (m_superuser != 0) {
        int handled = superuserCommands(line, line);
        if (handled >= 0)
            return handled;
        handled = profileCommands(line, typed);
        if (handled >= 0)
            return handled;
    }
    if (line[0] != '\0')
        kvFdPrintf(fd, "Unknown Command '%s'\r\n", line);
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

int TelnetSession::superuserCommands(const char* line, char* args)
{
    if (is(line, "hello")) {
        kvFdPrintf(socket(), "How are you doing?\r\n");
        return 1;
    }
    if (is(line, "clean disk")) {
        if (checkLogin() != 0)
            return 1;
        return maintenance("clean disk", args + 10);
    }
    static const struct {
        const char* word;
        size_t length;
    } c_words[] = {
        { "stream info", 11 },
        { "chip dump", 9 },
        { "chip write", 10 },
        { "card reset", 10 },
        { "fpga reset", 10 },
        { "list", 4 },
        { "show mem", 8 },
        { "pwd", 0 },
        { "gettouchconfig", 0 },
        { "touchadjust", 11 },
    };
    for (const auto& word : c_words)
        if (is(line, word.word, word.length))
            return maintenance(word.word, args + std::strlen(word.word));
    if (is(line, "cache dump", 10))
        return cacheDump(args + 10);
    if (is(line, "remote debug", 12) && host() && host()->securityProfile() == 0)
        return remoteDebugCommand(args + 12);
    return -1;
}

int TelnetSession::profileCommands(char* line, const char* typed)
{
    static const struct {
        const char* word;
        size_t length;
    } c_words[] = {
        { "add profile", 11 },
        { "delete profile", 14 },
        { "show active profile", 19 },
        { "set active profile", 18 },
        { "show profile", 12 },
    };
    for (const auto& word : c_words)
        if (is(line, word.word, word.length)) {
            if (!host() || !host()->supportsProfiles())
                return unsupported();
            // The profile name keeps its case.
            return profileCommand(word.word, const_cast<char*>(typed) + word.length);
        }
    if (is(line, "radio", 5))
        return radio(line + 5);
    return -1;
}
