/*
 * Hands out one shared object, created on the first call.
 */
#include "kv/net/RedHatNetworkFiles.h"

RedHatNetworkFiles* RedHatNetworkFiles::defaultFiles()
{
    static RedHatNetworkFiles files;
    return &files;
}
