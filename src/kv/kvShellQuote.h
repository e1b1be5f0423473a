// Quoting for the shell lines the program hands to the system-call helper.
// Every argument that comes from outside (a path, an archive or keymap name,
// an interface name) goes through kvShellQuote before it joins a line, so the
// shell sees it as exactly one word with nothing expanded.
#pragma once

#include <string>
#include <string_view>

// word as it is when it holds only characters the shell treats literally
// (letters, digits and @%+=:,./_-) and is not empty; otherwise word in single
// quotes, each quote inside written '\''.
std::string kvShellQuote(std::string_view word);
