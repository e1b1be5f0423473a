// The console's command table: every command word in the order of its help,
// how it is matched, who may use it, what it runs and its lines of help. The
// commands whose word starts another's (the cache and zero-configuration
// words) come before the shorter word.
#include "telnet/TelnetSession.h"

#include "base/Logger.h"
#include "core/App.h"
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

std::span<const TelnetSession::Command> TelnetSession::commands()
{
    using S = TelnetSession;
    using L = TelnetCommandLine;
    constexpr auto Prefix = TelnetMatch::Prefix;
    constexpr auto Superuser = TelnetAccess::Superuser;
    static constexpr bool (*audited)(S&) = [](S& s) { return s.host() && s.host()->securityProfile() != 0; };
    static constexpr bool (*debugOpen)(S&) = [](S& s) { return s.host() && s.host()->securityProfile() == 0; };
    static constexpr bool (*zeroConf)(S&) = [](S& s) { return s.host() && s.host()->hasZeroConf(); };
    static constexpr bool (*zigbee)(S&) = [](S& s) { return s.host() && s.host()->supportsZigbee(); };
    static constexpr bool (*wireless)(S&) = [](S& s) { return s.host() && s.host()->supportsWireless(); };
    static constexpr bool (*positioned)(S&) = [](S& s) { return s.host() && s.host()->supportsPosition(); };
    static constexpr bool (*touchAdjustable)(S&) = [](S& s) { return s.host() && s.host()->supportsTouchAdjust(); };
    static constexpr bool (*profiled)(S&) = [](S& s) { return s.host() && s.host()->supportsProfiles(); };
    static constexpr bool (*superuser)(S&) = [](S& s) { return s.m_superuser != 0; };
    static constexpr bool (*motionSensor)(S&) = [](S& s) { return s.host() && s.host()->hasMotionSensor(); };
    static constexpr bool (*lightSensor)(S&) = [](S& s) { return s.host() && s.host()->hasLightSensor(); };
    // The beep on motion, through the setup pages; no reply.
    static constexpr int (*motionBeep)(S&, bool) = [](S& s, bool on) {
        if (!motionSensor(s))
            return s.unsupported();
        if (SetupInterface* setup = App::getInstance()->getSetup())
            setup->setupApiSetMotionBeep(on);
        return 1;
    };
    static constexpr int (*switchZeroConf)(S&, bool) = [](S& s, bool on) {
        if (s.host()->setZeroConf(on))
            kvFdPrintf(s.socket(), "ZeroConfig has been ***%s***.\r\n", on ? "ENABLED" : "DISABLED");
        return 1;
    };
    static constexpr int (*showHelp)(S&, const L&) = [](S& s, const L&) {
        s.help();
        return 1;
    };
    static constexpr int (*dnsDeprecated)(S&, const L&) = [](S& s, const L&) {
        kvFdPrintf(s.socket(), "%s", c_deprecatedDns);
        return 1;
    };
    static constexpr int (*exitDeprecated)(S&, const L&) = [](S& s, const L&) {
        kvFdPrintf(s.socket(), "%s", c_deprecatedExit);
        return 1;
    };
    static constexpr int (*accepted)(S&, const L&) = [](S&, const L&) { return 1; };
    static constexpr int (*shell)(S&, const L&) = [](S& s, const L& c) { return s.shellCommand(c.word); };
    static constexpr int (*maintain)(S&, const L&) = [](S& s, const L& c) { return s.maintenance(c.word, c.args); };
    // The profile name keeps its case.
    static constexpr int (*profile)(S&, const L&) = [](S& s, const L& c) {
        if (!s.host() || !s.host()->supportsProfiles())
            return s.unsupported();
        return s.profileCommand(c.word, c.typedArgs);
    };
    // The restart and the reboot: lock the console again first.
    static constexpr bool (*leave)(S&, const char*) = [](S& s, const char* notice) {
        if (s.checkLogin() != 0)
            return false;
        kvFdPrintf(s.socket(), "%s", notice);
        if (s.host())
            s.host()->pauseBeforeRestart();
        s.setUnlocked(false);
        return true;
    };

    static const Command c_table[] = {
        { .word = "?", .run = showHelp, .help = "? or Help              This list.\r\n" },
        { .word = "help", .run = showHelp },
        { .word = "disk free",
            .run =
                [](S& s, const L&) {
                    kvFdPrintf(s.socket(), "The disk has %lld bytes of free space.\r\n",
                        static_cast<long long>(s.host() ? s.host()->freeDiskSpace() : 0));
                    return 1;
                },
            .help = "disk free              Show the amount of free space on the disk.\r\n" },
        { .word = "get sn",
            .match = Prefix,
            .run =
                [](S& s, const L&) {
                    GfString serial = s.host() ? s.host()->serialNumber() : GfString();
                    kvFdPrintf(s.socket(), "Serial Number: %s\r\n", serial.c_str());
                    return 1;
                },
            .help = "get sn                 Show the serial number of a device.\r\n" },
        { .word = "get dns",
            .match = Prefix,
            .run = [](S& s, const L& c) { return s.getDns(c.args); },
            .help = "get dns                Show the DNS configuration of a device.\r\n" },
        { .word = "get ip",
            .match = Prefix,
            .run = [](S& s, const L& c) { return s.getIp(c.args); },
            .help = "get ip                 Show the IP configuration.\r\n" },
        { .word = "get config",
            .match = Prefix,
            .run =
                [](S& s, const L& c) {
                    int result = s.getIp(c.args);
                    s.getDns(c.args);
                    return result;
                },
            .help = "get config             Show the current configuration.\r\n" },
        { .word = "dns list", .match = Prefix, .run = dnsDeprecated },
        { .word = "show dns", .match = Prefix, .run = dnsDeprecated },
        { .word = "get lamp hours",
            .match = Prefix,
            .run = [](S& s, const L&) { return s.lampHours(); },
            .help = "get lamp hours         Show the current lamp hours.\r\n" },
        { .word = "mem",
            .run =
                [](S& s, const L&) {
                    kvFdPrintf(s.socket(), "The largest free block of memory is %lu bytes.\r\n",
                        static_cast<unsigned long>(s.host() ? s.host()->largestFreeBlock() : 0));
                    return 1;
                },
            .help = "mem                    Shows size of the largest block of available memory.\r\n" },
        { .word = "msg on",
            .match = Prefix,
            .run =
                [](S& s, const L& c) {
                    s.msgOn(c.typedArgs);
                    return 1;
                },
            .help = "msg  on|off            Enables/Disables extended diagnostic messages.\r\n" },
        { .word = "msg off",
            .run =
                [](S& s, const L&) {
                    s.msgOff();
                    return 1;
                } },
        { .word = "echo on",
            .run =
                [](S& s, const L&) {
                    s.m_echo = true;
                    return 1;
                },
            .help = "echo on|off            Enables/Disables echo.\r\n" },
        { .word = "echo off",
            .run =
                [](S& s, const L&) {
                    s.m_echo = false;
                    return 1;
                } },
        { .word = "set telnet port",
            .match = Prefix,
            .run =
                [](S& s, const L&) {
                    s.notSupported();
                    return 1;
                } },
        { .word = "ping ",
            .match = Prefix,
            .run =
                [](S& s, const L& c) {
                    // No shell: only the first word goes to ping, and never as an option.
                    kvPing(s.socket(), c.args);
                    return 1;
                },
            .help = "ping [address]         Pings an address. Address may be an IP or URL.\r\n"
                    "                       Specify -a option for reverse lookup.\r\n" },
        { .word = "reboot",
            .match = Prefix,
            .run =
                [](S& s, const L&) {
                    if (leave(s, "\r\nRebooting....\r\n") && s.host())
                        s.host()->rebootSystem();
                    return 1;
                },
            .help = "reboot                 Reboots the device.\r\n" },
        { .word = "restart",
            .match = Prefix,
            .run =
                [](S& s, const L&) {
                    if (!leave(s, "\r\nRestarting....\r\n"))
                        return 1;
                    s.logOut(nullptr);
                    if (s.host())
                        s.host()->exitProgram("Telnet restart");
                    return 1;
                },
            .help = "restart                Restart the program.\r\n" },
        { .word = "release dhcp", .run = accepted },
        { .word = "##clock## ", .match = Prefix, .run = accepted },
        { .word = "set dns",
            .match = Prefix,
            .run = [](S& s, const L& c) { return s.setDns(c.args); },
            .help = "set dns                Setup the DNS configuration of a device.\r\n" },
        { .word = "set ip",
            .match = Prefix,
            .run = [](S& s, const L& c) { return s.setIp(c.args); },
            .help = "set ip                 Setup the IP configuration of a device.\r\n" },
        { .word = "show log",
            .match = Prefix,
            .run = [](S& s, const L& c) { return s.showLog(c.args); },
            .help = "show log <start>       Display the message log. <start> specifies message\r\n"
                    "                        to begin the display. 'all' will display all messages.\r\n" },
        { .word = "setup",
            .run =
                [](S& s, const L&) {
                    if (s.host())
                        s.host()->toggleSetup();
                    return 1;
                },
            .help = "setup                  Display setup page on panel.\r\n" },
        { .word = "get cache enable",
            .match = Prefix,
            .run = [](S& s, const L&) { return s.showCacheEnable(); },
            .help = "get cache enable       Get the state of the image cache flash backup\r\n" },
        { .word = "get cache expire",
            .match = Prefix,
            .run = [](S& s, const L&) { return s.showCacheExpire(); },
            .help = "get cache expire       Get current expiration time for image cache entries\r\n" },
        { .word = "get cache size",
            .match = Prefix,
            .run = [](S& s, const L&) { return s.showCacheSize(); },
            .help = "get cache size         Get flash cache maximum size\r\n" },
        { .word = "get cache",
            .match = Prefix,
            .run =
                [](S& s, const L&) {
                    s.showCacheEnable();
                    s.showCacheSize();
                    s.showCacheExpire();
                    return 1;
                },
            .help = "get cache              Display all image cache parameters.\r\n" },
        { .word = "toggle cache enable",
            .match = Prefix,
            .run = [](S& s, const L&) { return s.toggleCacheEnable(); },
            .help = "toggle cache enable    Toggle the state of the image cache flash backup\r\n" },
        { .word = "cache purge",
            .match = Prefix,
            .run = [](S& s, const L& c) { return s.cachePurge(c.args); },
            .help = "cache purge [mask]     Purge image cache (1=NV, 2=RAM, 3=both)\r\n" },
        { .word = "set cache expire",
            .match = Prefix,
            .run = [](S& s, const L&) { return s.setCacheExpire(); },
            .help = "set cache expire       Set expiration duration for image cache entries\r\n" },
        { .word = "set cache size",
            .match = Prefix,
            .run = [](S& s, const L&) { return s.setCacheSize(); },
            .help = "set cache size         Set flash cache maximum size\r\n" },
        { .word = "show connection log",
            .match = Prefix,
            .run = [](S& s, const L& c) { return s.showConnectionLog(c.args); },
            .help = "show connection log    Show the connection logs for the panel.\r\n" },
        { .word = "show connection stats",
            .match = Prefix,
            .run = [](S& s, const L&) { return s.showConnectionStats(); },
            .help = "show connection stats  Show the connection stats for the panel.\r\n" },
        { .word = "superuser",
            .match = Prefix,
            .run =
                [](S& s, const L& c) {
                    // Without a console passcode nothing would guard the superuser
                    // commands: the console then offers none.
                    if (!s.shellAllowed())
                        return s.unsupported();
                    if (s.checkLogin() != 0)
                        return 1;
                    int level = c.args[0] == ' ' ? std::atoi(c.args + 1) : 0;
                    s.m_superuser = level != 0 ? level : 1;
                    return 1;
                } },
        { .word = "logout", .run = exitDeprecated },
        { .word = "log out", .run = exitDeprecated },
        { .word = "wireless version",
            .run = shell,
            .help = "wireless version       Displays the versions of all the wireless tools.\r\n",
            .listed = wireless },
        { .word = "wireless scan",
            .run = shell,
            .help = "wireless scan          Scans for all available AP at the site.\r\n",
            .listed = wireless },
        { .word = "wireless debug", .run = shell },
        { .word = "wlan restarts",
            .run =
                [](S& s, const L&) {
                    if (!wireless(s))
                        return s.unsupported();
                    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "wlan restarts command found");
                    SetupInterface* setup = App::getInstance()->getSetup();
                    kvFdPrintf(s.socket(), "\r\nwlan restarts: %u\r\n",
                        static_cast<unsigned>(setup ? setup->setupApiGetWifiRestartCount() : 0));
                    return 1;
                } },
        { .word = "position",
            .match = Prefix,
            .run = [](S& s, const L& c) { return s.position(c.args); },
            .help
            = "position               Displays (& optionally overrides) the current position (Raised/Lowered) of the "
              "panel\r\n"
              "                        1 - Overrides the position status to RAISED\r\n"
              "                        2 - Overrides the position status to LOWERED\r\n",
            .listed = positioned },
        { .word = "set motion beep on",
            .run = [](S& s, const L&) { return motionBeep(s, true); },
            .help = "set motion beep on|off Enable/Disable beep when motion is detected.\r\n" },
        { .word = "set motion beep off", .run = [](S& s, const L&) { return motionBeep(s, false); } },
        // Answers to its first eleven letters; the interval follows the whole word.
        { .word = "show sensors",
            .match = Prefix,
            .abbreviation = "show sensor",
            .run =
                [](S& s, const L& c) {
                    if (!lightSensor(s) && !motionSensor(s))
                        return s.unsupported();
                    return s.showSensors(c.args);
                },
            .help = "show sensors           Display realtime sensor data.\r\n" },
        { .word = "light cal",
            .match = Prefix,
            .run = [](S& s, const L& c) { return lightSensor(s) ? s.lightCal(c.args) : s.unsupported(); },
            .help = "light cal [0|1|value]  Light calibration:\r\n"
                    "                        0 - Returns the current light cal value.\r\n"
                    "                        1 - perform calibration.\r\n"
                    "                        value - set the calibration to [value].\r\n" },
        // Any line that begins with its first three letters ("verbose" too).
        { .word = "version",
            .match = Prefix,
            .abbreviation = "ver",
            .run =
                [](S& s, const L&) {
                    s.banner();
                    return 1;
                },
            .help = "version                Show firmware version numbers.\r\n" },
        { .word = "exit",
            .run =
                [](S& s, const L&) {
                    s.setUnlocked(false);
                    s.logOut(nullptr);
                    return 1;
                },
            .help = "exit                   Close this telnet session.\r\n" },
        { .word = "zeroconf enable",
            .match = Prefix,
            .when = zeroConf,
            .run = [](S& s, const L&) { return switchZeroConf(s, true); } },
        { .word = "zeroconf disable",
            .match = Prefix,
            .when = zeroConf,
            .run = [](S& s, const L&) { return switchZeroConf(s, false); } },
        // Any other zeroconf line asks for the state.
        { .word = "zeroconf",
            .match = Prefix,
            .when = zeroConf,
            .run =
                [](S& s, const L&) {
                    kvFdPrintf(s.socket(), "ZeroConfig is ***%s***.\r\n",
                        s.host()->zeroConfEnabled() ? "ENABLED" : "DISABLED");
                    return 1;
                },
            .help = "zeroconf               [enable|disable|status] ZeroConfig setting.\r\n" },
        { .word = "show audit log",
            .match = Prefix,
            .when = audited,
            .run = [](S& s, const L&) { return s.showAuditLog(); },
            .help = "show audit log         Display the contents of the remote login log file.\r\n" },
        { .word = "clear audit log",
            .match = Prefix,
            .when = audited,
            .run = [](S& s, const L&) { return s.clearAuditLog(); },
            .help = "clear audit log        Clears the contents of the remote login log file.\r\n" },
        { .word = "set zigbee",
            .match = Prefix,
            .when = zigbee,
            .run = [](S& s, const L& c) { return s.setZigbee(c.args); },
            .help = "set zigbee             Set the extended PanId and AES for mesh networking.\r\n" },
        // The PIN follows the word and one blank.
        { .word = "set bt ",
            .match = Prefix,
            .abbreviation = "set bt",
            .run = [](S& s, const L& c) { return s.setBtPin(c.args); } },

        { .access = Superuser, .help = "\r\n---- Superuser Extras ----\r\n" },
        { .word = "chip dump",
            .match = Prefix,
            .access = Superuser,
            .run = maintain,
            .help = "chip dump             Print value.  parms: <slot> <chip> <offset>\r\n" },
        { .word = "chip write",
            .match = Prefix,
            .access = Superuser,
            .run = maintain,
            .help = "chip write            Write value.  parms: <slot> <chip> <offset> <value>\r\n" },
        { .word = "card reset",
            .match = Prefix,
            .access = Superuser,
            .run = maintain,
            .help = "card reset            send reset command to all cards\r\n" },
        { .word = "fpga reset",
            .match = Prefix,
            .access = Superuser,
            .run = maintain,
            .help = "fpga reset            reset the framebuffer and fpga\r\n" },
        { .word = "clean disk",
            .access = Superuser,
            .run =
                [](S& s, const L& c) {
                    if (s.checkLogin() != 0)
                        return 1;
                    return maintain(s, c);
                },
            .help = "clean disk            Saves all crucial files. Deletes other files including\r\n"
                    "                       the Halvern prog.tkn file. Creates the user directory.\r\n" },
        { .word = "stream info", .match = Prefix, .access = Superuser, .run = maintain },
        { .word = "list",
            .match = Prefix,
            .access = Superuser,
            .run = maintain,
            .help = "list <path>           List a directory as specified by <path>  The root\r\n"
                    "                       directory is /opt/qel/. Example: list /opt/qel/user/.\r\n" },
        { .word = "show mem", .match = Prefix, .access = Superuser, .run = maintain },
        // Bits 0 to 2 let the caches report their statistics (after each
        // insertion past a threshold, and on "show mem"), bit 0 the block
        // heap its usage; all clear at start.
        { .word = "debug flags",
            .match = Prefix,
            .access = Superuser,
            .run =
                [](S& s, const L& c) {
                    Logger* log = Logger::Instance();
                    char* end = nullptr;
                    const unsigned long flags = std::strtoul(c.args, &end, 0);
                    if (end != c.args)
                        log->setDebugFlags(static_cast<uint32_t>(flags));
                    kvFdPrintf(s.socket(), "Debug flags: 0x%X\r\n", log->debugFlags());
                    return 1;
                },
            .help = "debug flags [<n>]     Show or set the debug flags: bits 0-2 the cache\r\n"
                    "                       statistics, bit 0 the heap's usage.\r\n" },
        { .word = "pwd",
            .access = Superuser,
            .run = maintain,
            .help = "pwd                   Print current directory.\r\n" },
        { .word = "hello",
            .access = Superuser,
            .run =
                [](S& s, const L&) {
                    kvFdPrintf(s.socket(), "How are you doing?\r\n");
                    return 1;
                },
            .help = "hello                 Displays the string \"How are you doing?\"\r\n" },
        { .word = "gettouchconfig",
            .access = Superuser,
            .run = maintain,
            .help = "gettouchconfig        Displays the stored touch configuration data.\r\n",
            .listed = touchAdjustable },
        { .word = "touchadjust",
            .match = Prefix,
            .access = Superuser,
            .run = maintain,
            .help = "touchadjust [p] [r]   Sets the [p]ressure and [r]esistance values for touch.\r\n"
                    "                      Opens touch adjustment page if no [p] and [r].\r\n",
            .listed = touchAdjustable },
        // Open to every session, listed among the superuser's extras.
        { .word = "watchdog",
            .run = [](S& s, const L&) { return s.watchdog(); },
            .help = "watchdog enable/disable Will enable or disable software watchdog\r\n",
            .listed = superuser },
        { .word = "add profile",
            .match = Prefix,
            .access = Superuser,
            .run = profile,
            .help = "add profile <name>     Add a profile.\r\n",
            .listed = profiled },
        { .word = "delete profile",
            .match = Prefix,
            .access = Superuser,
            .run = profile,
            .help = "delete profile <name>  Delete a profile.\r\n",
            .listed = profiled },
        { .word = "show active profile",
            .match = Prefix,
            .access = Superuser,
            .run = profile,
            .help = "show active profile    Show the active profile.\r\n",
            .listed = profiled },
        { .word = "set active profile",
            .match = Prefix,
            .access = Superuser,
            .run = profile,
            .help = "set active profile <name> Set the active profile.\r\n",
            .listed = profiled },
        { .word = "show profile",
            .match = Prefix,
            .access = Superuser,
            .run = profile,
            .help = "show profile           Show the list of profiles.\r\n",
            .listed = profiled },
        { .word = "cache dump",
            .match = Prefix,
            .access = Superuser,
            .run = [](S& s, const L& c) { return s.cacheDump(c.args); },
            .help = "cache dump [mask]      Dump contents of cache(s); Mask=6 bit mask\r\n"
                    "                       1=Image,2=Image(flash),4=State,8=State(flash),\r\n"
                    "                       16=Colorized,32=Border. Multiple bits can be enabled.\r\n" },
        { .word = "remote debug",
            .match = Prefix,
            .access = Superuser,
            .when = debugOpen,
            .run = [](S& s, const L& c) { return s.remoteDebugCommand(c.args); } },
        { .word = "radio",
            .match = Prefix,
            .access = Superuser,
            .run = [](S& s, const L& c) { return s.radio(c.args); } },
    };
    return c_table;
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
