// What the card manager and its cards reach above the media library: the
// setup pages that show the box's status (addresses 1220 to 1224), the
// announcement of the box's device record to the master, the video windows,
// and the media manager's stream of the box. The program installs one
// (CardManager::setHost); this base answers as a panel without them.
#pragma once

#include "base/GfString.h"

class CardBase;

class CardManagerHost {
public:
    virtual ~CardManagerHost() = default;
    // The setup pages show the card's status values.
    virtual void updateCardInfo(int /*slot*/, CardBase* /*card*/) { }
    // The platform information rebuilds the box's device record (9) and the
    // control link sends it again.
    virtual void announceBox() { }
    // The video windows are placed again (an input changed).
    virtual void updateVideoWindows() { }
    // The decoder of url starts again (the box's video mode changed).
    virtual void restartStream(const GfString& /*url*/) { }
    // The media manager's current stream; empty for none.
    virtual GfString currentStream() { return {}; }
};
