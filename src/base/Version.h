#pragma once

// The program's version, as "-v" prints it.
const char* zevVersion();
