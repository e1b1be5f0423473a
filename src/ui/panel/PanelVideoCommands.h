// The panel's video commands: "^VCS" and "^VCE" start and stop sending the
// camera's video to a peer, "^PIC" runs the picture viewer and its preview
// setting, "^DMM" mutes a stream's video and audio. The panel only hands them
// on: each reaches its service through the panel's set, and a missing
// service (or a platform without video calls) makes the command do nothing.
#pragma once

#include "ui/panel/PanelServices.h"

#include <cstdint>

class CommandData;

class PanelVideoCommands {
public:
    static constexpr uint32_t c_videoCallStart = 194;
    static constexpr uint32_t c_videoCallEnd = 195;
    static constexpr uint32_t c_pictureView = 278;
    static constexpr uint32_t c_mediaMute = 287;

    explicit PanelVideoCommands(const PanelServices& services)
        : m_services(services)
    {
    }

    // True when the id is one of these commands.
    bool execute(CommandData& data);

private:
    void pictureView(uint16_t mode);
    void mediaMute(CommandData& data);

    const PanelServices& m_services;
};
