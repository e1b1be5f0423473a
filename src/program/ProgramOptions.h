// The program's command line. "-h" or "--help" prints what the program takes
// (its options, the environment it reads, the log categories) and "-v" (or
// "--version", "-version") its version; neither starts anything. "--panel"
// says that this machine is the panel; any other word starting with '-' is an
// unknown option, which the program refuses; every other word names a log
// category to log in full detail.
//
// The program acts on the machine it runs on (/etc/services, /opt/qel, /var,
// /tmp, FIFOs of its helpers). Started without a system root on a machine
// whose board files name no known board, it refuses: that is a PC, not a
// panel, unless "--panel" says otherwise.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class ProgramOptions {
public:
    ProgramOptions(int argc, char** argv);

    bool help() const { return m_help; }
    bool version() const { return m_version; }
    bool panel() const { return m_panel; }
    // The first word that looks like an option and is none; empty when all are known.
    const std::string& unknownOption() const { return m_unknown; }
    // The log categories named, in order.
    const std::vector<std::string>& categories() const { return m_categories; }

    static void printHelp(std::FILE* out, const char* program);
    // Why the program must not start here; empty when it may.
    std::string refusal() const;

private:
    bool m_help = false;
    bool m_version = false;
    bool m_panel = false;
    std::vector<std::string> m_categories;
    std::string m_unknown;
};
