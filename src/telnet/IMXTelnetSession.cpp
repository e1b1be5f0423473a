#include "telnet/IMXTelnetSession.h"

#include "base/Logger.h"
#include "core/PictureViewInterface.h"
#include "kv/KvCLI.h"
#include "kv/kvFd.h"
#include "kv/kvHostAction.h"
#include "kv/kvSysRoot.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PHALInfo.h"
#include "phal/PHALKeeper.h"
#include "telnet/IMXTelnetCommands.h"
#include "telnet/KvCliIMXLogger.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

NvData* nvStore()
{
    PHAL* phal = platform();
    return phal ? phal->getNvData() : nullptr;
}

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

IMXTelnetSession::IMXTelnetSession(
    int socket, int index, uint32_t peerAddress, TelnetSvrBase* server, const TelnetServices& services)
    : HalvernDeviceTelnetSession(socket, index, peerAddress, server, services, DeferStart {})
    , m_cli(KvCLI::getInstance())
    , m_printer(std::make_unique<KvCliIMXLogger>(socket, this))
{
    IMXTelnetCommands::registerTable(m_cli, services);
    startThread();
}

IMXTelnetSession::~IMXTelnetSession()
{
    // A command running on the session's thread writes through the printer.
    stopThread();
}

std::span<const IMXTelnetSession::Command> IMXTelnetSession::commands()
{
    using S = IMXTelnetSession;
    using L = TelnetCommandLine;
    constexpr auto Prefix = TelnetMatch::Prefix;
    static constexpr int (*showHelp)(S&, const L&) = [](S& s, const L&) {
        s.help();
        return 1;
    };
    static const Command c_table[] = {
        { .word = "?", .run = showHelp },
        { .word = "pictureview",
            .run =
                [](S& s, const L&) {
                    if (PictureViewInterface* viewer = s.services().pictureView.get())
                        viewer->startPictureView(1);
                    else
                        Logger::Instance()->Log(LogCat::Telnet, LogLevel::Warn, "IMXTelnetSession: no picture viewer");
                    return 1;
                } },
        { .word = "help", .run = showHelp },
        // Any line that begins with its first three letters ("verbose" too).
        { .word = "version",
            .match = Prefix,
            .abbreviation = "ver",
            .run =
                [](S& s, const L&) {
                    s.versionReport();
                    return 1;
                } },
        { .word = "show overlay",
            .match = Prefix,
            .run =
                [](S& s, const L&) {
                    s.overlayMonitor();
                    return 1;
                },
            .help = "show overlay          Show statistics of the touch overlay\r\n" },
    };
    return c_table;
}

std::span<const IMXTelnetSession::Command> IMXTelnetSession::serviceCommands()
{
    using S = IMXTelnetSession;
    using L = TelnetCommandLine;
    constexpr auto Prefix = TelnetMatch::Prefix;
    constexpr auto Service = TelnetAccess::Service;
    static const Command c_table[] = {
        { .word = "qel sanitize",
            .match = Prefix,
            .access = Service,
            .run =
                [](S& s, const L&) {
                    s.wipeDialog();
                    return 1;
                },
            .help = "qel sanitize          Initiate QEL sanitize (panel wipe).\r\n" },
        { .word = "undo qel sanitize",
            .match = Prefix,
            .access = Service,
            .run =
                [](S& s, const L&) {
                    s.undoWipe();
                    return 1;
                },
            .help = "undo qel sanitize     Undo initiating an QEL sanitize.\r\n" },
        // The rest of the line as typed runs in the shell.
        { .word = "!",
            .match = Prefix,
            .access = Service,
            .run =
                [](S& s, const L& c) {
                    s.shellEscape(c.typedArgs);
                    return 1;
                } },
    };
    return c_table;
}

int IMXTelnetSession::processCommand(char* typed, int unused)
{
    Logger::Instance()->Print("IMXTelnetSession::processCommand: %s (superuser %d)", typed, m_superuser);
    char line[c_lineSize];
    std::strncpy(line, typed, 255);
    line[255] = '\0';
    for (char* p = line; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    restartInactivity();

    int handled = telnetDispatch(commands(), *this, m_superuser, line, typed);
    if (handled >= 0)
        return handled;
    if (m_cli->execute(line, m_printer.get(), m_superuser) == 1)
        return 1;
    if (m_superuser <= c_wipeLevel)
        Logger::Instance()->Print("IMXTelnetSession::processCommand: CLI command not found: %s", line);
    handled = telnetDispatch(serviceCommands(), *this, m_superuser, line, typed);
    if (handled >= 0)
        return handled;
    if (line[0] == '\0')
        return 0;
    return HalvernDeviceTelnetSession::processCommand(typed, unused);
}

void IMXTelnetSession::help()
{
    HalvernDeviceTelnetSession::help();
    m_printer->print("\r\n");
    m_printer->print("---- Tavelo Extras ----\r\n");
    m_cli->execute("help", m_printer.get(), m_superuser);
    auto write = [this](const char* text) { m_printer->print("%s", text); };
    telnetWriteHelp(commands(), *this, m_superuser, write);
    telnetWriteHelp(serviceCommands(), *this, m_superuser, write);
}

void IMXTelnetSession::versionReport()
{
    IMXTelnetCommands::versionReport(m_printer.get());
}

void IMXTelnetSession::overlayMonitor()
{
    int fd = socket();
    int device = ::open(kvSysPath(c_overlayDevice).c_str(), O_RDWR | O_CLOEXEC);
    if (device < 0) {
        kvFdPrintf(fd, "\r\nNo overlay stats available!\r\n");
        return;
    }
    kvFdPrintf(fd, "Touch Overlay Monitor - Interval is %d milliseconds\r\n\r\n", c_overlayIntervalMs);
    kvFdPrintf(fd, "--- Enter ESC to exit ---\r\n\r\n");
    for (const char* header : { "                                     Touch                       \r\n",
             "--------------  --------------------------------------------------    \r\n",
             "Date  Time           Currently       Total Count      Current        \r\n",
             "                     Suppressed      Suppressed     Noise Level   \r\n",
             "                      (Yes/No)                        (0-255)      \r\n",
             "----- --------    ---------------   ------------   ---------------  \r\n" })
        kvFdPrintf(fd, "%s", header);
    m_modeFlags |= SensorMonitorFlag;
    timerStop(1);
    int64_t noted = nowMs();
    for (;;) {
        if (nowMs() - noted > c_overlayIntervalMs - 1) {
            noted = nowMs();
            unsigned char record[4] = {};
            ::ioctl(device, c_overlayStatsRequest, record);
            time_t now = std::time(nullptr);
            struct tm local { };
            localtime_r(&now, &local);
            kvFdPrintf(fd, "%02d/%02d %02d:%02d:%02d           %s           %4d             %4d  \r\n",
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, record[0] ? "Yes" : "No",
                record[1], record[2]);
            continue;
        }
        int ready = waitReadable(50);
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        uint8_t key = 0;
        if (readChar(&key) <= 0 || key == 3 || key == 27)
            break;
    }
    ::close(device);
    m_modeFlags &= ~SensorMonitorFlag;
    restartInactivity();
}

void IMXTelnetSession::wipeDialog()
{
    int fd = socket();
    for (const char* text : { "*** WARNING *** WARNING *** WARNING ***: \r\n\r\n",
             "    This command will wipe out all persistent and non-volatile \r\n",
             "    data from the panel including the filesystems to comply with \r\n",
             "    DOD 5220.22-M. This will render the panel *inoperable* and will \r\n",
             "    require the panel firmware to be *reprogrammed* !!! \r\n\r\n",
             "Are you really sure you want to continue with this command [y|N]? " })
        kvFdPrintf(fd, "%s", text);
    char answer[c_lineSize] = {};
    if (readLine(answer, 2, true) <= 0 || (answer[0] != 'y' && answer[0] != 'Y'))
        return;
    for (const char* text : { "\r\n\r\n", "    Some of the algorithms for cleaning and sanitizing require \r\n",
             "    that a FILL CHARACTER be used as the pattern in addition to \r\n",
             "    a RANDOM CHARACTER. The system will generate any random  \r\n",
             "    characters required on it's own. \r\n\r\n",
             "Please specify a FILL CHARACTER to use [a-z|A-Z|0-9] => " })
        kvFdPrintf(fd, "%s", text);
    answer[0] = '\0';
    if (readLine(answer, 4, true) >= 1 && answer[0] != '\0') {
        char value[3] = { answer[0], 'S', '\0' };
        NvData* nv = nvStore();
        if (nv && nv->setNv("sanitize", value) >= 0) {
            kvFdPrintf(fd, "\r\n\r\n\r\n");
            kvFdPrintf(fd, "You need to reboot the panel to complete the panel sanitization.\r\n");
            kvFdPrintf(fd, "It could take 1 hour to complete the work.\r\n");
        } else {
            kvFdPrintf(fd, "\r\nFailed to flag panel sanitization.\r\n");
        }
    }
    kvFdPrintf(fd, "\r\n");
}

void IMXTelnetSession::undoWipe()
{
    int fd = socket();
    kvFdPrintf(fd, "\r\n!!! Undo the qel sanitize !!!\r\n");
    NvData* nv = nvStore();
    if (!nv || nv->setNv("sanitize", "NN") < 0)
        kvFdPrintf(fd, "\r\n!!! Could not undo the qel sanitize !!!\r\n");
    else
        kvFdPrintf(fd, "\r\n undo is successful.\r\n");
}

void IMXTelnetSession::shellEscape(const char* command)
{
    int fd = socket();
    // The command must fit the composed line whole: a cut command would run
    // something the user never typed.
    if (std::strlen(command) > c_shellCommandMax) {
        kvFdPrintf(fd, "    Command too long.\r\n");
        return;
    }
    std::string output = kvSysPath(c_shellOutput);
    std::string line = std::string(command) + " > " + output + " 2>&1 ";
    if (kvHostCommandChangesMachine(command)) {
        kvHostActionRecord(command);
        return;
    }
    if (std::system(line.c_str()) == -1)
        return;
    FILE* file = std::fopen(output.c_str(), "r");
    if (!file)
        return;
    char text[128];
    while (std::fgets(text, sizeof text, file)) {
        size_t n = std::strlen(text);
        while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r'))
            text[--n] = '\0';
        kvFdPrintf(fd, "    %s\r\n", text);
    }
    std::fclose(file);
    std::remove(output.c_str());
}
