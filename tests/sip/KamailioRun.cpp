/*
 * Runs a real kamailio for the SIP tests, either as a registrar that asks for a password or as a
 * proxy that passes calls on. Each constructor settles the port, builds the matching configuration
 * text and hands it to start(). That writes the text into the run's folder, launches the process
 * and watches its log until the listener is up. If the folder could not be made, nothing is
 * started. The routing scripts log each decision.
 */
#include "KamailioRun.h"

#include "SipStackFixture.h"

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The library folder of a 64-bit x86 Debian or Ubuntu system. Another architecture has its modules
// elsewhere.
const char* const c_modules = "/usr/lib/x86_64-linux-gnu/kamailio/modules/";

// User and password are pasted into quoted strings of the script, so they must not contain a
// double quote. A relayPort of 0 means no relaying.
std::string config(uint16_t port, const std::string& user, const std::string& password, uint16_t relayPort)
{
    std::ostringstream c;
    c << "#!KAMAILIO\n"
         "debug=2\nlog_stderror=yes\nchildren=1\ndisable_tcp=yes\nauto_aliases=no\n"
      << "listen=udp:127.0.0.1:" << port << "\n"
      << "alias=\"127.0.0.1\"\n"
      << "mpath=\"" << c_modules << "\"\n";
    for (const char* m : { "tm", "sl", "pv", "maxfwd", "usrloc", "registrar", "textops", "auth", "xlog" })
        c << "loadmodule \"" << m << ".so\"\n";
    // With db_mode 0 the registrations live in memory only, so each run starts without any.
    c << "modparam(\"usrloc\", \"db_mode\", 0)\n"
         "modparam(\"registrar\", \"max_expires\", 3600)\n"
         "modparam(\"registrar\", \"default_expires\", 3600)\n"
         "modparam(\"auth\", \"nonce_count\", 1)\n"
         "modparam(\"auth\", \"qop\", \"auth\")\n"
         "request_route {\n";
    // Has to come before the 403 rule, which would otherwise answer these requests itself.
    if (relayPort != 0)
        c << "    if (!is_method(\"REGISTER\")) { forward(\"127.0.0.1\", " << relayPort << "); exit; }\n";
    // The password check takes whatever user name the client sends, so $au is compared separately.
    // A first REGISTER without credentials logs CHALLENGE, and the repeated one with the right
    // answer logs ACCEPTED.
    c << "    if (!is_method(\"REGISTER\")) { sl_send_reply(\"403\", \"Registrar only\"); exit; }\n"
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

std::string proxyConfig(const KamailioRun::Proxy& p)
{
    std::ostringstream c;
    c << "#!KAMAILIO\n"
         "debug=2\nlog_stderror=yes\nchildren=1\ndisable_tcp=yes\nauto_aliases=no\n"
      << "listen=udp:" << p.address << ":5060\nalias=\"" << p.address << "\"\n"
      << "mpath=\"" << c_modules << "\"\n";
    for (const char* m : { "tm", "sl", "pv", "maxfwd", "usrloc", "registrar", "textops", "rr", "siputils", "xlog" })
        c << "loadmodule \"" << m << ".so\"\n";
    // Requests inside a dialog follow their recorded route. New ones get a Record-Route, so that
    // later requests pass here too. A callee without a registration goes to farPort on loopback:
    // $du changes only the destination, not the request's address.
    c << "modparam(\"usrloc\", \"db_mode\", 0)\n"
         "request_route {\n"
         "    xlog(\"L_NOTICE\", \"REQUEST $rm $ru\\n\");\n"
         "    if (is_method(\"REGISTER\")) {\n"
      << (p.refuseRegister ? "        sl_send_reply(\"403\", \"Forbidden\"); exit;\n" : "")
      << "        if (!save(\"location\")) sl_reply_error();\n"
         "        exit;\n"
         "    }\n"
         "    if (has_totag()) {\n"
         "        if (loose_route()) { t_relay(); exit; }\n"
         "        if (is_method(\"ACK\")) { if (t_check_trans()) t_relay(); exit; }\n"
         "        xlog(\"L_NOTICE\", \"NO ROUTE $rm\\n\");\n"
         "        sl_send_reply(\"404\", \"Not here\");\n"
         "        exit;\n"
         "    }\n"
         "    if (is_method(\"CANCEL\")) { if (t_check_trans()) t_relay(); exit; }\n"
         "    loose_route();\n"
         "    record_route();\n"
         "    if (!lookup(\"location\")) $du = \"sip:127.0.0.1:"
      << p.farPort
      << "\";\n"
         "    t_relay();\n"
         "}\n";
    return c.str();
}

} // namespace

KamailioRun::KamailioRun(const std::string& user, const std::string& password, uint16_t relayPort)
{
    if (m_dir.path().empty())
        return;
    m_port = freeSipPort();
    start(config(m_port, user, password, relayPort));
}

KamailioRun::KamailioRun(const Proxy& proxy)
{
    if (m_dir.path().empty())
        return;
    // Must equal the port written into the listen line by proxyConfig().
    m_port = 5060;
    start(proxyConfig(proxy));
}

void KamailioRun::start(const std::string& config)
{
    m_dir.write("kamailio.cfg", config);
    const std::string& d = m_dir.path();
    // -DD keeps the main process in the foreground, so m_process watches kamailio itself, and -E
    // sends the log to the stream captured in log.txt.
    m_process = std::make_unique<PeerProcess>(std::vector<std::string> { "kamailio", "-f", d + "/kamailio.cfg", "-DD",
                                                  "-E", "-Y", d, "-P", d + "/kamailio.pid", "-m", "16", "-M", "4" },
        d + "/log.txt");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends early when the process dies, for example because its port is taken. m_ready is then not
    // set.
    while (m_process->running() && std::chrono::steady_clock::now() < end) {
        std::string text = log();
        if (text.find("Listening on") != std::string::npos && text.find("udp_server") != std::string::npos) {
            m_ready = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Its workers take a moment after the listener is reported.
    if (m_ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
}
