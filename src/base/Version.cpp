#include "base/Version.h"

#ifndef ZEV_VERSION
#define ZEV_VERSION "0.1.0"
#endif

const char* zevProgramName()
{
    return "zev";
}
const char* zevVersion()
{
    return ZEV_VERSION;
}
