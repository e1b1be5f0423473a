// The message corpus of the tests: files of tests/sip/data and a dump of a
// parsed message's fields that two parses can be compared by.
#pragma once

#include "sip/ztsip_msg.h"

#include <string>
#include <vector>

std::string sipCorpusPath(const std::string& name);
std::string sipCorpusRead(const std::string& name);
std::vector<std::string> sipCorpusNames();
// Every field of the message (all instances and parameters), one per line.
std::string sipDump(ztsip_msg* msg);
