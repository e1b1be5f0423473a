// The services the program installs into the layers below it at start-up,
// each through its seam (an interface installed with `set`).
#pragma once

#include "core/ProgramBorderStyles.h"

class ProgramWiring {
public:
    ProgramWiring();
    // Restores the defaults, so nothing points at this object's services.
    ~ProgramWiring();
    ProgramWiring(const ProgramWiring&) = delete;
    ProgramWiring& operator=(const ProgramWiring&) = delete;

    // Before the files load: the project's states take their borders as
    // they are read.
    void install();

private:
    ProgramBorderStyles m_borderStyles;
};
