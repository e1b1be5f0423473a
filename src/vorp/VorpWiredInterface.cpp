#include "vorp/VorpWiredInterface.h"

#include <cstdlib>

std::string vorpWiredInterface()
{
    const char* name = std::getenv("P7_ETH");
    return name && *name ? name : "eth0";
}
