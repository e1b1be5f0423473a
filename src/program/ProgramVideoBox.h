// The video expansion box joined to the program: the card manager's host
// (the setup pages' addresses 1220 to 1224, the box's device record sent to
// the master, the video windows, the media manager's box stream). The
// platform's services install the digital video card with this host and run
// the presence check from the platform's monitor thread.
#pragma once

#include "media/CardManagerHost.h"

#include <functional>

class IMXSetup;
class VORPManager;

class ProgramVideoBox : public CardManagerHost {
public:
    // The setup pages and the control link as they are at each call (either
    // may be null: not made yet, or gone).
    ProgramVideoBox(std::function<IMXSetup*()> setup, std::function<VORPManager*()> link);

    void updateCardInfo(int slot, CardBase* card) override;
    void announceBox() override;
    void updateVideoWindows() override;
    void restartStream(const GfString& url) override;
    GfString currentStream() override;

private:
    std::function<IMXSetup*()> m_setup;
    std::function<VORPManager*()> m_link;
};
