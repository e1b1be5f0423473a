// What the user agent reaches of the panel: the wake-up when a call rings,
// the port its call reports go out on, and the project's sound files that
// the ringers play before the system's. The program installs one over the
// panel at start-up; without one nothing wakes, the reports go out on port 1
// and the project has no sounds of its own. Asked from the stack's threads.
#pragma once

#include <cstdint>
#include <string>

class SipPanelHost {
public:
    virtual ~SipPanelHost() = default;

    // The installed host, or one that answers the defaults; never null.
    static SipPanelHost* get();
    // Not owned; null restores the defaults.
    static void set(SipPanelHost* host);

    virtual void noteUserActivity() { }
    // The project's port for the telephone's reports to the master.
    virtual uint32_t voipCommandPort() { return 1; }
    // The file of that name in the project's sounds; empty when the name
    // could leave the folder or the project has none.
    virtual std::string projectSoundPath(const char* name)
    {
        (void)name;
        return {};
    }
};
