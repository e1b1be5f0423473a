// A command block as one line of text, for the command harness and tests:
// the id and the record's fields by the kind the id names.
#pragma once

#include <string>

class CommandData;

std::string cmdDescribe(const CommandData& data);
