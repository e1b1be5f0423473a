#include "base/Version.h"

// The one version of the program: "-v", the start-up banner and the status
// page show it, and CMakeLists.txt reads the project's version from this line.
#define ZEV_VERSION "2.56.84"

const char* zevVersion()
{
    return ZEV_VERSION;
}
