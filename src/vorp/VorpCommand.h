// The Vorp command catalogue: the codes the panel sends (_DM, device to
// master) and accepts (_MD, master to device), and the header's flag bits.
#pragma once

#include <cstdint>

namespace VorpCommand {
enum : uint16_t {
    Acknowledge = 0x0001,
    Reply0002_DM = 0x0002,
    OutputChannelON_MD = 0x0006,
    OutputChannelOFF_MD = 0x0007,
    LevelValue_MD = 0x000A,
    String_MD = 0x000B,
    Command_MD = 0x000C,
    MasterStatus_MD = 0x0021,
    StandbyResponse_MD = 0x0022,
    GoToStandby_MD = 0x0023,
    IdentifyModeResponse_DM = 0x0082,
    InputChannelON_DM = 0x0084,
    InputChannelOFF_DM = 0x0085,
    OutputChannelON_DM = 0x0086,
    OutputChannelOFF_DM = 0x0087,
    InputOutputChannelON_DM = 0x0088,
    InputOutputChannelOFF_DM = 0x0089,
    LevelValue_DM = 0x008A,
    String_DM = 0x008B,
    Command_DM = 0x008C,
    Custom_DM = 0x008D,
    PortCount_DM = 0x0090,
    ChannelCount_DM = 0x0091,
    LevelCount_DM = 0x0092,
    StringSize_DM = 0x0093,
    CommandSize_DM = 0x0094,
    LevelType_DM = 0x0095,
    Text0096_DM = 0x0096,
    DeviceInfo_DM = 0x0097,
    MasterStatusRequest_DM = 0x00A1,
    StandbyRequest_DM = 0x00A2,
    ParametricInfoEnd_DM = 0x00A8,
    DiscoveryBind_MD = 0x010F,
    SetDeviceNumber_MD = 0x0201,
    SetIdentifyMode_MD = 0x0202,
    SetSerialNumber_MD = 0x0203,
    FileTransfer = 0x0204,
    Reserved0206_DM = 0x0206,
    Reserved0209_MD = 0x0209,
    DnsQuery_MD = 0x020A,
    DnsAnswer_DM = 0x020B,
    Reserved020C_MD = 0x020C,
    IpAddressQuery_MD = 0x020D,
    IpAddressAnswer_DM = 0x020E,
    SetTimeDate = 0x020F,
    GetTimeDateRequest = 0x0210,
    GetTimeDateReply = 0x0211,
    Reboot_MD = 0x0212,
    CommandStatus_DM = 0x0213,
    PingRequest_MD = 0x0501,
    BlinkMessage_MD = 0x0502,
    DynamicAddress_MD = 0x0503,
    StandbyPingResponse_MD = 0x0510,
    AddressSwapComplete_MD = 0x0515,
    PingResponse_DM = 0x0581,
    DynamicAddressRequest_DM = 0x0583,
    RequestDeviceAddressSwap = 0x0585,
    StandbyPingRequest_DM = 0x0590,
    AuthenticationChallenge_MD = 0x0701,
    AuthenticationResponse_DM = 0x0702,
    AuthenticationResult_MD = 0x0703,
};
}

namespace VorpFlag {
enum : uint16_t {
    Broadcast = 0x0001,
    OneAttempt = 0x0002,
    DynamicAddress = 0x0004, // with OneAttempt and DynamicAddress2 on DynamicAddressRequest_DM
    NoAck = 0x0008,
    AckRequested = 0x0010,
    DynamicAddress2 = 0x0020,
    // Set by the encryption layer on a message it decrypted; cleared on every
    // plain message received, so a sender cannot fake it.
    Decrypted = 0x8000,
};
}
