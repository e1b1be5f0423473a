// The platform's control link over the program's manager.
#include "support/ImxPhalFixture.h"

#include "program/IMXPHALVorpLink.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpPanelServices.h"

using namespace imxphaltest;

namespace {

// The link handed back for the program's manager.
class VorpLinkServices : public RecordingServices {
public:
    IMXControlLink* startControlLink(int, PHALInfo*) override { return &vorpLink; }
    VorpPanelServices panelServices;
    VORPManager manager { panelServices };
    IMXPHALVorpLink vorpLink { manager };
};

TEST_F(ImxPhalTest, TheProgramsManagerIsThePlatformsOnceTheLinkRuns)
{
    VorpLinkServices linkServices;
    IMXPHAL p(linkServices);
    EXPECT_EQ(p.getVorpManager(), nullptr);
    p.startVorpManager(p.getStartupInterface());
    EXPECT_EQ(p.getVorpManager(), &linkServices.manager);
    EXPECT_EQ(p.getCurrentInterface(), nullptr) << "no current transport yet";
}

} // namespace
