// A docking station of a portable panel. No platform of this program has one
// (PHAL::getDockingStation answers null); the interface name it reports would
// take the place of the primary interface.
#pragma once

class DockingStation {
public:
    virtual ~DockingStation() = default;
    virtual const char* getInterfaceName() = 0;
};
