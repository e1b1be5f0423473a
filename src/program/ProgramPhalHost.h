// The program's answers to the platform that need the layers above it. So far
// only the drawing engine: the platform's resolution check brings it up, and
// with it the frame buffer. The other operations keep the neutral answers.
#pragma once

#include "phal/PhalHost.h"

class ProgramPhalHost : public PhalHost {
public:
    // Registered while it lives; the previous host comes back after.
    ProgramPhalHost();
    ~ProgramPhalHost() override;
    ProgramPhalHost(const ProgramPhalHost&) = delete;
    ProgramPhalHost& operator=(const ProgramPhalHost&) = delete;

    void initGraphic() override;

private:
    PhalHost* m_previous;
};
