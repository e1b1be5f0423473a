#include "DispatchLoggerEnvironment.h"
