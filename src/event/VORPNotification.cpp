/*
 * Empty bodies let the dispatchers call every operation on any element, while an element overrides
 * just those it uses.
 */
#include "event/VORPNotification.h"

void VORPNotification::channelState(uint16_t, uint16_t, int) { }
void VORPNotification::levelPending(uint16_t, uint16_t) { }
void VORPNotification::levelValue(uint16_t, uint16_t, const nVariant*) { }
void VORPNotification::stringReceived(uint16_t, const nStringVariant*) { }
void VORPNotification::command(uint16_t, const nStringVariant*) { }
