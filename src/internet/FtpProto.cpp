#include "internet/FtpProto.h"

#include "base/Logger.h"
#include "internet/FtpParse.h"
#include "internet/TcpRequest.h"
#include "kv/kvHost.h"
#include "kv/kvTimeScale.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr long c_pollSliceMs = 100;

// What may go into one command line: no control bytes, so that a name
// cannot end the line and add a command of its own.
bool isSafeArgument(const GfString& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

// poll for one event in short slices, so that a stop ends the wait; 1 ready,
// 0 time-out or stopped, -1 error.
int waitFor(int fd, short events, long ms, const TcpRequest& owner)
{
    for (long left = ms; left > 0 && !owner.isStopped(); left -= c_pollSliceMs) {
        pollfd p { fd, events, 0 };
        const int r = ::poll(&p, 1, static_cast<int>(std::min(left, c_pollSliceMs)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r != 0)
            return r < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace

FtpProto::FtpProto(TcpRequest& owner)
    : m_owner(owner)
{
}

FtpProto::~FtpProto()
{
    reset();
}

void FtpProto::reset()
{
    std::vector<uint8_t>().swap(m_chunk);
    m_complete = false;
}

void FtpProto::setCredentials(const GfString& user, const GfString& password)
{
    m_user = user.empty() ? GfString("anonymous") : user;
    m_password = password.empty() ? GfString(c_anonymousPassword) : password;
}

void FtpProto::sendRequest(const GfString& host, uint32_t port, const GfString& path, const GfString& file)
{
    (void)port;
    m_host = host;
    m_path = path;
    m_file = file;
}

bool FtpProto::readLine(GfString& line)
{
    line.clear();
    for (;;) {
        uint8_t c = 0;
        if (m_owner.read(&c, 1) != 1 || c == 0)
            return false;
        if (c == '\r')
            continue;
        if (c == '\n')
            return true;
        if (static_cast<int>(line.size()) >= 4096)
            return false;
        line += static_cast<char>(c);
    }
}

int FtpProto::codeOf(const GfString& line)
{
    if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return 0;
    return std::atoi(line.substr(0, 3).c_str());
}

int FtpProto::readReply(GfString& last)
{
    if (!readLine(last))
        return -1;
    const int code = codeOf(last);
    if (last.size() < 4 || last[3] != '-')
        return code;
    // A multi-line reply ends at the line with its code and a blank.
    for (int lines = 0; lines < c_maxReplyLines; ++lines) {
        if (!readLine(last))
            return -1;
        if (codeOf(last) == code && last.size() >= 4 && last[3] == ' ')
            return code;
    }
    return -1;
}

bool FtpProto::sendCommand(const char* verb, const GfString& argument)
{
    if (!isSafeArgument(argument)) {
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
            "FtpProto [%s] %s refused: its argument holds control characters", m_host.c_str(), verb);
        return false;
    }
    // A verb without an argument goes alone: servers that parse strictly
    // refuse "PASV " with its trailing blank as a syntax error.
    GfString text = argument.empty() ? GfString(verb) + "\r\n" : GfString(verb) + " " + argument + "\r\n";
    m_owner.sendBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    return m_owner.getStatus() == TcpRequest::Ok;
}

bool FtpProto::command(const char* verb, const GfString& argument, std::initializer_list<int> good)
{
    GfString reply;
    if (!sendCommand(verb, argument))
        return false;
    const int code = readReply(reply);
    return std::find(good.begin(), good.end(), code) != good.end();
}

bool FtpProto::checkGreeting()
{
    GfString line;
    int last = 0;
    for (int lines = 0; lines < c_maxReplyLines; ++lines) {
        if (!readLine(line))
            return false;
        last = codeOf(line);
        if (last == 220 && line.size() >= 4 && line[3] == ' ')
            return true;
    }
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag,
        "FtpProto::checkGreeting Could not find accept code (%d) after %d lines; aborting... (last code read = %d)",
        220, c_maxReplyLines, last);
    return false;
}

bool FtpProto::sendUsernamePassword()
{
    GfString reply;
    if (!sendCommand("USER", m_user))
        return false;
    int code = readReply(reply);
    if (code == 331 || code == 332) {
        if (!sendCommand("PASS", m_password))
            return false;
        code = readReply(reply);
    }
    if (code == 230)
        return true;
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn,
        "FtpProto::sendUsernamePassword Could not find ready code (%d) after %d lines (last code read = %d)", 230, 1,
        code);
    return false;
}

bool FtpProto::changeDirectory()
{
    return m_path.empty() || command("CWD", m_path, { 250, 200 });
}

bool FtpProto::setType(const char* type)
{
    return command("TYPE", GfString(type), { 200 });
}

bool FtpProto::parsePassive(const GfString& reply, GfString& host, int& port)
{
    host.clear();
    port = 0;
    const std::size_t open = reply.find('(');
    if (open == GfString::npos)
        return false;
    int numbers[6] = {};
    const char* p = reply.c_str() + open + 1;
    for (int i = 0; i < 6; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (value < 0 || value > 255 || *end != (i == 5 ? ')' : ','))
            return false;
        numbers[i] = static_cast<int>(value);
        p = end + 1;
    }
    for (int i = 0; i < 4; ++i)
        host += (i ? "." : "") + GfString(std::to_string(numbers[i]).c_str());
    port = numbers[4] * 256 + numbers[5];
    return port != 0;
}

bool FtpProto::enterPassiveMode()
{
    m_dataHost.clear();
    m_dataPort = 0;
    GfString reply;
    if (!sendCommand("PASV", GfString()) || readReply(reply) != 227)
        return false;
    if (!parsePassive(reply, m_dataHost, m_dataPort)) {
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn, "FtpProto [%s] unreadable passive address [%s]",
            m_host.c_str(), reply.c_str());
        return false;
    }
    // Data goes only to the server itself: a passive address elsewhere
    // would make the panel connect wherever the server says.
    const GfString peer = m_owner.peerAddress();
    if (m_dataHost != peer) {
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn,
            "FtpProto [%s] passive address %s is not the server's %s: refused", m_host.c_str(), m_dataHost.c_str(),
            peer.c_str());
        return false;
    }
    return true;
}

int FtpProto::connectData()
{
    Logger* log = Logger::Instance();
    const uint32_t address = kvInetAddr(m_dataHost.c_str());
    if (address == 0 || address == 0xFFFFFFFFu) {
        log->Log(LogCat::Graphic, LogLevel::Diag, "FtpProto [%s] attempt failed masterAddr Error", m_host.c_str());
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        log->Log(LogCat::Graphic, LogLevel::Error, "FtpProto [%s] Error setting blocking", m_host.c_str());
        return -1;
    }
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(m_dataPort));
    peer.sin_addr.s_addr = address;
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        error = errno;
        if (error == EINPROGRESS && waitFor(fd, POLLOUT, kvScaledMs(c_dataConnectMs), m_owner) == 1) {
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        } else if (error == EINPROGRESS) {
            error = ETIMEDOUT;
        }
    }
    if (error != 0) {
        log->Log(LogCat::Graphic, LogLevel::Diag, "FtpProto [%s] attempt failed (errno=0x%X)", m_host.c_str(),
            static_cast<unsigned>(error));
        ::close(fd);
        return -1;
    }
    return fd;
}

bool FtpProto::addToChunk(const uint8_t* block, int n)
{
    if (static_cast<int64_t>(m_chunk.size()) + n > c_maxData) {
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn,
            "FtpProto [%s] data above the limit of %d bytes: dropped", m_host.c_str(), c_maxData);
        std::vector<uint8_t>().swap(m_chunk);
        return false;
    }
    if (m_chunk.size() + static_cast<size_t>(n) >= m_chunk.capacity())
        m_chunk.reserve(m_chunk.capacity() + c_chunkGrowth);
    m_chunk.insert(m_chunk.end(), block, block + n);
    return true;
}

bool FtpProto::readDataConnection(int fd)
{
    uint8_t block[c_dataBlock];
    for (;;) {
        // A server that goes silent, or a stop, ends the transfer.
        if (waitFor(fd, POLLIN, kvScaledMs(c_dataSilenceMs), m_owner) != 1)
            return true;
        const ssize_t n = ::recv(fd, block, sizeof block, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        if (!addToChunk(block, static_cast<int>(n)))
            return false;
    }
}

bool FtpProto::transfer(const char* verb)
{
    m_chunk.clear();
    if (!sendCommand(verb, m_file))
        return false;
    if (std::strcmp(verb, "RETR") == 0 && m_file.find(".png") != GfString::npos)
        m_imageType = c_png;
    const int fd = connectData();
    if (fd < 0)
        return false;
    bool ok = false;
    bool overflow = false;
    // 150 or 125 opens the transfer, 226 ends it; a few replies at most.
    for (int replies = 0; replies < 4; ++replies) {
        GfString reply;
        const int code = readReply(reply);
        if (code == 150 || code == 125) {
            if (!readDataConnection(fd))
                overflow = true;
            continue;
        }
        if (code == 226) {
            if (!readDataConnection(fd))
                overflow = true;
            ok = !overflow;
        }
        break;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return ok;
}

bool FtpProto::chooseNewest(const std::vector<uint8_t>& listing, GfString& name)
{
    const FtpParse parser;
    GfString best;
    FtpParse::TimeKey bestKey = FtpParse::lowestKey();
    std::size_t at = 0;
    while (at < listing.size()) {
        GfString line;
        bool ended = false;
        for (; at < listing.size(); ++at) {
            const uint8_t c = listing[at];
            if (c == 0)
                return false;
            if (c == '\n') {
                ++at;
                ended = true;
                break;
            }
            if (c != '\r')
                line += static_cast<char>(c);
        }
        // A line cut short by the end of the listing counts as not read.
        if (!ended)
            return false;
        FtpParse::TimeKey key = 0;
        GfString entry;
        if (!parser.parse(line, key, entry))
            return false;
        if (entry.empty())
            continue;
        if (best.empty() || key > bestKey || (key == bestKey && entry < best)) {
            best = entry;
            bestKey = key;
        }
    }
    if (best.empty())
        return false;
    name = best;
    return true;
}

bool FtpProto::parseResponse()
{
    reset();
    m_dataHost.clear();
    m_imageType = c_jpeg;
    m_dataPort = 0;
    if (!checkGreeting() || !sendUsernamePassword() || !changeDirectory())
        return true;
    if (m_file.find('*') != GfString::npos) {
        GfString chosen;
        if (!setType("A") || !enterPassiveMode() || !transfer("LIST") || !chooseNewest(m_chunk, chosen))
            return true;
        m_file = chosen;
    }
    if (setType("I") && enterPassiveMode() && transfer("RETR") && !m_chunk.empty())
        m_complete = true;
    return true;
}
