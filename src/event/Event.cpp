#include "event/Event.h"

Event::~Event() = default;
