// The video expansion box's status on the setup pages.
#include "media/CardDigitalVideo.h"
#include "setup/IMXSetup.h"
#include "setup/SetupCommands.h"

void IMXSetup::updateCardInfo(int, CardBase* card)
{
    auto* video = dynamic_cast<CardDigitalVideo*>(card);
    if (video == nullptr)
        return;
    static constexpr const char* c_keys[] = { "version", "serialNo", "macAddress", "inputInfo", "streamInfo" };
    uint16_t address = c_cardInfoAddress;
    for (const char* key : c_keys) {
        // The values are the box's: made fit to end a command.
        command(makeTextCommand(address++, 0) + setupCommandText(video->getStatusValue(key)));
    }
}
