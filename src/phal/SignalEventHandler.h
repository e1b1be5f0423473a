// A named object that SignalHandler calls for one signal. Its base action
// ends the application's event loop with the handler's name as the reason, so
// that the program leaves through its normal end. The loop belongs to the
// application above this layer: start-up installs the exit action that ends
// it (App::exitP7); without one the request is only logged.
//
// handleSignal runs on SignalHandler's dispatch thread, never in the
// interrupted context, so it may log, lock and post like any other code.
#pragma once

#include "base/GfString.h"

#include <atomic>

class SignalEventHandler {
public:
    using ExitAction = void (*)(const GfString& reason);

    explicit SignalEventHandler(const char* name);
    virtual ~SignalEventHandler();
    SignalEventHandler(const SignalEventHandler&) = delete;
    SignalEventHandler& operator=(const SignalEventHandler&) = delete;

    // Logs, ends the event loop with the name as the reason; returns signum.
    virtual int handleSignal(int signum);
    const GfString& getName() const { return m_name; }

    // The application's exit; null removes it. Returns the previous one.
    static ExitAction setExitAction(ExitAction action);
    static void exitApplication(const GfString& reason);

private:
    GfString m_name;
    static std::atomic<ExitAction> s_exitAction;
};
