// The SIP runtime against SIPp on loopback: transactions per second that the
// stack answers by itself (a BYE for an unknown call, answered 481), beside
// SIPp answering the same load; and the memory the stack holds under a
// flood of unknown Call-IDs.
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_service.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

uint16_t freePort()
{
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

void dropAll(void*, ztsip_msg* m, void*)
{
    if (m && m != c_ztsipFatalMarker)
        ZTSIP_MsgDelete(m);
}

// One UDP line on 127.0.0.1 whose application drops what it gets.
class Line {
public:
    Line()
    {
        ztsip_module_init();
        m_port = freePort();
        m_portText = std::to_string(m_port);
        m_config.t1_ms = 500;
        m_config.t2_ms = 4000;
        m_config.t4_ms = 5000;
        m_config.local_ip = "127.0.0.1";
        m_config.local_ip_len = 9;
        m_config.local_port = m_portText.c_str();
        m_config.len.local_port = (uint16_t)m_portText.size();
        m_config.max_forwards = 70;
        m_xport.protocol = 1;
        m_xport.socket_use = 3;
        m_xport.local_port = m_port;
        m_xport.local_host = "127.0.0.1";
        m_xport.local_host_len = 9;
        ZTSIP_ServiceCreate(nullptr, &m_service, 2, &m_config, &m_xport, dropAll, nullptr, nullptr, 0);
    }
    ~Line() { ZTSIP_ServiceDelete(m_service); }
    uint16_t port() const { return m_port; }
    ztsip_serv* service() const { return m_service; }

private:
    ztsip_serv_config m_config {};
    ztsip_xport m_xport {};
    ztsip_serv* m_service = nullptr;
    uint16_t m_port = 0;
    std::string m_portText;
};

const char* c_byeScenario = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="bye">
<send><![CDATA[
BYE sip:panel@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@[local_ip]:[local_port]>;tag=[pid]T[call_number]
To: <sip:panel@[remote_ip]:[remote_port]>;tag=gone
Call-ID: [call_id]
CSeq: 1 BYE
Max-Forwards: 70
Content-Length: 0

]]></send>
<recv response="481" />
</scenario>
)";

const char* c_answerScenario = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="answer">
<recv request="BYE" />
<send><![CDATA[
SIP/2.0 481 Call does not exist
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
</scenario>
)";

// SIPp run in a directory of its own; the exit code, or -1 at the deadline.
class Sipp {
public:
    Sipp(const char* scenario, std::vector<std::string> args)
    {
        char dir[] = "/tmp/zev-sipp-bench-XXXXXX";
        if (!::mkdtemp(dir))
            return;
        m_dir = dir;
        std::ofstream(m_dir + "/s.xml") << scenario;
        std::vector<std::string> all = { "sipp", "-sf", m_dir + "/s.xml", "-i", "127.0.0.1", "-nostdin" };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
        if (posix_spawnp(&m_pid, "sipp", &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Sipp()
    {
        if (m_pid > 0 && !m_done) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty() && std::system(("rm -rf '" + m_dir + "'").c_str()) != 0) { }
    }
    int wait(int ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }

private:
    std::string m_dir;
    pid_t m_pid = -1;
    bool m_done = false;
};

constexpr int c_calls = 2000;

std::vector<std::string> loadArgs(uint16_t target)
{
    return { "127.0.0.1:" + std::to_string(target), "-m", std::to_string(c_calls), "-r", "20000", "-rp", "1000", "-l",
        "100", "-t", "u1", "-timeout", "60s" };
}

void BM_TransactionsPerSecond_Stack(benchmark::State& state)
{
    Line line;
    std::atomic<bool> stop { false };
    std::thread poller([&] {
        while (!stop.load())
            ZTSIP_StackPoll();
    });
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Sipp uac(c_byeScenario, loadArgs(line.port()));
        if (uac.wait(60000) != 0)
            state.SkipWithError("SIPp did not get every answer");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    stop = true;
    poller.join();
    state.SetItemsProcessed(state.iterations() * c_calls);
}
BENCHMARK(BM_TransactionsPerSecond_Stack)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TransactionsPerSecond_Sipp(benchmark::State& state)
{
    uint16_t port = freePort();
    Sipp uas(c_answerScenario, { "-p", std::to_string(port), "-t", "u1", "-timeout", "300s" });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Sipp uac(c_byeScenario, loadArgs(port));
        if (uac.wait(60000) != 0)
            state.SkipWithError("SIPp did not get every answer");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * c_calls);
}
BENCHMARK(BM_TransactionsPerSecond_Sipp)->UseManualTime()->Unit(benchmark::kMillisecond);

// Requests with unknown Call-IDs, one at a time: what the stack still holds
// afterwards (dialogs and heap) for the automatic 481s and for requests that
// go up and keep their dialogs.
void flood(benchmark::State& state, const char* method, const char* toTag)
{
    Line line;
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me {};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me);
    socklen_t len = sizeof me;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(line.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_t before = mallinfo2().uordblks;
    size_t peak = 0;
    int n = 0;
    for (auto _ : state) {
        std::string text = std::string(method) + " sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:"
            + std::to_string(ntohs(me.sin_port)) + ";branch=z9hG4bKfl" + std::to_string(n)
            + "\r\nFrom: <sip:f@127.0.0.1>;tag=f\r\nTo: <sip:panel@127.0.0.1>" + toTag + "\r\nCall-ID: flood-"
            + std::to_string(n) + "\r\nCSeq: 1 " + method + "\r\nContent-Length: 0\r\n\r\n";
        ++n;
        ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ZTSIP_StackPoll();
        char buf[2048];
        while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) { }
        peak = std::max(peak, mallinfo2().uordblks);
    }
    state.counters["dialogs"] = line.service()->dialog_count;
    state.counters["peak_heap_kib"] = (double)(peak > before ? peak - before : 0) / 1024.0;
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
}

void BM_UnknownCallIdFlood_Bye481(benchmark::State& state)
{
    flood(state, "BYE", ";tag=gone");
}
BENCHMARK(BM_UnknownCallIdFlood_Bye481);

void BM_UnknownCallIdFlood_MessageUp(benchmark::State& state)
{
    flood(state, "MESSAGE", "");
}
BENCHMARK(BM_UnknownCallIdFlood_MessageUp);

} // namespace

BENCHMARK_MAIN();
