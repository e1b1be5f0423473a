// The telnet session of the i.MX panel: the controller-device session with
// the panel's own maintenance commands. Most of them are the entries of the
// panel's command table in the process-wide console registry (filtered by the
// session's superuser level); the version report, the touch-overlay monitor,
// the picture viewer and, above superuser level 10000, the panel wipe, its
// undo and the shell escape are handled here first.
#pragma once

#include "telnet/HalvernDeviceTelnetSession.h"

#include <memory>

class KvCLI;
class KvCliIMXLogger;

class IMXTelnetSession : public HalvernDeviceTelnetSession {
public:
    static constexpr const char* c_overlayDevice = "/dev/overlay_test";
    static constexpr unsigned long c_overlayStatsRequest = 0x8004F501;
    static constexpr int c_overlayIntervalMs = 400;
    static constexpr int c_wipeLevel = c_telnetServiceLevel;
    static constexpr const char* c_shellOutput = "/tmp/system.out";
    // What fits "<command> > /tmp/system.out 2>&1 " in 128 bytes.
    static constexpr size_t c_shellCommandMax = 103;

    IMXTelnetSession(
        int socket, int index, uint32_t peerAddress, TelnetSvrBase* server, const TelnetServices& services);
    ~IMXTelnetSession() override;

    int processCommand(char* line, int unused) override;
    void help() override;

    KvCliIMXLogger* printer() const { return m_printer.get(); }
    using Command = TelnetCommand<IMXTelnetSession>;
    // The panel's words before the registry's entries, and those of the
    // service level after them, in the order of their help.
    static std::span<const Command> commands();
    static std::span<const Command> serviceCommands();

private:
    void versionReport();
    void overlayMonitor();
    void wipeDialog();
    void undoWipe();
    void shellEscape(const char* command);

    KvCLI* m_cli;
    std::unique_ptr<KvCliIMXLogger> m_printer;
};
