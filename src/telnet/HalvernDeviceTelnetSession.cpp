#include "telnet/HalvernDeviceTelnetSession.h"

#include "base/Base64.h"
#include "base/Logger.h"
#include "core/SetupInterface.h"
#include "event/AddressDispatcher.h"
#include "event/CommandData.h"
#include "event/CommunicationDispatcher.h"
#include "kv/kvFd.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace {

const char* const c_connectionTypes[] = { "None", "Trelnet", "Ethernet", "USB", "Mesh" };
const char* const c_masterModes[] = { "None", "Auto", "URL", "Listen", "RQT", "URL (UDP)" };
// Copying a state's text into the command block.
constexpr uint32_t c_copyTextCommand = 42;

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

void refreshNetworkPages(SetupInterface* setup)
{
    if (setup)
        setup->updateNetworkPages(0);
}

// The leading digits of text as a number; none gives 0.
unsigned long leadingNumber(const char* text)
{
    return std::strtoul(text, nullptr, 10);
}

// The text of the first state of a setup element on port 0.
std::string setupText(int address)
{
    CommandData block;
    block.clear();
    block.id = c_copyTextCommand;
    AddressDispatcher::getInstance()->executeStateCommand(0, static_cast<uint16_t>(address), 0, block);
    const CmdTextRecord& text = block.record<CmdTextRecord>();
    return std::string(text.text, strnlen(text.text, CommandData::c_textSize - 1));
}

// A setting that holds a password, a passcode or a key: its name ends with
// the word. Every other setting is shown as the file has it, those whose
// names merely contain such a word among them ("keyboard", "wepKeyLength",
// the "meshUseAESKey" switch).
bool secretName(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "meshuseaeskey")
        return false;
    for (std::string_view word : { "pass", "password", "passcode", "key", "secret", "pin", "psk" })
        if (name.size() >= word.size() && name.compare(name.size() - word.size(), word.size(), word) == 0)
            return true;
    return false;
}

} // namespace

HalvernDeviceTelnetSession::HalvernDeviceTelnetSession(
    int socket, int index, uint32_t peerAddress, TelnetSvrBase* server, const TelnetServices& services)
    : TelnetSession(socket, index, peerAddress, server, services, DeferStart {})
{
    startThread();
}

HalvernDeviceTelnetSession::HalvernDeviceTelnetSession(int socket, int index, uint32_t peerAddress,
    TelnetSvrBase* server, const TelnetServices& services, DeferStart defer)
    : TelnetSession(socket, index, peerAddress, server, services, defer)
{
}

HalvernDeviceTelnetSession::~HalvernDeviceTelnetSession()
{
    // The thread may be inside this class's commands.
    stopThread();
}

const char* HalvernDeviceTelnetSession::connectionTypeName(unsigned type)
{
    return type < std::size(c_connectionTypes) ? c_connectionTypes[type] : "";
}

const char* HalvernDeviceTelnetSession::masterModeName(unsigned mode)
{
    return mode < std::size(c_masterModes) ? c_masterModes[mode] : "";
}

std::span<const HalvernDeviceTelnetSession::Command> HalvernDeviceTelnetSession::commands()
{
    using S = HalvernDeviceTelnetSession;
    using L = TelnetCommandLine;
    constexpr auto Prefix = TelnetMatch::Prefix;
    static constexpr int (*connection)(S&, const L&) = [](S& s, const L&) {
        s.showConnection();
        return 1;
    };
    static constexpr int (*newConnection)(S&, const L&) = [](S& s, const L&) {
        s.setConnection();
        return 1;
    };
    static const Command c_table[] = {
        { .help = "\r\n---- Halvern Device Extras ----\r\n" },
        { .word = "get conn",
            .match = Prefix,
            .run = connection,
            .help = "get connection        Show the master settings.\r\n" },
        { .word = "get mas", .match = Prefix, .run = connection },
        // Both device words answer to their first six letters.
        { .word = "get dev",
            .match = Prefix,
            .abbreviation = "get de",
            .run =
                [](S& s, const L&) {
                    s.showDeviceNumber();
                    return 1;
                },
            .help = "get device            Show the device number.\r\n" },
        { .word = "set dev",
            .match = Prefix,
            .abbreviation = "set de",
            .run =
                [](S& s, const L&) {
                    s.setDeviceNumber();
                    return 1;
                },
            .help = "set device            Setup the device number.\r\n" },
        { .word = "set conn",
            .match = Prefix,
            .run = newConnection,
            .help = "set connection        Setup the master settings.\r\n" },
        { .word = "set mas", .match = Prefix, .run = newConnection },
        { .word = "diaginfo",
            .match = Prefix,
            .run =
                [](S& s, const L&) {
                    s.diagnosticReport();
                    return 1;
                } },
        { .word = "get config",
            .match = Prefix,
            .run =
                [](S& s, const L& c) {
                    s.showDeviceNumber();
                    s.showConnection();
                    s.getIp(c.args);
                    s.getDns(c.args);
                    return 1;
                } },
    };
    return c_table;
}

int HalvernDeviceTelnetSession::processCommand(char* typed, int unused)
{
    Logger::Instance()->Print("HalvernDeviceTelnetSession::processCommand: %s", typed);
    char line[c_lineSize];
    std::strncpy(line, typed, 255);
    line[255] = '\0';
    for (char* p = line; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    int handled = telnetDispatch(commands(), *this, m_superuser, line, typed);
    return handled >= 0 ? handled : TelnetSession::processCommand(typed, unused);
}

void HalvernDeviceTelnetSession::help()
{
    TelnetSession::help();
    int fd = socket();
    telnetWriteHelp(commands(), *this, m_superuser, [fd](const char* text) { kvFdPrintf(fd, "%s", text); });
}

void HalvernDeviceTelnetSession::showDeviceNumber()
{
    kvFdPrintf(socket(), "\r\n        Device number:   %u\r\n", static_cast<unsigned>(settings()->getDeviceNumber()));
}

void HalvernDeviceTelnetSession::setDeviceNumber()
{
    if (checkLogin() != 0)
        return;
    int fd = socket();
    LocalInfo* info = settings();
    kvFdPrintf(fd, "\r\n  Current device number  : %u", static_cast<unsigned>(info->getDeviceNumber()));
    kvFdPrintf(fd, "\r\n  Enter new device number: ");
    char answer[c_lineSize] = {};
    int count = readLine(answer, 255, false);
    if (count < 0) {
        kvFdPrintf(fd, "\r\n");
        return;
    }
    if (count == 0) {
        kvFdPrintf(fd, "\r\n  The device number has NOT changed.\r\n");
        kvFdPrintf(fd, "\r\n");
        return;
    }
    uint16_t number = static_cast<uint16_t>(leadingNumber(answer) & 0xffff);
    if (number >= 1 && number <= 32000) {
        kvFdPrintf(fd, "\r\n  Setting device number to %ld\r\n", static_cast<long>(number));
        info->setDeviceNumber(number, false);
        info->updateLocalFile();
        CommunicationDispatcher::getInstance()->setDeviceNumber(number);
        refreshNetworkPages(services().setup.get());
    } else {
        kvFdPrintf(fd, "\r\n  New device number invalid.\r\n  The device number has NOT changed.\r\n");
    }
    kvFdPrintf(fd, "\r\n");
}

void HalvernDeviceTelnetSession::showConnection()
{
    int fd = socket();
    LocalInfo* info = settings();
    printHeader("Connection Settings");
    kvFdPrintf(fd, "\r\n        Trelnet/Ethernet: %s", connectionTypeName(info->get(&LocalRecord::deviceTrelnet)));
    kvFdPrintf(fd, "\r\n        Mode:            %s", masterModeName(info->get(&LocalRecord::masterMode)));
    kvFdPrintf(fd, "\r\n        System Number:   %u", static_cast<unsigned>(info->get(&LocalRecord::masterSystem)));
    kvFdPrintf(fd, "\r\n        Master IP/URL:   %s", info->get(&LocalRecord::masterIp).c_str());
    kvFdPrintf(fd, "\r\n        Master Port:     %u", static_cast<unsigned>(info->get(&LocalRecord::masterPort)));
    kvFdPrintf(fd, "\r\n        Username:        %s", base64Decode(info->get(&LocalRecord::masterUser)).c_str());
    bool password = !base64Decode(info->get(&LocalRecord::masterPassword)).empty();
    kvFdPrintf(fd, "\r\n        Password:        %s", password ? "****" : "");
    kvFdPrintf(fd, "\r\n");
}

void HalvernDeviceTelnetSession::setConnection()
{
    if (checkLogin() != 0)
        return;
    int fd = socket();
    LocalInfo* info = settings();
    unsigned type = info->get(&LocalRecord::deviceTrelnet);
    unsigned mode = info->get(&LocalRecord::masterMode);
    unsigned system = info->get(&LocalRecord::masterSystem);
    unsigned port = info->get(&LocalRecord::masterPort);
    std::string address = info->get(&LocalRecord::masterIp).c_str();
    std::string user = base64Decode(info->get(&LocalRecord::masterUser)).c_str();
    std::string password = base64Decode(info->get(&LocalRecord::masterPassword)).c_str();

    kvFdPrintf(fd, "\r\n    --- Enter New Values or just hit Enter to keep current settings ---\r\n");
    char answer[c_lineSize];
    // The count of characters, or -1 when the dialog ends (after "\r\n").
    auto ask = [&](bool masked) {
        answer[0] = '\0';
        int count = readLine(answer, 255, masked);
        if (count < 0)
            kvFdPrintf(fd, "\r\n");
        return count;
    };
    bool ethernet = true;
    PHAL* phal = platform();
    if (phal && phal->isDeviceTrelnetValid(1)) {
        kvFdPrintf(fd, "\r\n    Enter Connection Type.");
        kvFdPrintf(fd, "\r\n      Type E for Ethernet or I for Trelnet and the enter: %s ", connectionTypeName(type));
        int count = ask(false);
        if (count < 0)
            return;
        char choice = count == 0 ? (type == 1 ? 'i'
                              : type == 2     ? 'e'
                                              : '\0')
                                 : static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
        if (count > 0 && choice != 'i' && choice != 'e') {
            kvFdPrintf(fd, "\r\n    Error entering Type\r\n");
            return;
        }
        if (choice == 'i') {
            type = 1;
            system = 0;
        }
        ethernet = choice == 'e';
    }
    if (ethernet) {
        kvFdPrintf(fd, "\r\n    Enter Mode.");
        kvFdPrintf(
            fd, "\r\n      Type U for URL, L for Listen,or A for Auto and then Enter: %s ", masterModeName(mode));
        int count = ask(false);
        if (count < 0)
            return;
        if (count > 0) {
            char choice = static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
            if (choice == 'a') {
                mode = 1;
            } else if (choice == 'u') {
                mode = 2;
            } else if (choice == 'l') {
                mode = 3;
            } else {
                kvFdPrintf(fd, "\r\n    Error entering Mode\r\n");
                return;
            }
        }
        kvFdPrintf(fd, "\r\n    Enter Master System Number:    %u ", system);
        if ((count = ask(false)) < 0)
            return;
        if (count > 0)
            system = static_cast<uint16_t>(leadingNumber(answer));
        kvFdPrintf(fd, "\r\n    Enter Master IP/URL:     %s ", address.c_str());
        if ((count = ask(false)) < 0)
            return;
        if (count > 0)
            address = answer;
        kvFdPrintf(fd, "\r\n    Enter Master Port:    %u ", port);
        if ((count = ask(false)) < 0)
            return;
        if (count > 0) {
            port = static_cast<uint16_t>(leadingNumber(answer));
            if (port == 0) {
                kvFdPrintf(fd, "\r\n    Error entering Master Port\r\n");
                return;
            }
        }
        kvFdPrintf(fd, "\r\n    Enter Master User:  %s ", user.c_str());
        if ((count = ask(false)) < 0)
            return;
        if (count > 0)
            user = answer;
        kvFdPrintf(fd, "\r\n    Enter Master Password: %s ", password.empty() ? "" : "****");
        if ((count = ask(true)) < 0)
            return;
        if (count > 0)
            password = answer;
        type = 2;
    }

    kvFdPrintf(fd, "\r\n\r\n    You have entered: Type           %s", connectionTypeName(type));
    if (type == 2) {
        kvFdPrintf(fd, "\r\n                      Mode            %s", masterModeName(mode));
        kvFdPrintf(fd, "\r\n                      System Number   %u", system);
        kvFdPrintf(fd, "\r\n                      Master IP/URL   %s", address.c_str());
        kvFdPrintf(fd, "\r\n                      Master Port     %u", port);
        kvFdPrintf(fd, "\r\n                      Master User     %s", user.c_str());
        kvFdPrintf(fd, "\r\n                      Master Password %s", password.empty() ? "" : "****");
    }
    kvFdPrintf(fd, "\r\n    Is this correct? Type Y or N and Enter -> ");
    answer[0] = '\0';
    int count = readLine(answer, 255, false);
    kvFdPrintf(fd, "\r\n");
    if (count > 0 && (answer[0] == 'y' || answer[0] == 'Y')) {
        info->setDeviceTrelnet(static_cast<uint16_t>(type));
        info->setMasterMode(static_cast<uint16_t>(mode));
        info->setMasterIp(address.c_str());
        info->setMasterSystem(static_cast<uint16_t>(system));
        info->setMasterPort(static_cast<uint16_t>(port));
        info->setMasterUser(base64Encode(user.c_str()));
        info->setMasterPassword(base64Encode(password.c_str()));
        info->updateLocalFile();
        refreshNetworkPages(services().setup.get());
        kvFdPrintf(fd, "    Settings written.");
    } else if (count != -2) {
        kvFdPrintf(fd, "    Exiting set Master Connection. Settings unchanged.");
    }
    kvFdPrintf(fd, "\r\n");
}

void HalvernDeviceTelnetSession::showSerialNumber()
{
    kvFdPrintf(socket(), "\r\n        Serial Num:    %s\r\n", settings()->get(&LocalRecord::serialNumber).c_str());
}

void HalvernDeviceTelnetSession::showDiagInfo()
{
    int fd = socket();
    if (SetupInterface* setup = services().setup.get())
        setup->updateFileRam();
    std::string disk = setupText(c_diskStatusAddress);
    std::string ram = setupText(c_ramStatusAddress);
    std::string started = setupText(c_startTimeAddress);
    kvFdPrintf(fd, "\r\n     CF/Disk Status:    %s\r\n", disk.c_str());
    kvFdPrintf(fd, "\r\n        RAM Status:   %s\r\n", ram.c_str());

    time_t now = std::time(nullptr);
    struct tm local { };
    localtime_r(&now, &local);
    char current[48];
    std::snprintf(current, sizeof current, "%2.2d-%2.2d-%4.04d %-3s %2.2d:%2.2d:%2.02d", local.tm_mon + 1,
        local.tm_mday, local.tm_year + 1900, Logger::GetDayName(local.tm_wday), local.tm_hour, local.tm_min,
        local.tm_sec);
    PHAL* phal = platform();
    kvFdPrintf(fd, "\r\n        App start:    %s", started.c_str());
    kvFdPrintf(fd, "\r\n        Current time: %s\r\n", current);
    kvFdPrintf(fd, "\r\n        App Version:   %s", phal ? phal->getFirmwareVersion() : "");
    kvFdPrintf(fd, "\r\n        Process ID:    %d\r\n", static_cast<int>(::getpid()));

    std::string uptime;
    std::string idle;
    std::ifstream file(kvSysPath("/proc/uptime"));
    file >> uptime >> idle;
    kvFdPrintf(fd, "\r\n        System uptime: %s seconds", uptime.c_str());
    kvFdPrintf(fd, "\r\n        System idle:   %s seconds\r\n", idle.c_str());
}

std::string HalvernDeviceTelnetSession::redactedSettings(const std::string& text)
{
    std::string out = "\r\n        ";
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!first)
            out += "\r\n        ";
        first = false;
        // One element a line: "<name ...>value</name>".
        size_t open = line.find('<');
        size_t close = open == std::string::npos ? open : line.find('>', open);
        size_t end = close == std::string::npos ? close : line.find("</", close);
        if (end != std::string::npos && end > close + 1) {
            size_t nameEnd = line.find_first_of(" \t>", open + 1);
            if (secretName(line.substr(open + 1, nameEnd - open - 1)))
                line = line.substr(0, close + 1) + "****" + line.substr(end);
        }
        out += line;
    }
    if (!text.empty() && text.back() == '\n')
        out += "\r\n        ";
    out += "\r\n";
    return out;
}

void HalvernDeviceTelnetSession::dumpLocalSettings()
{
    std::ifstream file(kvSysPath(c_localSettingsFile), std::ios::binary);
    std::stringstream text;
    if (file)
        text << file.rdbuf();
    // Longer than one formatted write holds.
    std::string shown = redactedSettings(text.str());
    for (size_t at = 0; at < shown.size();) {
        ssize_t n = ::write(socket(), shown.data() + at, shown.size() - at);
        if (n <= 0)
            break;
        at += static_cast<size_t>(n);
    }
}

void HalvernDeviceTelnetSession::diagnosticReport()
{
    kvFdPrintf(socket(), "\r\n\r\n---- DIAG-INFO BEGIN ----\r\n\r\n");
    showDeviceNumber();
    showConnection();
    getIp(nullptr);
    getDns(nullptr);
    showSerialNumber();
    showDiagInfo();
    dumpLocalSettings();
    kvFdPrintf(socket(), "\r\n\r\n---- DIAG-INFO END ----\r\n");
}
