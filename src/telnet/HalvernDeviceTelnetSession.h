// A console session of a panel that is a device on a control-system master:
// the device number and master connection dialogs, the diagnostic report and
// a dump of the local settings file, before the base command set. The dialogs
// keep their answers until the final yes and store them all together or
// nothing; the master's user and password are kept Base64-encoded by the
// settings store and never shown or dumped in the clear.
#pragma once

#include "telnet/TelnetSession.h"

#include <string>

class HalvernDeviceTelnetSession : public TelnetSession {
public:
    static constexpr const char* c_localSettingsFile = "/opt/qel/local.leq";
    // The setup information page's texts on port 0.
    static constexpr int c_ramStatusAddress = 28;
    static constexpr int c_diskStatusAddress = 29;
    static constexpr int c_startTimeAddress = 30;

    HalvernDeviceTelnetSession(
        int socket, int index, uint32_t peerAddress, TelnetSvrBase* server, const TelnetServices& services);
    ~HalvernDeviceTelnetSession() override;

    int processCommand(char* line, int unused) override;
    void help() override;
    virtual void dumpLocalSettings();
    virtual void showSerialNumber();
    virtual void showDiagInfo();

    static const char* connectionTypeName(unsigned type);
    static const char* masterModeName(unsigned mode);
    // The settings file as the dump shows it: every line indented, the
    // values of passwords, passcodes and keys replaced by "****".
    static std::string redactedSettings(const std::string& text);
    using Command = TelnetCommand<HalvernDeviceTelnetSession>;
    // The device's command words, in the order of their help.
    static std::span<const Command> commands();

protected:
    HalvernDeviceTelnetSession(
        int socket, int index, uint32_t peerAddress, TelnetSvrBase* server, const TelnetServices& services, DeferStart);
    void showDeviceNumber();
    void setDeviceNumber();
    void showConnection();
    void setConnection();
    void diagnosticReport();
};
