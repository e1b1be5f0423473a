// The services the program installs into the layers below it at start-up,
// each through its seam (an interface installed with `set`, a setter, a
// command group or a service of App), and their report: one log line that
// names every seam as "installed", "default" (the build has the service but
// nothing installed it) or "not built" (no service of that kind exists yet).
// The integration tests read the line, so a seam forgotten at start-up shows.
#pragma once

#include "base/GfString.h"
#include "program/ProgramBorderStyles.h"

#include <functional>
#include <vector>

class Panel;

class ProgramWiring {
public:
    enum class SeamState { Installed, Default, NotBuilt };
    struct Seam {
        const char* name;
        // Whether the build holds a service for the seam.
        bool built;
        std::function<bool()> installed;
    };

    // Every seam of the program, for the panel given; not owned.
    explicit ProgramWiring(Panel& panel);
    // Restores the defaults, so nothing points at this object's services.
    ~ProgramWiring();
    ProgramWiring(const ProgramWiring&) = delete;
    ProgramWiring& operator=(const ProgramWiring&) = delete;

    // Before the files load: the project's states take their borders as
    // they are read.
    void install();

    static SeamState stateOf(const Seam& seam);
    static const char* stateName(SeamState state);
    // "name=state" for each seam, separated by commas.
    static GfString describe(const std::vector<Seam>& seams);
    // The line, after start-up, on the program's own output; seams left at
    // their default are named in a warning besides (a start that loads less,
    // after failed ones, leaves some so). False when one is.
    bool report() const;
    const std::vector<Seam>& seams() const { return m_seams; }

private:
    Panel& m_panel;
    ProgramBorderStyles m_borderStyles;
    std::vector<Seam> m_seams;
};
