/*
 * Sorts the command line's words into flags, log categories and the first unknown option, prints
 * the help, and decides whether the program may start on this machine. The constructor only
 * records what it finds; acting on it is left to the caller. refusal() looks at the panel flag,
 * the system root and the board name, so an unknown option has to be checked separately.
 */
#include "program/ProgramOptions.h"

#include "base/Logger.h"
#include "base/Version.h"
#include "imx/IMXBoardTable.h"
#include "kv/kvSysRoot.h"

#include <cstring>
#include <fstream>

namespace {

constexpr const char* c_boardNamePath = "/proc/qel_board_id/name";

// The board the kernel names, when the platform knows it.
bool knownBoard()
{
    std::ifstream file(kvSysPath(c_boardNamePath));
    std::string name;
    // The extraction reads one word, up to white space. A missing or empty file makes it fail, the
    // table is then not asked, and the board counts as unknown.
    return file >> name && IMXBoardTable::typeOf(name.c_str()) != IMXBoardTable::c_unknown;
}

} // namespace

ProgramOptions::ProgramOptions(int argc, char** argv)
{
    // The order of the tests matters: the known options and the "--gst" prefix come before the
    // test for a leading '-', which would otherwise record them as unknown. Only the first unknown
    // option is kept; later ones match no branch and are dropped. With "-x audio -y", m_unknown is
    // "-x" and m_categories holds "audio".
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0)
            m_help = true;
        // "-version" is the long spelling the program always took.
        else if (std::strcmp(word, "-v") == 0 || std::strcmp(word, "--version") == 0
            || std::strcmp(word, "-version") == 0)
            m_version = true;
        else if (std::strcmp(word, "--panel") == 0)
            m_panel = true;
        else if (std::strncmp(word, "--gst", 5) == 0)
            continue; // GStreamer's options: it reads its environment
        // No log category starts with '-': such a word is a mistyped option.
        else if (word[0] == '-' && m_unknown.empty())
            m_unknown = word;
        else if (word[0] != '-')
            m_categories.emplace_back(word);
    }
}

void ProgramOptions::printHelp(std::FILE* out, const char* program)
{
    std::fprintf(out,
        "usage: %s [-h | --help] [-v | --version] [--panel] [CATEGORY...]\n"
        "\n"
        "The user interface of the touch panel, version %s: it loads the panel\n"
        "project, draws it and speaks to the control system's master.\n"
        "\n"
        "  -h, --help     this text\n"
        "  -v, --version  the program's version (also \"-version\")\n"
        "  --panel        this machine is the panel: start without a system root\n"
        "                 even though no known board is found\n"
        "  --gst-...      GStreamer's options, left to its GST_* environment\n"
        "  CATEGORY       a log category to log in full detail (\"all\" for every one)\n"
        "\n"
        "Environment:\n"
        "  P7_SYSROOT      the system root under which every system path lies\n"
        "                  (empty: the machine's own root, as on a panel)\n"
        "  P7_ROOT_DIR     the program's folder under the root (\"/opt/qel\")\n"
        "  P7_ETH          the wired interface of the control link (\"eth0\")\n"
        "  P7_WLAN         the wireless interface (none)\n"
        "  P7_FB_SIZE      the emulated screen where /dev/fb0 is a plain file\n"
        "                  (800x480, 1024x600, 1280x800 or 480x272)\n"
        "  P7_TELNET_PORT  the telnet console's port (23)\n"
        "  P7_ZIGBEE       the mesh radio's serial device (none)\n"
        "  KV_TIME_SCALE   a factor on the program's long time-outs (1)\n"
        "  comps_vorp, comps_kv  the log level of the control-link and the\n"
        "                  operating-system libraries (0, off)\n"
        "  ZEV_SPEECH_DUMPS=1  records each call's speech signals as WAV files\n"
        "  ZEV_STEP_TRACE=FILE  a line with the time at each step of a command's\n"
        "                  way to the screen (the latency benchmark's)\n"
        "  GST_REGISTRY, GST_DEBUG  GStreamer's plug-in registry file and log\n"
        "\n"
        "Log categories:\n ",
        program, zevVersion());
    // Counts the characters already on the line; it starts at 1 for the blank that the text above
    // ends with.
    int column = 1;
    for (int c = 0; c <= LogCat::Count; ++c) {
        const char* name = Logger::GetObjectName(c);
        int width = static_cast<int>(std::strlen(name)) + 1;
        // The width includes the blank before the name. At column 70 a name of 7 letters ends at
        // 78 and still fits; one of 8 would reach 79 and starts a new line.
        if (column + width > 78) {
            std::fprintf(out, "\n ");
            column = 1;
        }
        std::fprintf(out, " %s", name);
        column += width;
    }
    std::fprintf(out,
        "\n\nTo run it on a PC, lay out a system root and start it there:\n"
        "  tools/demo-root ROOT && P7_SYSROOT=ROOT P7_ETH=lo %s\n",
        program);
}

std::string ProgramOptions::refusal() const
{
    // One of the three is enough, and the board file is read only when the first two fail.
    if (m_panel || kvSysRootActive() || knownBoard())
        return {};
    return std::string("no system root (P7_SYSROOT) is set and ") + c_boardNamePath
        + " names no known board: this machine is no panel, and the program would write into its own "
          "/etc, /opt, /var and /tmp. Run it under a system root (tools/demo-root ROOT, then P7_SYSROOT=ROOT), "
          "or give --panel if this machine is the panel.";
}
