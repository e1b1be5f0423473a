#include "KamailioRun.h"

#include "SipStackFixture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* const c_modules = "/usr/lib/x86_64-linux-gnu/kamailio/modules/";

std::string config(uint16_t port, const std::string& user, const std::string& password)
{
    std::ostringstream c;
    c << "#!KAMAILIO\n"
         "debug=2\nlog_stderror=yes\nchildren=1\ndisable_tcp=yes\nauto_aliases=no\n"
      << "listen=udp:127.0.0.1:" << port << "\n"
      << "alias=\"127.0.0.1\"\n"
      << "mpath=\"" << c_modules << "\"\n";
    for (const char* m : { "tm", "sl", "pv", "maxfwd", "usrloc", "registrar", "textops", "auth", "xlog" })
        c << "loadmodule \"" << m << ".so\"\n";
    c << "modparam(\"usrloc\", \"db_mode\", 0)\n"
         "modparam(\"registrar\", \"max_expires\", 3600)\n"
         "modparam(\"registrar\", \"default_expires\", 3600)\n"
         "modparam(\"auth\", \"nonce_count\", 1)\n"
         "modparam(\"auth\", \"qop\", \"auth\")\n"
         "request_route {\n"
         "    if (!is_method(\"REGISTER\")) { sl_send_reply(\"403\", \"Registrar only\"); exit; }\n"
         "    if (!pv_www_authenticate(\"$td\", \""
      << password << "\", \"0\") || $au != \"" << user
      << "\") {\n"
         "        xlog(\"L_NOTICE\", \"CHALLENGE cseq=$cs\\n\");\n"
         "        www_challenge(\"$td\", \"1\");\n"
         "        exit;\n"
         "    }\n"
         "    xlog(\"L_NOTICE\", \"ACCEPTED cseq=$cs expires=$hdr(Expires)\\n\");\n"
         "    if (!save(\"location\")) sl_reply_error();\n"
         "    exit;\n"
         "}\n";
    return c.str();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

KamailioRun::KamailioRun(const std::string& user, const std::string& password)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/kamailio-XXXXXX";
    std::vector<char> dir(base.begin(), base.end());
    dir.push_back(0);
    if (!::mkdtemp(dir.data()))
        return;
    m_dir = dir.data();
    m_port = freeSipPort();
    {
        std::ofstream out(m_dir + "/kamailio.cfg");
        out << config(m_port, user, password);
    }
    std::vector<std::string> all = { "kamailio", "-f", m_dir + "/kamailio.cfg", "-DD", "-E", "-Y", m_dir, "-P",
        m_dir + "/kamailio.pid", "-m", "16", "-M", "4" };
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string out = m_dir + "/log.txt";
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group: the stop ends its children with it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawnp(&m_pid, "kamailio", &actions, &attr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
        if (log().find("Listening on") != std::string::npos && log().find("udp_server") != std::string::npos) {
            m_ready = true;
            break;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Its workers take a moment after the listener is reported.
    if (m_ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

KamailioRun::~KamailioRun()
{
    if (m_pid > 0) {
        ::kill(-m_pid, SIGTERM);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(-m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!m_dir.empty()) {
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (std::system(cmd.c_str()) != 0) { }
    }
}

std::string KamailioRun::log() const
{
    return readFile(m_dir + "/log.txt");
}
