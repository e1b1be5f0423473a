// The UDP sender README.md gives for the video page, word for word, sending
// to port instead of its 5000; empty when README.md gives none.
#pragma once

#include "support/ExamplesRoot.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> readmeUdpSender(uint16_t port)
{
    std::ifstream in(examplesDirectory() + "/../README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::string end = "udpsink host=127.0.0.1 port=5000`";
    const size_t last = readme.find(end);
    const size_t first = last == std::string::npos ? last : readme.rfind("`gst-launch-1.0 ", last);
    if (first == std::string::npos)
        return {};
    std::istringstream words(readme.substr(first + 1, last + end.size() - 1 - (first + 1)));
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word == "port=5000" ? "port=" + std::to_string(port) : word);
    return args;
}
