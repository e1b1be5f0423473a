// A stand-in for the panel's system-call helper process, for tests. It makes
// the request FIFO and the datagram socket under a system root, reads one
// request at a time, takes the descriptors passed over the socket, records
// every request (its bytes in hex) in a file, and answers on the
// acknowledgement FIFO as each step of its script says. It runs nothing.
//
// Wire format, from the protocol and not from the program's encoder: header
// {type u32, total length u32 (header included)}, then the payload; the answer
// is type 0 with {request type u32, error code i32, errno i32}.
//
//   peer_syscallhelper --root DIR --record FILE [--step SPEC]...
//
// SPEC, for the next request (later requests get "result=0"):
//   result=N  error code to answer      errno=N   errno to answer
//   delay=MS  wait before answering     noack     do not answer
//   type=N    message type of answer    len=N     total length of answer
//   acked=N   request type named in the answer (default: the request's)
//   twice     answer twice (both in one write)
// Types 3 and 9 are never answered (the program does not wait for them).
// For type 11 the helper writes "helper: <command>\n" to the descriptor it got.
// Prints "ready" on standard output when it listens; ends on SIGTERM.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

struct Step {
    int32_t result = 0;
    int32_t errnoValue = 0;
    int delayMs = 0;
    bool answer = true;
    uint32_t type = 0;
    uint32_t length = 20;
    bool ackedGiven = false;
    uint32_t acked = 0;
    bool twice = false;
};

Step parseStep(const std::string& spec)
{
    Step s;
    size_t start = 0;
    while (start < spec.size()) {
        size_t end = spec.find(',', start);
        if (end == std::string::npos)
            end = spec.size();
        std::string item = spec.substr(start, end - start);
        size_t eq = item.find('=');
        std::string key = item.substr(0, eq);
        long value = eq == std::string::npos ? 0 : std::strtol(item.c_str() + eq + 1, nullptr, 0);
        if (key == "result")
            s.result = static_cast<int32_t>(value);
        else if (key == "errno")
            s.errnoValue = static_cast<int32_t>(value);
        else if (key == "delay")
            s.delayMs = static_cast<int>(value);
        else if (key == "noack")
            s.answer = false;
        else if (key == "type")
            s.type = static_cast<uint32_t>(value);
        else if (key == "len")
            s.length = static_cast<uint32_t>(value);
        else if (key == "acked")
            s.ackedGiven = true, s.acked = static_cast<uint32_t>(value);
        else if (key == "twice")
            s.twice = true;
        start = end + 1;
    }
    return s;
}

uint32_t getU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

bool readAll(int fd, uint8_t* buffer, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buffer + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

std::atomic<bool> g_stop { false };

void onTerm(int)
{
    g_stop = true;
}

class Helper {
public:
    std::string root;
    std::string recordPath;
    std::deque<Step> steps;

    int run()
    {
        std::string tools = root + "/opt/tools";
        std::string requestPath = tools + "/SystemCallProxy";
        std::string socketPath = tools + "/SystemCallDomainSocket";
        m_ackPath = tools + "/SystemCallAck";
        unlink(requestPath.c_str());
        if (mkfifo(requestPath.c_str(), 0600) != 0) {
            std::perror("syscallhelper: mkfifo");
            return 1;
        }
        m_requests = open(requestPath.c_str(), O_RDWR);
        m_socket = socket(AF_UNIX, SOCK_DGRAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        unlink(socketPath.c_str());
        if (m_requests < 0 || m_socket < 0
            || bind(m_socket, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
            std::perror("syscallhelper: setup");
            return 1;
        }
        std::printf("ready\n");
        std::fflush(stdout);

        while (!g_stop) {
            struct pollfd fds[2] = { { m_requests, POLLIN, 0 }, { m_socket, POLLIN, 0 } };
            if (poll(fds, 2, 200) <= 0)
                continue;
            if (fds[1].revents & POLLIN)
                takeDescriptor();
            if (fds[0].revents & POLLIN)
                serveOne();
        }
        return 0;
    }

private:
    void takeDescriptor()
    {
        char byte;
        struct iovec data = { &byte, 1 };
        char space[CMSG_SPACE(sizeof(int))];
        struct msghdr message = {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = space;
        message.msg_controllen = sizeof space;
        if (recvmsg(m_socket, &message, 0) <= 0)
            return;
        for (struct cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
                m_descriptors.push_back(fd);
            }
        }
    }

    void serveOne()
    {
        uint8_t message[1024];
        if (!readAll(m_requests, message, 8))
            return;
        uint32_t type = getU32(message);
        uint32_t length = getU32(message + 4);
        if (length < 8 || length > sizeof message) {
            record("bad length " + std::to_string(length));
            return;
        }
        if (!readAll(m_requests, message + 8, length - 8))
            return;

        int fd = -1;
        if (type == 11) {
            // The descriptor was sent first; it may still be on its way.
            struct pollfd p = { m_socket, POLLIN, 0 };
            if (m_descriptors.empty() && poll(&p, 1, 1000) > 0)
                takeDescriptor();
            if (!m_descriptors.empty()) {
                fd = m_descriptors.front();
                m_descriptors.pop_front();
            }
        }
        std::string hex;
        char byte[4];
        for (uint32_t i = 0; i < length; ++i) {
            std::snprintf(byte, sizeof byte, "%02x", message[i]);
            hex += byte;
        }
        record("type=" + std::to_string(type) + " length=" + std::to_string(length) + " fd=" + (fd >= 0 ? "yes" : "no")
            + " bytes=" + hex);
        if (fd >= 0) {
            std::string text = "helper: " + std::string(reinterpret_cast<char*>(message) + 16, length - 16) + "\n";
            if (write(fd, text.data(), text.size()) < 0)
                std::perror("syscallhelper: write to passed descriptor");
            close(fd);
        }

        Step step = steps.empty() ? Step() : steps.front();
        if (!steps.empty())
            steps.pop_front();
        if (type == 3 || type == 9 || !step.answer)
            return;
        if (step.delayMs > 0)
            usleep(static_cast<useconds_t>(step.delayMs) * 1000);
        answer(step, type, step.twice ? 2 : 1);
    }

    // Copies of one answer in one write, so that all are in the FIFO as soon
    // as the first can be read.
    void answer(const Step& step, uint32_t requestType, int copies)
    {
        uint8_t ack[64] = {};
        uint32_t length = step.length < 8 ? 8 : (step.length > sizeof ack ? sizeof ack : step.length);
        putU32(ack, step.type);
        putU32(ack + 4, step.length);
        putU32(ack + 8, step.ackedGiven ? step.acked : requestType);
        putU32(ack + 12, static_cast<uint32_t>(step.result));
        putU32(ack + 16, static_cast<uint32_t>(step.errnoValue));
        std::vector<uint8_t> bytes;
        for (int i = 0; i < copies; ++i)
            bytes.insert(bytes.end(), ack, ack + length);
        int fd = open(m_ackPath.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            record("answer lost: " + std::string(std::strerror(errno)));
            return;
        }
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            record("answer cut");
        close(fd);
    }

    void record(const std::string& line)
    {
        FILE* f = std::fopen(recordPath.c_str(), "a");
        if (!f)
            return;
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }

    std::string m_ackPath;
    int m_requests = -1;
    int m_socket = -1;
    std::deque<int> m_descriptors;
};

} // namespace

int main(int argc, char** argv)
{
    Helper helper;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--root")
            helper.root = argv[i + 1];
        else if (option == "--record")
            helper.recordPath = argv[i + 1];
        else if (option == "--step")
            helper.steps.push_back(parseStep(argv[i + 1]));
    }
    if (helper.root.empty() || helper.recordPath.empty()) {
        std::fprintf(stderr, "usage: %s --root DIR --record FILE [--step SPEC]...\n", argv[0]);
        return 2;
    }
    struct sigaction action = {};
    action.sa_handler = onTerm;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return helper.run();
}
