// The panel program's end in small: builds the i.MX platform under the system
// root of P7_SYSROOT, starts its control link (a stand-in that prints what it
// is told), registers the panel's handlers for SIGINT and SIGTERM, runs the
// application's event loop and leaves through the normal end: platform, then
// application. It prints "ready" once the handlers are in place and "ended"
// as its last line; every step the handler takes is printed as "step: ...".
// With "--blocked" it first blocks both signals in every thread, as a program
// that takes them only by waiting for them does.
#include "base/Logger.h"
#include "core/App.h"
#include "imx/IMXControlLink.h"
#include "imx/IMXPHAL.h"
#include "imx/IMXPHALServices.h"
#include "imx/IMXSignalEventHandler.h"
#include "phal/PHALKeeper.h"
#include "phal/SignalHandler.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>

namespace {

void step(const std::string& text)
{
    std::printf("step: %s\n", text.c_str());
    std::fflush(stdout);
}

class PrintingLink : public IMXControlLink {
public:
    VorpManagerHandle* getVorpManager() override { return nullptr; }
    void setTransportsEnabled(uint32_t mask, bool enabled) override
    {
        step("transports " + std::to_string(mask) + (enabled ? " on" : " off"));
    }
    void enableTransports(uint32_t mask, bool enabled) override { setTransportsEnabled(mask, enabled); }
    void restartTransports() override { }
    const char* getCurrentInterfaceName() override { return ""; }
    void addPort(uint16_t, int) override { }
};

class PrintingServices : public IMXPHALServices {
public:
    IMXControlLink* startControlLink(int, PHALInfo*) override { return &m_link; }
    bool hasSipUserAgent() override { return true; }
    void sipDisconnect() override { step("sip disconnect"); }
    bool hasMediaManager() override { return true; }
    void shutdownAllStreams() override { step("media streams"); }
    void dumpAllStats() override { step("statistics"); }
    bool runDrawingPass() override { return true; }

private:
    PrintingLink m_link;
};

void exitApplication(const GfString& reason)
{
    App::getInstance()->exitP7(reason);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--blocked") == 0) {
        sigset_t exitSignals;
        sigemptyset(&exitSignals);
        sigaddset(&exitSignals, SIGINT);
        sigaddset(&exitSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &exitSignals, nullptr);
    }
    Logger::ConfigureRootLogger();
    Logger::Instance();
    PrintingServices services;
    auto* phal = new IMXPHAL(services);
    PHALKeeper::getInstance()->setPhal(phal);
    phal->startVorpManager(phal->getStartupInterface());
    App* app = App::getInstance();
    SignalEventHandler::setExitAction(&exitApplication);
    IMXSignalEventHandler onInt("Received signal SIGINT", services);
    IMXSignalEventHandler onTerm("Received signal SIGTERM", services);
    SignalHandler::getInstance()->registerHandler(2, &onInt);
    SignalHandler::getInstance()->registerHandler(15, &onTerm);
    std::printf("ready\n");
    std::fflush(stdout);

    app->run();

    // A late signal must find neither handler nor platform.
    SignalHandler::getInstance()->unregisterHandler(2);
    SignalHandler::getInstance()->unregisterHandler(15);
    PHALKeeper::getInstance()->setPhal(nullptr);
    delete phal;
    delete app;
    std::printf("ended\n");
    std::fflush(stdout);
    return 0;
}
