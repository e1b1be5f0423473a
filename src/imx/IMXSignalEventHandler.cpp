#include "imx/IMXSignalEventHandler.h"

#include "base/Logger.h"
#include "imx/IMXControlLink.h"
#include "imx/IMXPHAL.h"
#include "imx/IMXSignalServices.h"
#include "kv/kvTask.h"
#include "kv/kvTimeScale.h"
#include "phal/PHALKeeper.h"

IMXSignalEventHandler::IMXSignalEventHandler(const char* name, IMXSignalServices& services)
    : SignalEventHandler(name)
    , m_services(services)
{
}

int IMXSignalEventHandler::handleSignal(int signum)
{
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Info, "IMXSignalEventHandler::handleSignal Handling signal [%d]", signum);
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (auto* imx = dynamic_cast<IMXPHAL*>(phal))
        if (IMXControlLink* link = imx->getControlLink())
            link->setTransportsEnabled(IMXControlLink::c_usb | IMXControlLink::c_ethernet, false);
    if (phal && phal->supportsIntercom() && m_services.hasSipUserAgent()) {
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Info, "IMXSignalEventHandler::handleSignal disconnecting SIP gateway");
        m_services.sipDisconnect();
    }
    if (m_services.hasMediaManager())
        m_services.shutdownAllStreams();
    m_services.dumpAllStats();
    kvTaskDelay(kvScaledMs(c_settleMs));
    SignalEventHandler::handleSignal(signum);
    return 0;
}
