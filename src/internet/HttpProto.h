// The HTTP client of the fetch requests: one GET per exchange, HTTP/1.0
// (HTTP/1.1 with "Connection: close" for the one retry after a 502), Basic
// authorization when a user is set, 1xx replies skipped, the Location of a
// 3xx reply handed to the request, the body read by its Content-Length or to
// the end of the connection.
//
// What a server sends is bounded: a line of at most c_maxLine bytes, at most
// c_maxHeaders header lines, a body of at most c_maxBody bytes; beyond that
// the exchange fails with a log line instead of growing without limit.
//
// A multipart reply is a motion-JPEG stream (server push): parseResponse
// then stays in a loop that reads part after part, cuts each picture at its
// end marker (JfifFrame, at most c_maxBody bytes a part) and reports every
// frame to the request as it comes. When the stream breaks off, the request
// is told to reconnect (TcpRequest::setRetryMotion), unless it is stopping.
// On a platform that decodes motion JPEG in hardware, the stream of a state
// that shows nothing but its own dynamic image goes to the media manager
// after its first frame (as long as a decoder is free): the reply then ends
// and the manager plays the stream into the state's video window.
#pragma once

#include "internet/Proto.h"

#include <memory>
#include <vector>

class JfifFrame;
class MediaManagerInterface;
class State;
class URL;

class TcpRequest;

class HttpProto : public Proto {
public:
    static constexpr int c_maxLine = 8192;
    static constexpr int c_maxHeaders = 100;
    static constexpr int32_t c_maxBody = 16 * 1024 * 1024;
    // A body without Content-Length counts as an image above this.
    static constexpr int32_t c_minBodyToEof = 4;
    // Frame reads of one part before the stream is given up.
    static constexpr int c_maxFrameAttempts = 50;
    // Lines searched for the boundary between two parts.
    static constexpr int c_boundaryLines = 10;

    // Header ids.
    enum HeaderId : int {
        EndOfHeaders = 0,
        Other = 1,
        ContentLength = 2,
        ContentType = 3,
        AcceptRanges = 4,
        Location = 5,
        BoundaryLine = 6
    };

    explicit HttpProto(TcpRequest& owner);
    ~HttpProto() override;

    void reset() override;
    void clearChunk() override;
    const uint8_t* getData() const override { return m_chunk.empty() ? nullptr : m_chunk.data(); }
    int32_t getLength() const override { return static_cast<int32_t>(m_chunk.size()); }
    bool isComplete() const override { return m_complete; }
    uint8_t getImageType() const override { return m_imageType; }
    int32_t getContentLength() const override { return m_contentLength; }
    void setCredentials(const GfString& user, const GfString& password) override;
    void sendRequest(const GfString& host, uint32_t port, const GfString& path, const GfString& file) override;
    bool parseResponse() override;

    // The request text, without the Authorization line when redacted.
    GfString buildRequest(
        const GfString& host, uint32_t port, const GfString& path, const GfString& file, bool redacted) const;
    static int headerId(const GfString& line, const GfString& boundary);
    // The boundary of a multipart Content-Type value, always beginning with
    // two hyphens; empty without a boundary parameter.
    static GfString boundaryOf(const GfString& value);

private:
    // False at the end of the connection, a NUL byte or an overlong line.
    bool readLine(GfString& line);
    // The status code's action; false ends the response.
    bool checkCode(const GfString& line, int& state, bool& result);
    // False when the reply cannot be taken (an oversized body).
    bool processHeader(int id, const GfString& line);
    void getImageData();
    // Up to c_boundaryLines lines, to the one holding the boundary.
    bool findBoundary();
    // One part's picture, reported to the request; the next state.
    int readFrame(bool& result);
    // After a complete frame: true when the stream went to the media
    // manager (or plays there already) and the reply ends.
    bool handOverStream();
    // Under the resource's notify lock, with the state subscribed.
    bool handOverFor(URL& url, State& state);

    TcpRequest& m_owner;
    GfString m_user;
    GfString m_password;
    GfString m_location;
    bool m_redirect = false;
    bool m_multipart = false;
    uint8_t m_imageType = c_jpeg;
    std::vector<uint8_t> m_chunk;
    bool m_complete = false;
    int32_t m_contentLength = 0;
    bool m_haveLength = false;
    int32_t m_largestFrame = 0;
    GfString m_boundary;
    std::unique_ptr<JfifFrame> m_frame;
    bool m_useHttp11 = false;
    MediaManagerInterface* m_media = nullptr;
};
