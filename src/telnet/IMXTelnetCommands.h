// The panel's table of console commands: 25 entries that every panel telnet
// session registers in the process-wide registry (the registry keeps the
// first registration), and their handlers. The factory-data entries change
// the non-volatile store of the board. Each entry's context is the
// application's services as the first registration handed them: the entries
// live as long as the process, as the registry that keeps them does.
#pragma once

#include "kv/KvCLIEntry.h"

#include <string>

class KvCLI;
class KvCLIPrinter;
struct TelnetServices;

namespace IMXTelnetCommands {

constexpr int c_entryCount = 25;
constexpr const char* c_logDirectory = "/var/log";
constexpr const char* c_debugConfig = "/opt/tools/dbg_cfg";
constexpr const char* c_debugConfigAuto = "/opt/tools/dbg_cfg_auto";
constexpr const char* c_touchTuningFile = "/sys/devices/platform/mxc_spi.0/spi1.1/tuning";

CLIEntry* table();
void registerTable(KvCLI* registry, const TelnetServices& services);
// The services a handler's context holds; null for a handler called without
// a registration.
inline const TelnetServices* servicesOf(void* context)
{
    return static_cast<const TelnetServices*>(context);
}

// The board information of group 0 and group 99.
void versionReport(KvCLIPrinter* printer);

// The media manager's: the restart interval of streamed video (minutes, at
// most 31 days; 0 never), a restart of a URL's video, the statistics, and the
// image settings of its active camera, one field at a time, or their
// defaults.
constexpr int c_maxVideoInterval = 44640;
void videoInterval(void* context, KvCLIPrinter* printer, int argc, char** argv);
void videoRestart(void* context, KvCLIPrinter* printer, int argc, char** argv);
void videoStats(void* context, KvCLIPrinter* printer, int argc, char** argv);
void cameraSet(void* context, KvCLIPrinter* printer, int argc, char** argv);

// Factory data.
void checkEeprom(void* context, KvCLIPrinter* printer, int argc, char** argv);
void eraseEeprom(void* context, KvCLIPrinter* printer, int argc, char** argv);
void setSerialNumber(void* context, KvCLIPrinter* printer, int argc, char** argv);
void setMacAddress(void* context, KvCLIPrinter* printer, int argc, char** argv);
void setTouchTuning(void* context, KvCLIPrinter* printer, int argc, char** argv);
// The 8-character serial-number prefix of a board type (0 to 16, others the
// default prefix).
const char* serialPrefix(int boardType);
bool validSerialNumber(const std::string& text);

} // namespace IMXTelnetCommands
