// The examples laid out under a test's system root by tools/demo-root, as the
// demo lays them out: the tests then read them from where the program reads
// them, so a file that the script leaves out or puts elsewhere shows there.
#pragma once

#include "support/TempSysRoot.h"

#include <string>

// The source tree's examples folder.
std::string examplesDirectory();

// Runs tools/demo-root over the root with the given screen size (the script's
// P7_FB_SIZE). Empty when it succeeded, else its exit status and messages.
std::string installExamples(const TempSysRoot& root, const std::string& screenSize = "800x480");
