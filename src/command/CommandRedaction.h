// What of a command may reach the log. Commands that carry a password, a user
// code or typed keys keep their code and lose the rest; option commands lose
// everything from the option that carries one.
#pragma once

#include <string>

// text: a NUL-terminated command with its code already upper-cased.
std::string cmdRedactForLog(const char* text);
