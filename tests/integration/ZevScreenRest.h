// Pictures of the program's screen taken while it is at rest. The program
// notes in the emulated frame buffer's state ("/dev/fb0.var") each drawing
// pass that has put all it had to paint on the glass, with the effects
// (popup slides, fades, drags, page transitions) still running then, and
// every pan marks the screen as changed since. A shot taken after such a
// note with no effect running, and followed by the same note, is one whole
// picture of a screen at rest: not a popup in mid-slide, nor half a page.
// Two equal shots in a row are no such sign on a loaded machine, where the
// steps of an effect may be held up for longer than the shots are apart.
#pragma once

#include "platform/FbEmulatedState.h"
#include "support/TempSysRoot.h"

#include <cstdint>
#include <string>

class ZevScreenRest {
public:
    explicit ZevScreenRest(const TempSysRoot& root)
        : m_statePath(FbEmulatedState::pathFor(root.path("/dev/fb0")))
    {
    }

    // The number of the finished pass the screen rests on now; 0 while
    // something is being drawn, an effect runs or nothing was drawn yet.
    uint32_t restingPass() const
    {
        FbEmulatedState state;
        if (!state.load(m_statePath) || state.pending != 0 || state.effects != 0)
            return 0;
        return state.passes;
    }

    // shot() taken while the screen rests; what it gives when it cannot be
    // (an empty picture) when the screen is not at rest or changed meanwhile.
    template <class Shot> auto atRest(Shot shot) const -> decltype(shot())
    {
        const uint32_t pass = restingPass();
        if (pass == 0)
            return {};
        auto picture = shot();
        if (restingPass() != pass)
            return {};
        return picture;
    }

private:
    std::string m_statePath;
};
