// The panel's video commands: "^VCS" and "^VCE" start and stop sending the
// camera's video to a peer, "^PIC" runs the picture viewer and its preview
// setting, "^DMM" mutes a stream's video and audio. The panel only hands them
// on: each reaches its service through App, and a missing service (or a
// platform without video calls) makes the command do nothing.
#pragma once

#include <cstdint>

class CommandData;

class PanelVideoCommands {
public:
    static constexpr uint32_t c_videoCallStart = 194;
    static constexpr uint32_t c_videoCallEnd = 195;
    static constexpr uint32_t c_pictureView = 278;
    static constexpr uint32_t c_mediaMute = 287;

    // True when the id is one of these commands.
    bool execute(CommandData& data);

private:
    static void pictureView(uint16_t mode);
    static void mediaMute(CommandData& data);
};
