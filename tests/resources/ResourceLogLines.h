// Test helper: collects the log lines of the graphic category while it lives.
#pragma once

#include "support/CategoryLogLines.h"

namespace restest {

class ResourceLogLines : public CategoryLogLines {
public:
    ResourceLogLines()
        : CategoryLogLines("graphic")
    {
    }
};

} // namespace restest
