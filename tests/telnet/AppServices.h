// The console's services as the program hands them: the slots of the
// application object, where each test registers what it needs.
#pragma once

#include "core/App.h"
#include "telnet/TelnetServices.h"

inline TelnetServices appServices()
{
    return TelnetServices::of(*App::getInstance());
}
