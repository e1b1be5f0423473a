#include "BaresipRun.h"

#include "SipStackFixture.h"

#include <chrono>
#include <thread>
#include <vector>

BaresipRun::BaresipRun(const std::string& command, bool autoAnswer, int seconds)
{
    if (m_dir.path().empty())
        return;
    const std::string& d = m_dir.path();
    // The free port is probed before baresip binds it: another process of the
    // test (the panel's own connections) can take it in between, and then
    // baresip ends at once with "Address already in use"; a new port is tried.
    for (int attempt = 0; attempt < 5 && !m_ready; ++attempt) {
        m_port = freeSipPort();
        // What it hears is played into ALSA's null device and written, decoded,
        // into a WAV file of the folder by the sound-file filter.
        m_dir.write("config",
            "poll_method epoll\nsip_listen 127.0.0.1:"
                + std::to_string(m_port)
                // Loopback only, also in a namespace that has no other address.
                + "\nnet_interface 127.0.0.1\naudio_player alsa,null\naudio_source ausine,440\nausrc_srate 48000\n"
                  "auplay_srate 48000\nausrc_channels 2\nauplay_channels 2\naudio_alert alsa,null\nsnd_path "
                + d
                + "\nmodule_path /usr/lib/baresip/modules\nmodule g711.so\nmodule ausine.so\nmodule alsa.so\n"
                  "module sndfile.so\nmodule_app account.so\nmodule_app menu.so\n");
        m_dir.write("accounts",
            std::string("<sip:baresip@127.0.0.1:") + std::to_string(m_port) + ">;regint=0"
                + (autoAnswer ? ";answermode=auto" : "") + "\n");
        std::vector<std::string> argv = { "baresip", "-4", "-f", d, "-t", std::to_string(seconds) };
        if (!command.empty()) {
            argv.push_back("-e");
            argv.push_back(command);
        }
        m_process = std::make_unique<PeerProcess>(argv, d + "/log" + std::to_string(attempt) + ".txt", d);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_process->running() && std::chrono::steady_clock::now() < end) {
            if (log().find("baresip is ready") != std::string::npos) {
                m_ready = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!m_ready && (m_process->running() || log().find("Address already in use") == std::string::npos))
            break;
    }
}
