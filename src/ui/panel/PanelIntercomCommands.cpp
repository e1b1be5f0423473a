// The intercom commands of the panel: "^ICS" starts an intercom call
// (address, remote port, local port, direction), "^ICE" ends it, "^ICM"
// changes its audio ("TALK", "LISTEN", "MUTEMIC", "SPEAKERLEVEL",
// "MICLEVEL" and five numbers; without an intercom call they go to the
// telephone's call media), "^IIC" and "^IOC" tell the headset of an
// incoming or outgoing call. The intercom commands run only on a panel with
// SIP; a missing intercom makes them do nothing.
#include "ui/panel/PanelDeviceControl.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/IRtpStreamManager.h"
#include "core/IntercomInterface.h"
#include "event/CallEvent.h"
#include "event/CommandData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "ui/panel/PanelPower.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

IntercomInterface* intercom(const PanelServices& services)
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (phal == nullptr || !phal->supportsSip())
        return nullptr;
    return services.intercom.get();
}

void postCall(uint32_t state, const char* caller)
{
    App::getInstance()->postEvent(new CallEvent(state, GfString(caller), 0));
}

} // namespace

bool PanelDeviceControl::executeIntercomCommand(CommandData& data)
{
    switch (data.id) {
    case 189: {
        CmdIntercomRecord& call = data.record<CmdIntercomRecord>();
        call.address[CommandData::c_textSize - 1] = '\0';
        if (IntercomInterface* calls = intercom(m_parts.services))
            calls->startCall(call.address, call.values[0], call.values[1], call.values[2]);
        return true;
    }
    case 190:
        log()->Print("INTERCOM END----------------");
        if (IntercomInterface* calls = intercom(m_parts.services)) {
            calls->endCall();
            m_parts.power.noteUserActivity();
        }
        return true;
    case 191: {
        CmdIntercomModeRecord& mode = data.record<CmdIntercomModeRecord>();
        mode.name[sizeof mode.name - 1] = '\0';
        IntercomInterface* calls = intercom(m_parts.services);
        if (calls != nullptr && calls->isCallEstablished())
            calls->modifyCommand(
                mode.name, mode.values[0], mode.values[1], mode.values[2], mode.values[3], mode.values[4]);
        else if (IRtpStreamManager* media = calls != nullptr ? m_parts.services.callAudio.get() : nullptr)
            // The telephone's call: its media path takes the command.
            media->modifyCommand(
                mode.name, mode.values[0], mode.values[1], mode.values[2], mode.values[3], mode.values[4]);
        return true;
    }
    case 192:
    case 193: {
        CmdTextRecord& text = data.record<CmdTextRecord>();
        text.text[CommandData::c_textSize - 1] = '\0';
        const bool incoming = data.id == 192;
        log()->Print(incoming ? "Set Bluetooth headset to incoming call state, caller %s"
                              : "Set Bluetooth headset to outgoing call state, caller %s",
            text.text);
        postCall(incoming ? CallEvent::c_incomingCall : CallEvent::c_outgoingCall, text.text);
        return true;
    }
    default:
        return false;
    }
}
