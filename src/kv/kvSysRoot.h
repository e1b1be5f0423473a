// The system root: every absolute path the program names ("/var/log",
// "/dev/fb0", "/proc/progress", "/opt/qel" ...) goes through kvSysPath, which
// prefixes the directory named by the environment variable P7_SYSROOT. Unset or
// empty, the real root is used, as on the panel. Tests and the demo run under a
// temporary root they populate, so nothing here ever touches the host's own
// /etc, /var, /proc, /sys or /dev.
#pragma once

#include <string>
#include <string_view>

// The current system root without a trailing '/'; empty for the real root.
std::string kvSysRoot();

// True when a system root other than the real one is in force. Commands that
// would change the machine (reboot, clock, mount, network) are recorded instead
// of run when this is true.
bool kvSysRootActive();

// Maps an absolute path into the system root. Relative paths are returned as
// they are: they name the working directory, not the system. A path already
// under the root is returned as it is, so mapping twice changes nothing.
std::string kvSysPath(std::string_view path);
