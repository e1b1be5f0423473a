/*
 * Default answers for a router that overrides only part of the interface: channel and level calls
 * are dropped, sends report -1.
 */
#include "event/Router.h"

// Needed although pure virtual: derived destructors call it.
Router::~Router() = default;

void Router::channelInput(uint16_t, uint16_t, int, VORPNotification*) { }
void Router::channelOutput(uint16_t, uint16_t, int, VORPNotification*) { }
void Router::levelInput(uint16_t, uint16_t, const nVariant*, VORPNotification*) { }

int Router::stringInput(uint16_t, const nStringVariant*)
{
    return -1;
}

int Router::commandInput(uint16_t, const nStringVariant*)
{
    return -1;
}

int Router::customEvent(uint16_t, uint16_t, uint16_t, uint16_t, int32_t, int32_t, int32_t, const nStringVariant*)
{
    return -1;
}

int Router::miscCommunication(int, void*, const char*)
{
    return 0;
}
