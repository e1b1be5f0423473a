// The panel group's code table: how each code frames and reads its
// parameters and where the block goes. Internal to the group.
#pragma once

#include "command/CommandPanel.h"

#include <cstdint>

namespace cmdpanel {

enum class Frame {
    None, // no parameters
    AfterDash, // after the first "-" anywhere
    FifthDash, // "-" must be the fifth character
    Fixed, // bytes at fixed places of the text
};

enum class Fields {
    // To the panel.
    None,
    Text, // to the end
    Word, // one number, 0 when absent
    OptionalWord, // one number, c_noNumber when absent
    WordOrOne, // one number, 1 when absent
    Words, // as many numbers as the code's count
    OwnPort, // the command's port, where the answer goes
    MaskList,
    PopupMode, // one number, at most 2
    IrOwnPort, // channel, on and off time; the port is the command's
    IrPort, // the port only
    Led,
    CursorByte, // the fifth character as a raw byte
    CursorNumber, // the number at the seventh character
    ButtonOperation,
    CodeAndUser, // field text up to ",", text
    ProfileName, // field text up to a blank, text
    TextAndWord, // field text up to ",", a number
    Phone,
    Intercom,
    IntercomMode,
    AfterComma, // the text after the first comma
    MediaManager,
    ResourceText, // field text name, text; the fifth character "P" forces
    ResourceWord, // field text name, a number
    CacheMask, // 65535 when absent
    CacheSize, // "^CFS-n", or "^CFSM" for the largest
    LongPair,
    DeviceNumber, // a number right after the code, as the second value
    PopupSize, // the size, then the location
    NetworkInfo,
    WifiInfo,
    // The host, at once.
    Beep, // count 1 single, 2 double; altId 1: whatever the settings say
    SocketTouch,
    VideoInput, // the first character "?" queries
    ResourceAdd,
    ResourceModify,
    // The settings store.
    SettingNone,
    SettingWord,
    SettingText,
    SettingSlotText, // a number, then the text
    SettingTail, // the text from the fifth character
    PageTrack, // the seventh character "F" switches it off
    // Taken, doing nothing.
    Accept,
};

enum class Need {
    Nothing,
    LightSensor,
    MotionSensor,
    Profiles,
};

} // namespace cmdpanel

struct CommandPanel::Code {
    uint32_t key;
    uint32_t id;
    cmdpanel::Frame frame;
    cmdpanel::Fields fields;
    int count = 0; // Words, TextAndWord: how many numbers; Beep: 1 or 2
    uint32_t altId = 0; // the id of a fifth-character variant ("^RFRP"); settings: the slot
    cmdpanel::Need need = cmdpanel::Need::Nothing;
};
