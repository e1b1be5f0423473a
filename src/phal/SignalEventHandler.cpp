/*
 * Turns a signal into a request to end the application: the base handleSignal() logs the number
 * and passes the handler's name to the exit action, which one static atomic pointer holds for all
 * handlers.
 */
#include "phal/SignalEventHandler.h"

#include "base/Logger.h"

std::atomic<SignalEventHandler::ExitAction> SignalEventHandler::s_exitAction { nullptr };

SignalEventHandler::SignalEventHandler(const char* name)
    : m_name(name ? name : "")
{
}

SignalEventHandler::~SignalEventHandler() = default;

int SignalEventHandler::handleSignal(int signum)
{
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Info, "SignalEventHandler::handleSignal Handling signal [%d]", signum);
    exitApplication(m_name);
    return signum;
}

SignalEventHandler::ExitAction SignalEventHandler::setExitAction(ExitAction action)
{
    return s_exitAction.exchange(action);
}

void SignalEventHandler::exitApplication(const GfString& reason)
{
    // Loaded once, so the action tested is the one called, even if setExitAction() swaps it
    // meanwhile.
    if (ExitAction action = s_exitAction.load()) {
        action(reason);
        return;
    }
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
        "SignalEventHandler::exitApplication no exit action installed; reason=[%s]", reason.c_str());
}
