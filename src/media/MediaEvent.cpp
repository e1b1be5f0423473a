/*
 * Defines the event's virtual destructor out of line, in one place.
 */
#include "media/MediaEvent.h"

MediaEvent::~MediaEvent() = default;
