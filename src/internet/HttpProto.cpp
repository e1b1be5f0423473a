#include "internet/HttpProto.h"

#include "base/Logger.h"
#include "core/MediaManagerInterface.h"
#include "graphics/GfImageCacheManager.h"
#include "internet/JfifFrame.h"
#include "internet/TcpRequest.h"
#include "internet/URL.h"
#include "kv/kvBase64.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/State.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

struct HeaderName {
    int id;
    const char* name;
};

constexpr HeaderName c_httpHeaderIds[] = {
    { HttpProto::ContentLength, "content-length" },
    { HttpProto::ContentType, "content-type" },
    { HttpProto::AcceptRanges, "accept-ranges" },
    { HttpProto::Location, "location" },
    { 0, "" },
};

constexpr const char* c_userAgent = "Mozilla/4.0 (compatible; QEL P7)";

// The text after the first blank, or empty.
GfString valueOf(const GfString& line)
{
    const std::size_t blank = line.find(' ');
    return blank == GfString::npos ? GfString() : line.substr(blank + 1);
}

// The frame walker reads from the request's socket.
class RequestSource : public JfifFrame::Source {
public:
    explicit RequestSource(TcpRequest& request)
        : m_request(request)
    {
    }
    int read(uint8_t* buffer, int n) override { return m_request.read(buffer, n); }
    int readBytesToBuffer(uint8_t* buffer, int n) override { return m_request.readBytesToBuffer(buffer, n); }
    bool failed() const override { return m_request.getStatus() != TcpRequest::Ok; }

private:
    TcpRequest& m_request;
};

void cannotAccelerate(MediaManagerInterface* media, bool stopping)
{
    Logger::Instance()->Print("HttpProto::parseResponse Cannot accelerate video; pMedMgr=[%p], stopping=[%d]\n",
        static_cast<void*>(media), stopping ? 1 : 0);
}

} // namespace

HttpProto::HttpProto(TcpRequest& owner)
    : m_owner(owner)
{
}

HttpProto::~HttpProto()
{
    reset();
}

void HttpProto::reset()
{
    clearChunk();
    std::vector<uint8_t>().swap(m_chunk);
    m_largestFrame = 0;
}

void HttpProto::clearChunk()
{
    m_contentLength = 0;
    m_haveLength = false;
    m_chunk.clear();
    m_complete = false;
}

void HttpProto::setCredentials(const GfString& user, const GfString& password)
{
    m_user = user;
    m_password = password;
}

GfString HttpProto::buildRequest(
    const GfString& host, uint32_t port, const GfString& path, const GfString& file, bool redacted) const
{
    GfString text = "GET ";
    if (!path.empty())
        text += "/" + path;
    text += "/" + file;
    text += m_useHttp11 ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n";
    text += "Accept: image/png, image/jpeg\r\n";
    text += "Host: " + host + ":" + std::to_string(port).c_str() + "\r\n";
    text += GfString("User-Agent: ") + c_userAgent + "\r\n";
    if (m_useHttp11)
        text += "Connection: close\r\n";
    if (!m_user.empty() && !redacted) {
        const GfString credentials = m_user + ":" + m_password;
        std::vector<char> encoded((credentials.size() + 2) / 3 * 4 + 1);
        kvBase64Encode(encoded.data(), credentials.c_str());
        text += GfString("Authorization: Basic ") + encoded.data() + "\r\n";
    }
    text += "\r\n";
    return text;
}

void HttpProto::sendRequest(const GfString& host, uint32_t port, const GfString& path, const GfString& file)
{
    const GfString request = buildRequest(host, port, path, file, false);
    m_owner.sendBytes(reinterpret_cast<const uint8_t*>(request.data()), static_cast<int>(request.size()));
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "HttpProto::sendRequest [%s] full[%s]", host.c_str(),
        buildRequest(host, port, path, file, true).c_str());
}

bool HttpProto::readLine(GfString& line)
{
    line.clear();
    for (;;) {
        uint8_t c = 0;
        if (m_owner.read(&c, 1) != 1)
            return false;
        if (c == '\r')
            continue;
        if (c == '\n')
            return true;
        if (c == 0)
            return false;
        if (static_cast<int>(line.size()) >= c_maxLine) {
            Logger::Instance()->Log(
                LogCat::Graphic, LogLevel::Warn, "HttpProto::readLine line longer than %d bytes: refused", c_maxLine);
            return false;
        }
        line += static_cast<char>(c);
    }
}

int HttpProto::headerId(const GfString& line, const GfString& boundary)
{
    if (line.empty())
        return EndOfHeaders;
    const std::size_t colon = line.find(':');
    GfString name = colon == GfString::npos ? GfString() : line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.empty() && !boundary.empty() && line.find(boundary) != GfString::npos)
        return BoundaryLine;
    for (const HeaderName& header : c_httpHeaderIds)
        if (header.id != 0 && name == header.name)
            return header.id;
    return Other;
}

bool HttpProto::checkCode(const GfString& line, int& state, bool& result)
{
    Logger* log = Logger::Instance();
    int code = 0;
    const std::size_t blank = line.find(' ');
    if (blank != GfString::npos)
        for (std::size_t i = blank + 1;
             i < blank + 4 && i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
            code = code * 10 + (line[i] - '0');
    if (code >= 100 && code <= 199)
        return true;
    if (code >= 200 && code <= 299) {
        state = 1;
        return true;
    }
    if (code >= 300 && code <= 399) {
        m_redirect = true;
        state = 1;
        return true;
    }
    if (code == 502) {
        log->Log(
            LogCat::Graphic, LogLevel::Diag, "Got 502 - Bad Gateway. Will try again 1 time using HTTP/1.1 headers");
        m_useHttp11 = true;
        m_owner.retryHttp11();
    } else {
        log->Log(LogCat::Graphic, LogLevel::Diag, "HttpProto::checkCode Error [%s]", line.c_str());
    }
    result = false;
    state = 3;
    return false;
}

bool HttpProto::processHeader(int id, const GfString& line)
{
    const GfString value = valueOf(line);
    switch (id) {
    case ContentLength: {
        const long length = std::strtol(value.c_str(), nullptr, 10);
        m_contentLength = static_cast<int32_t>(std::clamp<long>(length, -1, 0x7FFFFFFF));
        if (length > c_maxBody) {
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn,
                "HttpProto::processHeader Content-Length %ld above the limit of %d bytes: refused", length, c_maxBody);
            return false;
        }
        // A length of 0 or below reads to the end, as without the header.
        m_haveLength = length > 0;
        break;
    }
    case ContentType:
        if (value.find("image/jpeg") != GfString::npos)
            m_imageType = c_jpeg;
        else if (value.find("image/png") != GfString::npos)
            m_imageType = c_png;
        else if (value.find("multipart") != GfString::npos) {
            m_multipart = true;
            m_boundary = boundaryOf(value);
        }
        break;
    case Location:
        m_location = value;
        break;
    default:
        break;
    }
    return true;
}

GfString HttpProto::boundaryOf(const GfString& value)
{
    std::size_t at = value.find("boundary");
    if (at == GfString::npos)
        return GfString();
    GfString text = value.substr(at + 8);
    at = text.find('=');
    if (at == GfString::npos)
        return GfString();
    text = text.substr(at + 1);
    text.erase(0, text.find_first_not_of(' ') == GfString::npos ? text.size() : text.find_first_not_of(' '));
    text.erase(0, text.find_first_not_of('"') == GfString::npos ? text.size() : text.find_first_not_of('"'));
    const std::size_t last = text.find_last_not_of('"');
    text.resize(last == GfString::npos ? 0 : last + 1);
    // A parameter list may go on behind it.
    text.resize(std::min(text.find_first_of("; \t\""), text.size()));
    if (text.empty())
        return GfString();
    if (text[0] != '-')
        text.insert(0, "-");
    if (text.size() < 2 || text[1] != '-')
        text.insert(0, "-");
    return text;
}

bool HttpProto::findBoundary()
{
    GfString line;
    int lines = 0;
    while (lines < c_boundaryLines) {
        ++lines;
        if (!readLine(line))
            break;
        if (line.find(m_boundary) != GfString::npos) {
            m_contentLength = 0;
            return true;
        }
    }
    Logger::Instance()->Print(
        "HttpProto::findBoundary ERROR: Could not find boundary [%s]!!! retries = %d\n", m_boundary.c_str(), lines);
    return false;
}

int HttpProto::readFrame(bool& result)
{
    Logger* log = Logger::Instance();
    RequestSource source(m_owner);
    m_frame = std::make_unique<JfifFrame>();
    m_complete = false;
    int attempts = 0;
    while (!m_frame->isComplete()) {
        if (++attempts > c_maxFrameAttempts || m_owner.getStatus() != TcpRequest::Ok)
            break;
        const int32_t length = m_frame->decode(source, m_chunk, m_contentLength, c_maxBody);
        if (length < m_contentLength)
            m_contentLength = length;
    }
    if (attempts > 2)
        log->Log(LogCat::Graphic, LogLevel::Warn,
            "HttpProto::parseResponse TOOK <<<< %d >>>> RETRIES TO REGAIN SYNC!!!!!!", attempts);
    result = false;
    if (!m_frame->isComplete()) {
        log->Log(LogCat::Graphic, LogLevel::Error,
            "HttpProto::parseResponse Could not find end of image; closing connection (retries=%d)", attempts);
        if (!m_owner.isStopped())
            m_owner.setRetryMotion();
        return 3;
    }
    const int32_t kept = m_contentLength;
    m_complete = true;
    m_owner.frameReady(true, true);
    m_largestFrame = std::max(m_largestFrame, static_cast<int32_t>(m_chunk.size()));
    // Later frames of a stream without lengths then need no growth.
    if (kept == 0)
        m_chunk.reserve(static_cast<std::size_t>(m_largestFrame));
    m_complete = false;
    if (m_boundary.empty() || !findBoundary()) {
        log->Print("HttpProto::parseResponse Could not find MIME Multipart boundary [%s]...\n", m_boundary.c_str());
        m_contentLength = 0;
    }
    m_haveLength = false;
    return handOverStream() ? 3 : 1;
}

bool HttpProto::handOverStream()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const State* shown = m_owner.getState();
    if (!phal || !phal->canAccelerateMotionJpeg() || !shown)
        return false;
    std::shared_ptr<URL> url = m_owner.getUrl();
    if (!url) {
        cannotAccelerate(m_media, m_owner.isStopped());
        return false;
    }
    bool ended = false;
    // A state that left the resource (or is being deleted) is not touched.
    url->withSubscribedState(shown, [&](State* state) {
        ended = handOverFor(*url, *state);
        if (!ended)
            return;
        // The frame this request decoded would cover the video window: the
        // fill, now the window's key colour, shows the manager's pictures.
        GfImageCacheManager* cache = GfImageCacheManager::getInstance();
        cache->removeImage(cache->getMemoryImageKey(m_owner.getName()));
        state->refreshImage(false);
    });
    return ended;
}

bool HttpProto::handOverFor(URL& url, State& state)
{
    Logger* log = Logger::Instance();
    if (!state.isDynamicImageOnly())
        return false;
    MediaManagerInterface* media = m_media;
    if (!media || m_owner.isStopped()) {
        cannotAccelerate(media, m_owner.isStopped());
        return false;
    }
    const GfString full = url.getFullUrl(&state);
    if (full.empty()) {
        log->Log(LogCat::Graphic, LogLevel::Warn, "HttpProto::parseResponse Found empty URL");
        return false;
    }
    // The manager starts the stream in the state the button shows now.
    State* current = state.getOwner() ? state.getOwner()->getCurrentState() : &state;
    if (media->subscribed(full, &state)) {
        log->Log(LogCat::Graphic, LogLevel::Diag,
            "HttpProto::parseResponse State [%p] already subscribed to resource [%s]!!!!!", static_cast<void*>(&state),
            full.c_str());
        if (!media->isPlaying(full, &state)) {
            log->Log(LogCat::Graphic, LogLevel::Warn,
                "HttpProto::parseResponse Subscribed but not playing; Calling pMedMgr->start fullPath=[%s]......",
                full.c_str());
            media->start(full, current);
        }
        return true;
    }
    const int active = media->getNumActiveDecoders();
    if (active < media->getMaxDecoders()) {
        log->Log(LogCat::Graphic, LogLevel::Diag, "HttpProto::parseResponse Attempting to accelerate URL [%s]",
            full.c_str());
        url.setVideoState(&state);
        const URL::Location location = url.location();
        media->subscribe(full, &state, location.user.c_str(), location.password.c_str());
        if (!media->isPlaying(full, &state)) {
            log->Print("%s Calling pMedMgr->start fullPath=[%s]............\n",
                "virtual const bool HttpProto::parseResponse()", full.c_str());
            media->start(full, current);
        }
        return true;
    }
    if (state.getGraphicFill() != 0) {
        state.setGraphicFill(0);
        state.clearSnapshot();
        log->Print("HttpProto::parseResponse No Resources Available to Accelerate... pMedMgr=[%p], "
                   "numActiveDecoders=[%d]\n",
            static_cast<void*>(media), active);
    }
    return false;
}

bool HttpProto::parseResponse()
{
    Logger* log = Logger::Instance();
    // The media manager of the resource fetched, which its maker handed it.
    const std::shared_ptr<URL> fetched = m_owner.getUrl();
    m_media = fetched ? fetched->mediaManager() : nullptr;
    reset();
    m_frame.reset();
    m_location.clear();
    m_boundary.clear();
    m_redirect = false;
    m_multipart = false;
    m_imageType = c_jpeg;
    m_useHttp11 = false;
    bool result = true;
    // The reply's own header block has ended and parts follow.
    bool inStream = false;
    int state = 0;
    int lines = 0;
    GfString line;
    while (state != 3) {
        if (state == 0) {
            if (!readLine(line)) {
                result = false;
                state = 3;
            } else {
                checkCode(line, state, result);
            }
        } else if (state == 1) {
            if (!readLine(line)) {
                // The connection ended inside the headers: no image, or
                // for a stream the end of it, to be reopened.
                if (inStream) {
                    result = false;
                    if (!m_owner.isStopped())
                        m_owner.setRetryMotion();
                }
                state = 3;
            } else if (++lines > c_maxHeaders) {
                log->Log(LogCat::Graphic, LogLevel::Warn, "HttpProto::parseResponse more than %d header lines: refused",
                    c_maxHeaders);
                result = result && !inStream;
                state = 3;
            } else {
                const int id = headerId(line, inStream ? m_boundary : GfString());
                if (!processHeader(id, line)) {
                    result = result && !inStream;
                    state = 3;
                } else if (id == EndOfHeaders) {
                    lines = 0;
                    state = 2;
                    if (!inStream)
                        m_owner.replyHeaderEnded();
                    if (m_multipart && !inStream && !m_redirect) {
                        inStream = true;
                        if (!m_boundary.empty() && findBoundary())
                            state = 1;
                    }
                }
            }
        } else {
            if (m_redirect) {
                m_owner.redirect(m_location);
                state = 3;
            } else if (m_multipart) {
                state = readFrame(result);
            } else {
                getImageData();
                state = 3;
            }
        }
    }
    return result;
}

void HttpProto::getImageData()
{
    Logger* log = Logger::Instance();
    bool good = false;
    if (!m_haveLength) {
        uint8_t buffer[4096];
        for (;;) {
            const int n = m_owner.read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            if (static_cast<int64_t>(m_chunk.size()) + n > c_maxBody) {
                log->Log(LogCat::Graphic, LogLevel::Warn,
                    "HttpProto::getImageData body above the limit of %d bytes: dropped", c_maxBody);
                m_chunk.clear();
                m_complete = false;
                return;
            }
            m_chunk.insert(m_chunk.end(), buffer, buffer + n);
        }
        good = static_cast<int32_t>(m_chunk.size()) > c_minBodyToEof;
    } else {
        m_chunk.resize(static_cast<size_t>(m_contentLength));
        const int n = m_owner.read(m_chunk.data(), m_contentLength);
        m_chunk.resize(static_cast<size_t>(std::max(n, 0)));
        good = n > 0;
    }
    m_complete = good;
    log->Log(LogCat::Graphic, LogLevel::Diag, "HttpProto::getImageData gd=%d len=%d cur=%d", good ? 1 : 0,
        m_contentLength, static_cast<int>(m_chunk.size()));
}
