#pragma once

// Program name and version, as "-v" prints them.
const char* zevProgramName();
const char* zevVersion();
