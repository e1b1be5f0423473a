// The platform's start of the web-control server during panel start-up:
// the server of the program (SrfbServer::Instance) with the settings of the
// store. Calling it again while the server runs changes nothing.
#pragma once

void startRfbServer();
