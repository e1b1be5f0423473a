// Saves the local settings over and over until it is killed, each save a
// little different, so that a test can kill it in the middle of one. Paths
// come from the system root in P7_SYSROOT.
#include "kv/kvSysRoot.h"
#include "settings/LocalInfo.h"
#include "xml/XmlDataPaths.h"

#include <cstdio>
#include <string>

int main()
{
    XmlDataPaths::getInstance()->setRootDirectory(GfString(kvSysPath("/opt/qel")));
    LocalInfo settings;
    // A long text makes each save take long enough to be caught inside it.
    const GfString filler(8000, 'f');
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    for (unsigned i = 0;; ++i) {
        settings.setVolume(static_cast<int>(i % 100));
        settings.setTouchCalibration(filler + std::to_string(i)); // saves
    }
}
