// The platform's wired port as the control link sees it: the interface its
// sockets bind to when the manager names none. On a host the environment
// variable P7_ETH names it (the demo names "lo", so its link stays on
// loopback); the panel's own is "eth0".
#pragma once

#include <string>

std::string vorpWiredInterface();
