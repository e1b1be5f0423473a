// The console's factory-data commands over the board's non-volatile store:
// the integrity check that repairs the serial number, the wired MAC address
// and the screen orientation, the erase, and the framed setters.
#include "telnet/IMXTelnetCommands.h"

#include "base/Logger.h"
#include "kv/KvCLIPrinter.h"
#include "kv/kvSysRoot.h"
#include "kv/net/kvMacAddress.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PHALInfo.h"
#include "phal/PHALKeeper.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// One prefix per board type; the types without a prefix of their own use
// the default.
const char* const c_serialPrefixes[17]
    = { "ZV000000", "ZV010000", "ZV020000", "ZV030000", "ZV040000", "ZV050000", "ZV060000", "ZV070000", "ZV080000",
          "ZV090000", "ZV100000", "ZV110000", "ZV120000", "ZV130000", "ZV140000", "ZV150000", "ZV160000" };
const char c_defaultSerialPrefix[] = "ZV990000";

NvData* nvStore()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->getNvData() : nullptr;
}

int boardType()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    PHALInfo* info = phal ? phal->getPhalInfo() : nullptr;
    return info ? info->getBoardType() : -1;
}

bool portraitCapable(int board)
{
    return board == 1 || board == 3 || board == 5 || board == 7;
}

// Integers as strtol reads them with base 0; false when the word is none.
bool integer(const char* word, int* out)
{
    if (!word || !*word)
        return false;
    char* end = nullptr;
    long value = std::strtol(word, &end, 0);
    if (end == word || *end != '\0')
        return false;
    *out = static_cast<int>(value);
    return true;
}

// Three hexadecimal numbers separated by colons, nothing else. Each is one
// or two digits, no sign and no "0x": the answer becomes the last three bytes
// of the stored address as typed, so "11111:22:33" or "0x1:2:3" would store
// an address that is not one.
bool threeHexNumbers(const char* text)
{
    for (int group = 0; group < 3; ++group) {
        int digits = 0;
        while (digits < 3 && std::isxdigit(static_cast<unsigned char>(*text))) {
            ++digits;
            ++text;
        }
        if (digits < 1 || digits > 2)
            return false;
        if (group < 2 && *text++ != ':')
            return false;
    }
    return *text == '\0';
}

} // namespace

const char* IMXTelnetCommands::serialPrefix(int board)
{
    return board >= 0 && board < 17 ? c_serialPrefixes[board] : c_defaultSerialPrefix;
}

bool IMXTelnetCommands::validSerialNumber(const std::string& text)
{
    if (text.size() < 15 || text.size() > 17)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !std::isalpha(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void IMXTelnetCommands::checkEeprom(void*, KvCLIPrinter* printer, int, char**)
{
    NvData* nv = nvStore();
    if (!nv) {
        printer->print("Non-volatile store not available.\r\n");
        return;
    }
    char buffer[64];
    printer->print("Checking Serial Number...");
    char serial[25] = {};
    if (nv->getNv("serial_no", serial, 24) <= 0)
        serial[0] = '\0';
    bool repaired = false;
    bool portrait = false;
    while (!validSerialNumber(serial)) {
        printer->print("Failed.\r\nEnter the last 8 digits of the serial number:");
        buffer[0] = '\0';
        if (printer->read(buffer, 50) == -2)
            return;
        int board = boardType();
        // A number too long for the record is asked for again.
        if (std::snprintf(serial, sizeof serial, "%s%s", serialPrefix(board), buffer)
            >= static_cast<int>(sizeof serial))
            serial[0] = '\0';
        repaired = true;
        portrait = portraitCapable(board);
    }
    printer->print("Good!\r\n");
    printer->print("\r\nSerial Number is %s\r\n", serial);

    printer->print("Checking MAC Address...");
    char stored[25] = {};
    unsigned char mac[6] = {};
    char address[32] = {};
    int readResult = kvMacAddressGet(mac, "eth0");
    if (nv->getNv("ethaddr", stored, 24) > 0 && readResult == 0 && mac[3] != 0) {
        printer->print("Good!\r\n");
        std::snprintf(
            address, sizeof address, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    } else {
        printer->print("Failed.");
        do {
            Logger::Instance()->Log(LogCat::Telnet, LogLevel::Error, "cliCheckEEProm %i %02X:%02X:%02X:%02X:%02X:%02X",
                readResult, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
            printer->print("\r\nEnter the last 6 digits of the MAC Address separated by colons(xx:xx:xx):");
            buffer[0] = '\0';
            if (printer->read(buffer, 50) == -2)
                return;
        } while (!threeHexNumbers(buffer));
        // Three hexadecimal pairs were checked: the address fits.
        if (std::snprintf(address, 20, "02:4E:B1:%s", buffer) >= 20)
            address[0] = '\0';
        printer->print("\r\nMAC Address is %s\r\n", address);
        repaired = true;
    }

    printer->print("Checking Rotation...");
    char rotateText[11] = {};
    bool present = nv->getNv("rotate", rotateText, 10) > 0;
    long rotation = std::strtol(rotateText, nullptr, 0);
    bool good = present && (rotation == 0 || (portrait && rotation == 90));
    if (good && !repaired) {
        printer->print("Good!\r\n");
        printer->print("Good!\r\n");
        return;
    }
    const char* orientation = "0";
    if (!portrait) {
        printer->print("Failed, setting rotation to landscape.");
        printer->print("Good!\r\n");
    } else {
        printer->print("Failed.");
        for (;;) {
            printer->print("\r\nEnter p for portrait or l for landscape:");
            buffer[0] = '\0';
            if (printer->read(buffer, 50) == -2)
                return;
            char choice
                = buffer[0] > 'Z' ? static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[0]))) : buffer[0];
            if (choice == 'P') {
                printer->print("\r\nPortrait mode\r\n");
                orientation = "90";
                break;
            }
            if (choice == 'L') {
                printer->print("\r\nLandscape mode\r\n");
                orientation = "0";
                break;
            }
            printer->print("\r\nUnknown rotation mode %s\r\n", buffer);
        }
    }
    nv->erase();
    nv->setNv("serial_no", serial);
    nv->setNv("rotate", orientation);
    nv->setNv("ethaddr", address);
    printer->print("\r\nChanges saved. Reboot for settings to take effect.\r\n");
}

void IMXTelnetCommands::eraseEeprom(void*, KvCLIPrinter*, int, char**)
{
    if (NvData* nv = nvStore())
        nv->erase();
}

void IMXTelnetCommands::setSerialNumber(void*, KvCLIPrinter* printer, int argc, char** argv)
{
    if (argc != 2)
        return;
    if (std::strlen(argv[1]) > 16) {
        printer->print("\r\nSerial Number string too long. Must be 16 characters or less.\r\n");
        return;
    }
    if (NvData* nv = nvStore())
        nv->setNv("serial_no", argv[1]);
    printer->print("\r\nUnit must be rebooted to recognize new Serial Number %s.\r\n", argv[1]);
}

void IMXTelnetCommands::setMacAddress(void*, KvCLIPrinter* printer, int argc, char** argv)
{
    if (argc != 2)
        return;
    unsigned part[6];
    if (std::sscanf(argv[1], "%x:%x:%x:%x:%x:%x", &part[0], &part[1], &part[2], &part[3], &part[4], &part[5]) < 6) {
        printer->print("\r\nMac address string too long. Must be exactly %d characters (xx:xx:xx:xx:xx:xx).\r\n", 17);
        return;
    }
    char address[64];
    int length = std::snprintf(
        address, sizeof address, "%02x:%02x:%02x:%02x:%02x:%02x", part[0], part[1], part[2], part[3], part[4], part[5]);
    if (length != 17)
        return;
    if (NvData* nv = nvStore())
        nv->setNv("ethaddr", address);
    printer->print("\r\nUnit must be rebooted to recognize new mac address %s.\r\n", address);
}

void IMXTelnetCommands::setTouchTuning(void*, KvCLIPrinter* printer, int argc, char** argv)
{
    int value[4];
    if (argc < 5 || !integer(argv[1], &value[0]) || !integer(argv[2], &value[1]) || !integer(argv[3], &value[2])
        || !integer(argv[4], &value[3])) {
        printer->print("\r\nTouch Tuning, need to enter 4 parameters separated by space.\r\n");
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%i %i %i %i", value[0], value[1], value[2], value[3]);
    text[17] = '\0';
    if (NvData* nv = nvStore())
        nv->setNv("rTouch", text);
    if (value[0] < 1) {
        printer->print("\r\nClearing touch tuning settings. Reboot to take effect.\r\n");
        return;
    }
    // The tuning file takes the four numbers; written directly, no shell.
    char command[160];
    std::snprintf(
        command, sizeof command, "echo %i %i %i %i > %s", value[0], value[1], value[2], value[3], c_touchTuningFile);
    std::ofstream(kvSysPath(c_touchTuningFile))
        << value[0] << ' ' << value[1] << ' ' << value[2] << ' ' << value[3] << '\n';
    printer->print("\r\nSetting %s.\r\n", command);
}
