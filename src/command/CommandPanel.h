// The panel command group: the codes that act on the panel as a whole. Power
// and sleep ("WAKE", "SLEE"), user codes ("^LPS-1234,Ann"), external LEDs
// ("^WLD-1,7,red"), brightness, volume and beeps ("@BRT-50", "^VOL-80,0",
// "ABEE"), sensors and infrared ("^LIA-1", "^IRM-11,5,2,2"), settings and
// passwords ("^DTO-60", "^PWD-1,secret", "*SER..."), intercom, telephone and
// video calls ("^PHN-CALL,1234"), the passthrough of mouse, keyboard and USB
// devices ("^MPS-0,2"), dynamic-image resources and the image cache
// ("^RAF-cam1,%Hhost%Aimg"), and the queries the master reads the panel's
// state with ("?BRT", "?FBC-1,2").
//
// The group clears the whole block before it parses, so a field a code does
// not fill reads 0. Most codes fill their record and hand the block to the
// panel; the settings codes (ids 230 to 240) go to the settings store; beeps,
// the socket-touch server and the video inputs act through the host at once.
//
// Frames: most codes read their parameters after the first "-" anywhere in
// the text (none: empty parameters); some need "-" as the fifth character
// and are refused without it; the rest read none or take bytes at fixed
// places ("@CUR", "CURS", "^DOP", "*SER", "?VOL3").
//
// Used on the parser thread only.
#pragma once

#include "command/CommandGroup.h"
#include "command/CommandPanelHost.h"
#include "event/CommandData.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class PanelCommandReceiver;

class CommandPanel : public CommandGroup {
public:
    // A command without numbers in a mask list or a number that may be absent.
    static constexpr uint16_t c_noNumber = 32767;

    // host null: the platform's (CommandPanelPlatform).
    explicit CommandPanel(PanelCommandReceiver& panel, std::unique_ptr<CommandPanelHost> host = nullptr);
    ~CommandPanel() override;

    int parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length) override;

    // The mode mask of "^MPS" and "^PPS": 0 sets bit 0; 1 to 4 set bit 1 and
    // go into bits 4-7; 5 sets bit 2; 6 bit 3; others are skipped.
    static uint16_t parseMaskList(const char*& cursor);

    // One row of the code table (CommandPanelCodes.cpp).
    struct Code;
    static const Code* findCode(uint32_t key);

private:
    // False: the code refuses this command.
    bool run(const Code& code, uint16_t port, const char* text, std::size_t length);
    // The parameters of a code that goes to the panel into the block.
    void fill(const Code& code, uint16_t port, const char* text, std::size_t length, const char* cursor);
    bool runDirect(const Code& code, const char* text, const char* cursor);
    void runSettings(const Code& code, const char* text, const char* cursor);
    void runResource(const Code& code, const char* cursor);
    void deliver(uint32_t id);

    PanelCommandReceiver& m_panel;
    std::unique_ptr<CommandPanelHost> m_host;
    CommandData m_data;
};
