// The platform's start of the web-control server during panel start-up:
// the server of the program (SrfbServer::Instance) with the settings of the
// store, over the application's event queue and setup pages and with its
// timers on the manager given. Calling it again while the server runs
// changes nothing.
#pragma once

class App;
class TimerManager;

void startRfbServer(App& app, TimerManager& timers);
