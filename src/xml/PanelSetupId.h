// The ids of a project file's panelSetup section: the project reader's table
// names them, and the file loader notes the screen size that the setup
// pages were made for.
#pragma once

// Ids of the panelSetup section's table.
namespace PanelSetupId {
enum : int {
    PanelSetup = 1,
    PortCount,
    SetupPort,
    AddressCount,
    ChannelCount,
    LevelCount,
    PowerUpPage,
    PowerUpPopup,
    IdlePage,
    FeedbackBlinkRate,
    StartupString,
    WakeupString,
    SleepString,
    StandbyString,
    ShutdownString,
    ScreenWidth,
    ScreenHeight,
    ScreenRefresh,
    ScreenRotate,
    ScreenDescription,
    PageTracking,
    Cursor,
    Brightness,
    Button,
    BuildNumber,
    LightSensorLevelPort,
    LightSensorLevelCode,
    LightSensorChannelPort,
    LightSensorChannelCode,
    MotionSensorChannelPort,
    MotionSensorChannelCode,
    BatteryLevelPort,
    BatteryLevelCode,
    CradleChannelPort,
    CradleChannelCode,
    IrPortQEL38Emit,
    IrPortQEL455Emit,
    IrPortUser1,
    IrPortUser2,
    IrPortList,
    IrPortEntry,
    IrPortQEL38Recv,
    IrPortQEL455Recv,
    VoipCommandPort,
    MarqueeSpeed,
    ExtButtonsKey,
    IncomingVideoCallPage
};
}
