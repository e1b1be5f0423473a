// The HTTP client of the fetch requests: one GET per exchange, HTTP/1.0
// (HTTP/1.1 with "Connection: close" for the one retry after a 502), Basic
// authorization when a user is set, 1xx replies skipped, the Location of a
// 3xx reply handed to the request, the body read by its Content-Length or to
// the end of the connection.
//
// What a server sends is bounded: a line of at most c_maxLine bytes, at most
// c_maxHeaders header lines, a body of at most c_maxBody bytes; beyond that
// the exchange fails with a log line instead of growing without limit.
// Multipart (motion-JPEG) replies are refused.
#pragma once

#include "internet/Proto.h"

#include <vector>

class TcpRequest;

class HttpProto : public Proto {
public:
    static constexpr int c_maxLine = 8192;
    static constexpr int c_maxHeaders = 100;
    static constexpr int32_t c_maxBody = 16 * 1024 * 1024;
    // A body without Content-Length counts as an image above this.
    static constexpr int32_t c_minBodyToEof = 4;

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
    bool usesHttp11() const { return m_useHttp11; }

private:
    // False at the end of the connection, a NUL byte or an overlong line.
    bool readLine(GfString& line);
    // The status code's action; false ends the response.
    bool checkCode(const GfString& line, int& state, bool& result);
    // False when the reply cannot be taken (an oversized body).
    bool processHeader(int id, const GfString& line);
    void getImageData();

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
    bool m_useHttp11 = false;
};
