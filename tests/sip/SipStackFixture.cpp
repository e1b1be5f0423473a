/*
 * Runs the stack inside the test process and SIPp as a child process beside it. Nothing here polls
 * the stack in the background: it moves when a test calls pump, pumpUntil or SippRun::wait, and
 * its callback then records the events that the tests count. Waiting is measured in real time,
 * while the stack's timers read a clock that a test may freeze and step. That clock is shared by
 * the whole process, so the destructor of a SipStack puts the real one back. SIPp's trace and
 * output go to files in a temporary directory and are read from there.
 */
#include "SipStackFixture.h"

#include "sip/ztsdp_offer.h"
#include "sip/ztsip_presence.h"
#include "support/Eventually.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

bool s_driven = false;
// The driven time in milliseconds; it changes through drive() and advance() and not by itself.
uint32_t s_clock = 0;
uint32_t drivenClock()
{
    return s_clock;
}

// A file that does not exist yet reads as "", so the logs may be asked for while SIPp is still
// starting.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// Binds without SO_REUSEADDR, so a port that another socket still holds counts as taken.
bool bindable(int type, uint16_t port)
{
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Lets the kernel pick a UDP port by binding port 0, then tests that number for both transports.
// Gives up after 50 attempts and returns 0.
uint16_t freeSipPort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        uint16_t port = ntohs(a.sin_port);
        // The panel's RTP ports stay free for its calls.
        if (port >= c_ztsdpFirstRtpPort && port <= c_ztsdpLastRtpPort)
            continue;
        // The probing socket must be closed by now, or the UDP check would collide with it.
        if (bindable(SOCK_STREAM, port) && bindable(SOCK_DGRAM, port))
            return port;
    }
    return 0;
}

// The host and server names are copied into members because the configuration blocks take bare
// pointers to their text, which must outlive the service.
SipStack::SipStack(uint32_t protocol, const std::string& nextHop, uint16_t nextHopPort, const std::string& stunServer,
    const std::string& dnsServer)
    : m_nextHop(nextHop)
    , m_stunServer(stunServer)
    , m_dnsServer(dnsServer)
{
    ztsip_module_init();
    m_port = freeSipPort();
    m_portText = std::to_string(m_port);
    // The tests count on these values: 64 x T1 gives the 32 s until a request is given up, T2 caps
    // the OPTIONS interval at 4 s and T4 is the 5 s of timer K.
    m_config.t1_ms = 500;
    m_config.t2_ms = 4000;
    m_config.t4_ms = 5000;
    m_config.local_ip = "127.0.0.1";
    m_config.local_ip_len = 9;
    m_config.local_port = m_portText.c_str();
    m_config.len.local_port = (uint16_t)m_portText.size();
    m_config.public_uri = "sip:panel@127.0.0.1";
    m_config.contact_uri = "sip:panel@127.0.0.1";
    m_config.user_agent = "zev test";
    m_config.max_forwards = 70;
    m_xport.protocol = protocol;
    m_xport.socket_use = 3;
    m_xport.local_port = m_port;
    m_xport.local_host = "127.0.0.1";
    m_xport.local_host_len = 9;
    m_xport.next_hop_host = m_nextHop.c_str();
    m_xport.next_hop_host_len = (uint16_t)m_nextHop.size();
    m_xport.next_hop_port = nextHopPort;
    m_xport.stun_server = m_stunServer.c_str();
    m_xport.dns_server = m_dnsServer.c_str();
    m_xport.dns_server_len = (uint16_t)m_dnsServer.size();
    m_config.stun_server = m_stunServer.c_str();
    // The object goes in as the context that callback() gets back. A failure is kept in m_result
    // for ok() to report.
    m_result = ZTSIP_ServiceCreate(this, &m_service, 2, &m_config, &m_xport, callback, nullptr, nullptr, 0);
}

// Deletes the service while the strings it was given still exist, then restores the clock so that
// the next test does not start on a frozen one.
SipStack::~SipStack()
{
    if (m_service)
        ZTSIP_ServiceDelete(m_service);
    realClock();
}

void SipStack::callback(void* context, ztsip_msg* message, void* third)
{
    auto* self = static_cast<SipStack*>(context);
    // The fatal marker is no real message: it is recorded as type 0xFFFF and must be neither read
    // nor deleted.
    if (message == c_ztsipFatalMarker || !message) {
        self->events.push_back({ 0xFFFF, 0, 0, nullptr, now() });
        return;
    }
    auto* dialog = static_cast<ztsip_dialog*>(third);
    // Recorded before the handlers run, so onMessage already finds this message in count(). The
    // fields are copied because the message is deleted at the end.
    self->events.push_back({ message->type, message->status_code, message->cseq_method, dialog, now() });
    if (self->grantWatchers && message->type == ZTSIP_METHOD_SUBSCRIBE && ztsip_presence_awaits_answer(dialog))
        self->respond(dialog, 200);
    if (self->onMessage)
        self->onMessage(message, dialog);
    // The message ends here, so an onMessage handler must neither delete it nor keep the pointer.
    ZTSIP_MsgDelete(message);
}

// Status 0 stands for any status: count(type) takes all events of the type, count(type, 486) those
// with a 486.
int SipStack::count(uint32_t type, uint16_t status) const
{
    int n = 0;
    for (const SipEvent& e : events)
        if (e.type == type && (!status || e.status == status))
            ++n;
    return n;
}

// The duration is real time even when the clock is driven, so pump(15) moves packets without
// making timers due.
void SipStack::pump(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        ZTSIP_StackPoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SipStack::pumpUntil(const std::function<bool()>& done, int ms)
{
    return eventually(
        [&] {
            ZTSIP_StackPoll();
            return done();
        },
        std::chrono::milliseconds(ms), std::chrono::milliseconds(1));
}

void SipStack::drive(uint32_t startMs)
{
    s_driven = true;
    s_clock = startMs;
    ztsip_tmr_set_clock(drivenClock);
}

// Moves the clock but runs no timer; that happens in the next poll pass.
void SipStack::advance(uint32_t ms)
{
    s_clock += ms;
}

void SipStack::realClock()
{
    s_driven = false;
    ztsip_tmr_set_clock(nullptr);
}

uint32_t SipStack::now()
{
    return ztsip_tmr_clock();
}

int SipStack::sendRequest(
    uint32_t method, const std::string& uri, ztsip_dialog** dialog, const std::function<void(ztsip_msg*)>& fill)
{
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    m->type = method;
    m->app_context = this;
    ztsip_msg_set(m, 10, 1, 0, uri.c_str());
    ztsip_msg_set(m, 16, 1, 0, uri.c_str());
    if (fill)
        fill(m);
    // Goes in as the marker for a new dialog and comes back as the dialog used. The caller's
    // pointer is written whatever the result, so check the return value first.
    ztsip_dialog* d = c_ztsipNewDialog;
    int r = ZTSIP_MsgSend(m_service, m, &d);
    if (dialog)
        *dialog = d;
    return r;
}

int SipStack::respond(ztsip_dialog* dialog, uint16_t status)
{
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    m->type = ZTSIP_METHOD_RESPONSE;
    m->status_code = status;
    ztsip_dialog* d = dialog;
    return ZTSIP_MsgSend(m_service, m, &d);
}

// When the directory or the process cannot be made, m_pid stays or becomes -1 and running() is
// false, which a test should assert.
SippRun::SippRun(const std::string& scenario, std::vector<std::string> args)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/sipp-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
    // own terminator.
    std::vector<char> dir(base.begin(), base.end());
    dir.push_back(0);
    if (!::mkdtemp(dir.data()))
        return;
    m_dir = dir.data();
    {
        // The enclosing block closes the file, so the scenario is complete on disk before SIPp
        // starts.
        std::ofstream out(m_dir + "/scenario.xml");
        out << scenario;
    }
    m_port = freeSipPort();
    std::vector<std::string> all = { "sipp", "-sf", m_dir + "/scenario.xml", "-i", "127.0.0.1", "-p",
        std::to_string(m_port), "-nostdin", "-trace_msg", "-message_file", m_dir + "/messages.log", "-trace_err",
        "-error_file", m_dir + "/errors.log", "-timeout_error" };
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of all, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string out = m_dir + "/output.txt";
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open of descriptor 1, so that errors land in the same output file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
    if (posix_spawnp(&m_pid, "sipp", &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Without a remote address SIPp serves: it must listen before anyone sends.
    const bool serves = args.empty() || args.front().empty() || args.front()[0] == '-';
    if (m_pid > 0 && serves)
        waitListening(std::find(args.begin(), args.end(), "t1") != args.end()
            || std::find(args.begin(), args.end(), "tn") != args.end());
}

// A request sent before SIPp has bound its port is lost (UDP) or refused
// (TCP): wait until the socket is there, asking the kernel through ss.
void SippRun::waitListening(bool tcp)
{
    // Lists sockets bound to the port without a header line, so an empty answer means not yet. For
    // port 40000 over UDP the command begins with ss -Hlnu and filters on :40000.
    const std::string cmd
        = std::string("ss -Hln") + (tcp ? "t" : "u") + " 'sport = :" + std::to_string(m_port) + "' 2>/dev/null";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Also ends when SIPp has exited, for instance over a bad scenario, instead of using up the 20
    // s.
    while (std::chrono::steady_clock::now() < end && poll() == -1) {
        std::string listed;
        if (FILE* ss = ::popen(cmd.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, ss))
                listed += line;
            ::pclose(ss);
        }
        if (listed.find(":" + std::to_string(m_port)) != std::string::npos)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SippRun::~SippRun()
{
    // SIPp has to be gone before its directory is removed, or it could still write there.
    stop();
    if (!m_dir.empty()) {
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (std::system(cmd.c_str()) != 0) { }
    }
}

// A child can be reaped just once, so the first result is stored and returned from then on. A
// process that never started also gives -1.
int SippRun::poll()
{
    if (m_pid <= 0)
        return -1;
    if (m_reaped)
        return m_status;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_reaped = true;
        // A death by signal is reported the way a shell does: SIGKILL, 9, gives 137.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }
    return -1;
}

int SippRun::wait(SipStack& stack, int ms)
{
    // The stack is polled while waiting, since SIPp can finish only if its peer keeps answering.
    stack.pumpUntil([this] { return poll() >= 0; }, ms);
    return poll();
}

void SippRun::stop()
{
    // Skips a process that was already reaped, as its number may belong to another one by now. The
    // blocking waitpid after the kill leaves no zombie behind.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        m_status = 128 + SIGKILL;
    }
}

std::string SippRun::messages() const
{
    return readFile(m_dir + "/messages.log");
}

std::string SippRun::output() const
{
    return readFile(m_dir + "/output.txt") + readFile(m_dir + "/errors.log");
}

// Walks the trace from one "message received" heading to the next, so messages that SIPp sent are
// not counted.
int SippRun::received(const std::string& startLine) const
{
    std::string log = messages();
    int n = 0;
    const std::string marker = "message received";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        size_t line = log.find('\n', at);
        // Steps over the blank lines between the heading and the message, so that line + 1 is the
        // first character of the start line.
        while (line != std::string::npos && line + 1 < log.size() && log[line + 1] == '\n')
            ++line;
        if (line != std::string::npos && log.compare(line + 1, startLine.size(), startLine) == 0)
            ++n;
    }
    return n;
}
