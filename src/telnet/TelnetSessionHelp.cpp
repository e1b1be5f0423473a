// The console's command list, written exactly as the installers know it.
#include "telnet/TelnetSession.h"

#include "kv/kvFd.h"
#include "telnet/TelnetHost.h"

namespace {

void lines(int fd, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        kvFdPrintf(fd, "%s", text);
}

} // namespace

void TelnetSession::help()
{
    int fd = socket();
    TelnetHost* h = host();
    kvFdPrintf(fd, "\r\n----- Help -----       (Extended diag messages are %s)\r\n", isMsgOn() == 1 ? "ON" : "OFF");
    lines(fd,
        {
            "? or Help              This list.\r\n",
            "disk free              Show the amount of free space on the disk.\r\n",
            "get sn                 Show the serial number of a device.\r\n",
            "get dns                Show the DNS configuration of a device.\r\n",
            "get ip                 Show the IP configuration.\r\n",
            "get config             Show the current configuration.\r\n",
            "get lamp hours         Show the current lamp hours.\r\n",
            "mem                    Shows size of the largest block of available memory.\r\n",
            "msg  on|off            Enables/Disables extended diagnostic messages.\r\n",
            "echo on|off            Enables/Disables echo.\r\n",
            "ping [address]         Pings an address. Address may be an IP or URL.\r\n",
            "                       Specify -a option for reverse lookup.\r\n",
            "reboot                 Reboots the device.\r\n",
            "restart                Restart the program.\r\n",
            "set dns                Setup the DNS configuration of a device.\r\n",
            "set ip                 Setup the IP configuration of a device.\r\n",
            "show log <start>       Display the message log. <start> specifies message\r\n",
            "                        to begin the display. 'all' will display all messages.\r\n",
            "setup                  Display setup page on panel.\r\n",
            "get cache enable       Get the state of the image cache flash backup\r\n",
            "get cache expire       Get current expiration time for image cache entries\r\n",
            "get cache size         Get flash cache maximum size\r\n",
            "get cache              Display all image cache parameters.\r\n",
            "toggle cache enable    Toggle the state of the image cache flash backup\r\n",
            "cache purge [mask]     Purge image cache (1=NV, 2=RAM, 3=both)\r\n",
            "set cache expire       Set expiration duration for image cache entries\r\n",
            "set cache size         Set flash cache maximum size\r\n",
            "show connection log    Show the connection logs for the panel.\r\n",
            "show connection stats  Show the connection stats for the panel.\r\n",
        });
    if (h && h->supportsWireless())
        lines(fd,
            {
                "wireless version       Displays the versions of all the wireless tools.\r\n",
                "wireless scan          Scans for all available AP at the site.\r\n",
            });
    if (h && h->supportsPosition())
        lines(fd,
            {
                "position               Displays (& optionally overrides) the current position (Raised/Lowered) of the "
                "panel\r\n",
                "                        1 - Overrides the position status to RAISED\r\n",
                "                        2 - Overrides the position status to LOWERED\r\n",
            });
    lines(fd,
        {
            "set motion beep on|off Enable/Disable beep when motion is detected.\r\n",
            "show sensors           Display realtime sensor data.\r\n",
            "light cal [0|1|value]  Light calibration:\r\n",
            "                        0 - Returns the current light cal value.\r\n",
            "                        1 - perform calibration.\r\n",
            "                        value - set the calibration to [value].\r\n",
            "version                Show firmware version numbers.\r\n",
            "exit                   Close this telnet session.\r\n",
        });
    if (h && h->hasZeroConf())
        lines(fd, { "zeroconf               [enable|disable|status] ZeroConfig setting.\r\n" });
    if (h && h->securityProfile() != 0)
        lines(fd,
            {
                "show audit log         Display the contents of the remote login log file.\r\n",
                "clear audit log        Clears the contents of the remote login log file.\r\n",
            });
    if (h && h->supportsZigbee())
        lines(fd, { "set zigbee             Set the extended PanId and AES for mesh networking.\r\n" });
    if (m_superuser == 0)
        return;
    lines(fd,
        {
            "\r\n---- Superuser Extras ----\r\n",
            "chip dump             Print value.  parms: <slot> <chip> <offset>\r\n",
            "chip write            Write value.  parms: <slot> <chip> <offset> <value>\r\n",
            "card reset            send reset command to all cards\r\n",
            "fpga reset            reset the framebuffer and fpga\r\n",
            "clean disk            Saves all crucial files. Deletes other files including\r\n",
            "                       the Halvern prog.tkn file. Creates the user directory.\r\n",
            "list <path>           List a directory as specified by <path>  The root\r\n",
        });
    kvFdPrintf(fd, "                       directory is %s. Example: list %s.\r\n", c_rootDir, c_userDir);
    lines(fd,
        {
            "pwd                   Print current directory.\r\n",
            "hello                 Displays the string \"How are you doing?\"\r\n",
        });
    if (h && h->supportsTouchAdjust())
        lines(fd,
            {
                "gettouchconfig        Displays the stored touch configuration data.\r\n",
                "touchadjust [p] [r]   Sets the [p]ressure and [r]esistance values for touch.\r\n",
                "                      Opens touch adjustment page if no [p] and [r].\r\n",
            });
    lines(fd, { "watchdog enable/disable Will enable or disable software watchdog\r\n" });
    if (h && h->supportsProfiles())
        lines(fd,
            {
                "add profile <name>     Add a profile.\r\n",
                "delete profile <name>  Delete a profile.\r\n",
                "show active profile    Show the active profile.\r\n",
                "set active profile <name> Set the active profile.\r\n",
                "show profile           Show the list of profiles.\r\n",
            });
    lines(fd,
        {
            "cache dump [mask]      Dump contents of cache(s); Mask=6 bit mask\r\n",
            "                       1=Image,2=Image(flash),4=State,8=State(flash),\r\n",
            "                       16=Colorized,32=Border. Multiple bits can be enabled.\r\n",
        });
}
