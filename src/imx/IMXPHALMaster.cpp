// The i.MX platform and the control link, the master's connection and the
// setup screen.
#include "imx/IMXPHAL.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "event/StringCommandDispatcher.h"
#include "imx/IMXControlLink.h"
#include "imx/IMXInfo.h"
#include "imx/IMXPHALServices.h"
#include "imx/IMXSleepManager.h"

namespace {

constexpr uint16_t c_liftEventId = 1601;
// Addresses of the two buttons that setCalibrationPoints() moves to their places on the
// "__calibrate" page.
constexpr unsigned c_firstTarget = 592;
constexpr unsigned c_secondTarget = 593;

} // namespace

// When no link comes back, m_pVorpManager keeps its value, so it can still be null long after this
// call. That is why the other methods load the pointer once into a local and test it before use.
void IMXPHAL::startVorpManager(int startMode)
{
    // The link's subsystem creates the manager with the firmware-transfer
    // handler over the board information and starts communication.
    if (IMXControlLink* link = m_services->startControlLink(startMode, m_pInfo.get()))
        m_pVorpManager = link;
}

// Only the transports are switched off; the link object stays in m_pVorpManager, so
// restartCommunication() can use the same link later.
void IMXPHAL::stopCommunication()
{
    Logger::Instance()->Print("IMXPHAL::stopCommunication");
    if (IMXControlLink* link = m_pVorpManager.load())
        link->setTransportsEnabled(IMXControlLink::c_all, false);
}

void IMXPHAL::restartCommunication()
{
    Logger::Instance()->Print("IMXPHAL::restartCommunication");
    // Done before the link is tested, so the popups are hidden even when there is no link to
    // restart.
    m_services->hideConnectionPopups();
    if (IMXControlLink* link = m_pVorpManager.load())
        link->restartTransports();
}

// Null stands for no link yet as well as for a link whose name is null or empty, so callers have
// one case to test. The text is not copied here; the pointer is the one the link returned.
const char* IMXPHAL::getCurrentInterface()
{
    IMXControlLink* link = m_pVorpManager.load();
    if (!link) {
        Logger::Instance()->Print("IMXPHAL::getCurrentInterface No VORP Manager active yet; reeturning NULL");
        return nullptr;
    }
    const char* name = link->getCurrentInterfaceName();
    return name && *name ? name : nullptr;
}

void IMXPHAL::masterConnected()
{
    Logger::Instance()->Print("\n\n\n------------------ MASTER CONNECTED ----------------------------\n\n\n");
    // The state number is asked for only when there is an agent, and in state 1 the SIP
    // configuration is left alone.
    if (supportsIntercom() && m_services->hasSipUserAgent() && m_services->getSipState() != 1) {
        Logger::Instance()->Print("IMXPHAL::masterConnected Reconnecting SIP Gateway.......");
        m_services->sipConfigUpdate();
    }
    // exchange(0) reads and clears the flag in one step, so one request leads to one send even if
    // two calls overlap. The flag is used up even when the project has no wake-up string.
    if (m_pSleepManager && m_pSleepManager->m_sendWakeupString.exchange(0)) {
        GfString wakeup = m_services->getWakeupString();
        if (!wakeup.empty()) {
            Logger::Instance()->Print("IMXPHAL::masterConnected Sending Wakeup string: %s", wakeup.c_str());
            nStringVariant text(1);
            text = wakeup.c_str();
            StringCommandDispatcher::getInstance()->sendString(1, &text);
        }
    }
    // The position is reported at each connection, so the master need not wait for the panel to
    // move. A raised panel sends the value 1 with "Raised", a lowered one the value 2 with
    // "Lowered".
    if (isLiftPanel()) {
        bool raised = m_services->isPanelRaised();
        nStringVariant text(1);
        text = raised ? "Raised" : "Lowered";
        StringCommandDispatcher::getInstance()->sendCustomEvent(1, 0, c_liftEventId, 1, raised ? 1 : 2, 0, 0, &text);
    }
}

void IMXPHAL::masterDisconnected()
{
    Logger::Instance()->Print("\n\n\n------------------ MASTER IS DISCONNECTED ----------------------------\n\n\n");
    if (supportsIntercom() && m_services->hasIntercom() && m_services->hasSipUserAgent()) {
        Logger::Instance()->Print("IMXPHAL::masterDisconnected Ending calls and Disconnecting SIP Gateway.......");
        endCalls();
    }
}

bool IMXPHAL::isCallAudioActive()
{
    return m_services->isCallAudioActive();
}

// Works as a toggle: from "__setup" it passes an empty name, which means the previous page, and
// from other pages it goes to "__setup". The calibration page is left through cancelCalibration()
// instead of a page flip.
void IMXPHAL::showSetupScreen()
{
    GfString page = m_services->getCurrentPageName();
    if (page == "__calibrate") {
        m_services->cancelCalibration();
        return;
    }
    if (page == "__resolution") {
        // Leaving the resolution page does nothing on this platform.
        return;
    }
    Logger::Instance()->Print("Flipping To Page--------");
    m_services->flipToPage(page == "__setup" ? GfString() : GfString("__setup"));
}

// Builds the command up to the point where the rectangle starts: 592 gives "^BMF-592,0,%R". The
// caller appends the four coordinates directly, with no separator.
std::string IMXPHAL::makeButtonRectCommand(unsigned address)
{
    return "^BMF-" + std::to_string(address) + ",0,%R";
}

void IMXPHAL::setCalibrationPoints()
{
    Logger::Instance()->Print("setCalibrationPoints():: Entry\n");
    int board = getBoardType();
    // Boards 15 and 16 and projects without the page are left untouched, so no command goes to
    // buttons that are not there.
    if (board == 15 || board == 16 || !m_services->projectHasPage("__calibrate"))
        return;
    // Both layouts use squares of 48 by 48, near the top left and the bottom right corner. On
    // boards 9 to 11 the first is 20,26 to 68,74, and the full command reads
    // "^BMF-592,0,%R20,26,68,74".
    const bool wide = board >= 9 && board <= 11;
    const char* first = wide ? "20,26,68,74" : "0,10,48,58";
    const char* second = wide ? "1205,735,1253,783" : "956,545,1004,593";
    m_services->executeCommand(0, GfString((makeButtonRectCommand(c_firstTarget) + first).c_str()));
    m_services->executeCommand(0, GfString((makeButtonRectCommand(c_secondTarget) + second).c_str()));
}

void IMXPHAL::updateSensorSetup(int a, int b)
{
    // Without setup pages the update is dropped, not kept for later. The other setup updates below
    // follow the same rule.
    if (m_services->hasSetup())
        m_services->updateSensorSetup(a, b);
}

// Needs the power page as well as the setup pages. The arguments are ignored, and a fixed value is
// passed on.
void IMXPHAL::updatePowerSetup(int, int)
{
    if (m_services->hasSetup() && m_services->hasPowerPage())
        m_services->updatePowerSetup(289);
}

void IMXPHAL::updateSetupButton(int a, int b)
{
    if (m_services->hasSetup())
        m_services->updateSetupButton(a, b);
}

void IMXPHAL::updateSetupScreen()
{
    if (m_services->hasSetup())
        m_services->updateSetupScreen();
}

void IMXPHAL::updateInfoSetup(int, int)
{
    if (m_services->hasSetup())
        m_services->updateInfoSetup();
}

void IMXPHAL::startRfbServer()
{
    Logger::Instance()->Print(" IMXPHAL::startRfbServer About to call SrfbServer::Instance()->init()");
    m_services->startRfbServer();
}
