/*
 * Turns the elements of a project's panel setup into plain fields, one call of apply per element,
 * and answers lookups over the infrared slots and sensor addresses. Fields whose element never
 * comes keep their defaults, and for most settings a repeated element overwrites the earlier one.
 * The lookups scan the same fields that apply and setIrOutPortUser write, so their answers follow
 * each change at once. Nothing here takes a lock.
 */
#include "ui/panel/PanelSetup.h"

#include "base/Logger.h"
#include "loader/XmlProjectParser.h"
#include "xml/XmlParser.h"

#include <algorithm>

namespace {

// Port 0 means that none is set, so it is not logged.
void logIrPort(const char* format, uint32_t port)
{
    if (port != 0) {
        Logger::Instance()->Log(LogCat::Page, LogLevel::Info, format, static_cast<int>(port));
    }
}

} // namespace

void PanelSetup::apply(int id, const char* text)
{
    // Must come before the conversion and the switch: the popup case reads the first character,
    // and the string settings are assigned from this pointer.
    if (text == nullptr) {
        text = "";
    }
    // Converted once for every id; the text settings simply ignore the number.
    const uint32_t number = XmlParser::toUnsigned(text);
    using namespace PanelSetupId;
    switch (id) {
    case PortCount:
        // Ports are 16-bit; the loader walks every port up to the count.
        if (number > c_maxPortCount) {
            Logger::Instance()->Log(LogCat::Page, LogLevel::Error,
                "PanelSetup::apply: portCount %u is beyond the last port, %u is used", number, c_maxPortCount);
        }
        // The element always leaves a count of 1 to 65535: 0 becomes 1, 12 stays 12, 70000 becomes
        // 65535. Without the element the field stays 0.
        portCount = number == 0 ? 1 : std::min(number, c_maxPortCount);
        break;
    case SetupPort:
        setupPort = number;
        break;
    case AddressCount:
        addressCount = number;
        break;
    case ChannelCount:
        channelCount = number;
        break;
    case LevelCount:
        levelCount = number;
        break;
    case PowerUpPage:
        powerUpPage = text;
        break;
    case PowerUpPopup:
        // An empty element adds no popup. The others are appended in the order they come,
        // duplicates included.
        if (*text != '\0') {
            powerUpPopups.emplace_back(text);
        }
        break;
    // The two names are one setting: the later element sets both.
    case IdlePage:
    case IncomingVideoCallPage:
        idlePage = text;
        incomingVideoCallPage = text;
        break;
    case FeedbackBlinkRate:
        feedbackBlinkRate = number;
        break;
    case StartupString:
        startupString = text;
        break;
    case WakeupString:
        wakeupString = text;
        break;
    case SleepString:
        sleepString = text;
        break;
    case StandbyString:
        standbyString = text;
        break;
    case ShutdownString:
        shutdownString = text;
        break;
    case ScreenWidth:
        screenWidth = number;
        // Only the first width other than 0 is kept here, while screenWidth follows every element:
        // 1280 and then 800 leave 1280 as the first width and 800 as the current one.
        if (firstScreenWidth == 0) {
            firstScreenWidth = number;
        }
        break;
    case ScreenHeight:
        screenHeight = number;
        if (firstScreenHeight == 0) {
            firstScreenHeight = number;
        }
        break;
    case ScreenRefresh:
        screenRefresh = number;
        break;
    case ScreenRotate:
        screenRotate = number;
        break;
    case ScreenDescription:
        screenDescription = text;
        break;
    case PageTracking:
        pageTracking = number;
        break;
    case Cursor:
        cursor = number;
        break;
    case Brightness:
        brightness = number;
        break;
    case BuildNumber:
        buildNumber = text;
        break;
    case LightSensorLevelPort:
        // A sensor's port and code come as separate elements. Each writes its own half of the
        // address, so their order doesn't matter.
        sensors[LightLevel].port = number;
        break;
    case LightSensorLevelCode:
        sensors[LightLevel].code = number;
        break;
    case LightSensorChannelPort:
        sensors[LightChannel].port = number;
        break;
    case LightSensorChannelCode:
        sensors[LightChannel].code = number;
        break;
    case MotionSensorChannelPort:
        sensors[MotionChannel].port = number;
        break;
    case MotionSensorChannelCode:
        sensors[MotionChannel].code = number;
        break;
    case BatteryLevelPort:
        sensors[BatteryLevel].port = number;
        break;
    case BatteryLevelCode:
        sensors[BatteryLevel].code = number;
        break;
    case CradleChannelPort:
        sensors[CradleChannel].port = number;
        break;
    case CradleChannelCode:
        sensors[CradleChannel].code = number;
        break;
    case IrPortQEL38Emit:
        irEmit38 = number;
        logIrPort("Panel 38K IR Emit port is %d", number);
        break;
    case IrPortQEL455Emit:
        irEmit455 = number;
        logIrPort("Panel 455K IR Emitport is %d", number);
        break;
    case IrPortUser1:
        // User slots count from 1 in the element ids and from 0 in the array. The elements reach
        // the first two slots; setIrOutPortUser can set all eight.
        irUserPorts[0] = number;
        logIrPort("Panel User1 IR Emit port is %d", number);
        break;
    case IrPortUser2:
        irUserPorts[1] = number;
        logIrPort("Panel User2 IR Emit port is %d", number);
        break;
    case IrPortQEL38Recv:
        irRecv38 = number;
        break;
    case IrPortQEL455Recv:
        irRecv455 = number;
        break;
    case VoipCommandPort:
        voipCommandPort = number;
        break;
    case MarqueeSpeed:
        marqueeSpeed = number;
        break;
    default:
        break;
    }
}

bool PanelSetup::setIrOutPortUser(uint32_t user, uint32_t port)
{
    Logger* log = Logger::Instance();
    // Slot 0 has to be refused before the subtraction below, where the unsigned value would wrap
    // to a huge index.
    if (user == 0) {
        log->Log(LogCat::Page, LogLevel::Error, "ERROR! Invalid IR port!");
        return false;
    }
    if (user > c_userIrSlots) {
        log->Log(LogCat::Page, LogLevel::Error, "Invalid panel User%d IR Emit port", static_cast<int>(user));
        return false;
    }
    // User 8 lands in index 7, the last slot. The port itself is not checked, and 0 empties the
    // slot again.
    irUserPorts[user - 1] = port;
    log->Log(LogCat::Page, LogLevel::Diag, "Panel User%d IR Emit port is %d", static_cast<int>(user),
        static_cast<int>(port));
    return true;
}

uint32_t PanelSetup::getIrPort(uint32_t index) const
{
    return index < c_userIrSlots ? irUserPorts[index] : 0;
}

bool PanelSetup::isIrPort(uint32_t port) const
{
    // Looks through the user slots alone; the 38K and 455K ports don't count. Unset slots hold 0,
    // so port 0 matches while one of them is unset.
    for (uint32_t slot : irUserPorts) {
        if (slot == port) {
            return true;
        }
    }
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Channel %d is not a valid IR port", static_cast<int>(port));
    return false;
}

uint32_t PanelSetup::getIrOutPortUser(uint32_t port) const
{
    // The lowest slot wins when a port is held twice: with port 9 in indexes 2 and 5 the answer is
    // 2.
    for (uint32_t index = 0; index < c_userIrSlots; ++index) {
        if (irUserPorts[index] == port) {
            return index;
        }
    }
    Logger::Instance()->Log(
        LogCat::Input, LogLevel::Error, "Panel::getIrOutPortUser Port %d not defined", static_cast<int>(port));
    // The same value as a match in the first slot; a caller that must tell them apart asks
    // isIrPort first.
    return 0;
}

// Gives the largest code, not the number of sensors: codes 3 and 7 on the same port give 7. A
// sensor without an address has code 0 and so never raises the result.
uint16_t PanelSetup::highestCode(uint32_t port, std::initializer_list<Sensor> which) const
{
    uint32_t highest = 0;
    for (Sensor sensor : which) {
        const SensorAddress& address = sensors[sensor];
        // Only the low 16 bits of a code are compared and kept, so the cast at the end loses
        // nothing; a code of 65537 counts as 1.
        if (address.port == port && (address.code & 0xFFFF) > highest) {
            highest = address.code & 0xFFFF;
        }
    }
    return static_cast<uint16_t>(highest);
}

uint16_t PanelSetup::getSensorChannelCount(uint32_t port) const
{
    return highestCode(port, { LightChannel, MotionChannel, CradleChannel });
}

uint16_t PanelSetup::getSensorLevelCount(uint32_t port) const
{
    return highestCode(port, { LightLevel, BatteryLevel });
}
