#include "event/DispatchLoggerEnvironment.h"
