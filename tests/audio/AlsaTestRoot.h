// ALSA under the test's system root: a configuration of our own (no system
// or user file is read) whose PCMs write what is played to files under the
// root instead of a sound card. "zevraw" writes raw samples to
// <root>/tmp/out.raw, "zevpipe" to the FIFO <root>/tmp/pcm.fifo; the mixer
// "zevmixer" is the tests' codec, its state in <root>/tmp/mixer.state.
#pragma once

#include "support/TempSysRoot.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

class AlsaTestRoot {
public:
    AlsaTestRoot()
    {
        m_out = m_root.path("/tmp/out.raw");
        m_fifo = m_root.path("/tmp/pcm.fifo");
        const std::string config = "pcm.zevraw {\n type file\n slave.pcm { type null }\n file \"" + m_out
            + "\"\n format \"raw\"\n}\n"
              "pcm.zevpipe {\n type file\n slave.pcm { type null }\n file \""
            + m_fifo
            + "\"\n format \"raw\"\n}\n"
              "ctl_type.zevcodec { lib \"" ZEV_ALSA_CTL_MODULE "\" }\n"
              "ctl.zevmixer {\n type zevcodec\n file \""
            + m_root.path("/tmp/mixer.state") + "\"\n}\n";
        m_root.write("/etc/asound.conf", config);
        ::setenv("ALSA_CONFIG_PATH", m_root.path("/etc/asound.conf").c_str(), 1);
        snd_config_update_free_global();
    }
    ~AlsaTestRoot()
    {
        snd_config_update_free_global();
        ::unsetenv("ALSA_CONFIG_PATH");
    }

    const TempSysRoot& root() const { return m_root; }
    const std::string& out() const { return m_out; }
    const std::string& fifo() const { return m_fifo; }
    void makeFifo() const { ::mkfifo(m_fifo.c_str(), 0600); }

    std::vector<unsigned char> readOut() const { return readFile(m_out); }

    static std::vector<unsigned char> readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    // Runs a shell line of fixed tools on paths the test made; true on exit 0.
    static bool run(const std::string& line) { return std::system((line + " >/dev/null 2>&1").c_str()) == 0; }

private:
    TempSysRoot m_root;
    std::string m_out;
    std::string m_fifo;
};
