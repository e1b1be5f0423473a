// The request bytes, exactly, and line for line against curl sending the
// same request; the header classifier.
#include "FetchTestSupport.h"

#include "internet/HttpProto.h"

#include <set>
#include <sstream>

using namespace fetchtest;
using namespace httptest;

namespace {

// Fixes what an HTTP request looks like, first as exact bytes from buildRequest() and at the end
// as received by a scripted server, with curl as the reference. Between them the header classifier
// and the host checks are called directly. The comparison with curl goes through linesOf(), whose
// set ignores the order and repetition of lines but keeps the carriage return at the end of each.
std::set<std::string> linesOf(const std::string& request)
{
    std::set<std::string> lines;
    std::istringstream in(request);
    std::string line;
    while (std::getline(in, line))
        lines.insert(line);
    return lines;
}

TEST_F(FetchTest, RequestBytesWithPortEightyAndAnEmptyPassword)
{
    // Nothing is sent here: the request object only gives HttpProto the owner it needs.
    TcpRequest request(*ImageBroker::getInstance());
    HttpProto proto(request);
    proto.setCredentials("cam", "");
    // An empty password still yields credentials, the encoding of "cam:" with its colon. The Host
    // line names port 80 although it is the default.
    EXPECT_EQ(proto.buildRequest("camera1", 80, "cams", "front.jpg", false),
        "GET /cams/front.jpg HTTP/1.0\r\n"
        "Accept: image/png, image/jpeg\r\n"
        "Host: camera1:80\r\n"
        "User-Agent: Mozilla/4.0 (compatible; QEL P7)\r\n"
        "Authorization: Basic Y2FtOg==\r\n"
        "\r\n");
    // The log's copy leaves the credentials out.
    EXPECT_EQ(proto.buildRequest("camera1", 80, "", "front.jpg", true),
        "GET /front.jpg HTTP/1.0\r\n"
        "Accept: image/png, image/jpeg\r\n"
        "Host: camera1:80\r\n"
        "User-Agent: Mozilla/4.0 (compatible; QEL P7)\r\n"
        "\r\n");
    // Without a user there is no Authorization line, even if a password is set.
    proto.setCredentials("", "secret");
    EXPECT_EQ(proto.buildRequest("h", 8080, "", "x.jpg", false).find("Authorization"), GfString::npos);
}

TEST_F(FetchTest, HeaderIdsByNameInAnyCase)
{
    // The boundary is empty here as well, yet the empty line must count as the end of the headers
    // and not as a boundary.
    EXPECT_EQ(HttpProto::headerId("", ""), HttpProto::EndOfHeaders);
    EXPECT_EQ(HttpProto::headerId("CONTENT-LENGTH: 5", ""), HttpProto::ContentLength);
    EXPECT_EQ(HttpProto::headerId("Content-Type: IMAGE/PNG", ""), HttpProto::ContentType);
    EXPECT_EQ(HttpProto::headerId("location: /x", ""), HttpProto::Location);
    EXPECT_EQ(HttpProto::headerId("Accept-Ranges: bytes", ""), HttpProto::AcceptRanges);
    EXPECT_EQ(HttpProto::headerId("X-Other: 1", ""), HttpProto::Other);
    EXPECT_EQ(HttpProto::headerId("--frame", "--frame"), HttpProto::BoundaryLine);
}

TEST_F(FetchTest, HostTextsAndPorts)
{
    GfString host = "camera1:8081";
    uint32_t port = 80;
    // Changes both arguments: the host loses ":8081" and the port goes from 80 to 8081.
    EXPECT_TRUE(TcpRequest::extractPort(host, port));
    EXPECT_EQ(host, "camera1");
    EXPECT_EQ(port, 8081u);
    host = "camera1:99999";
    // 99999 is above 65535, the highest port.
    EXPECT_FALSE(TcpRequest::extractPort(host, port));
    // The host is written into a header line, so a line break in it would start another header.
    EXPECT_FALSE(TcpRequest::isSafeHost("cam\r\nX-Injected: 1"));
    EXPECT_FALSE(TcpRequest::isSafeHost("cam era"));
    EXPECT_TRUE(TcpRequest::isSafeHost("127.0.0.1"));
}

// The same request from curl and from a resource reach the scripted server;
// every line of ours is one curl writes too.
TEST_F(FetchTest, RequestLinesMatchCurl)
{
    const std::string directory = temp("curl");
    ASSERT_TRUE(makeJpeg(directory + "/img.jpg", 8, 8, 0, 0, 0));
    ScriptedServer server(SCRIPTED_HTTP, directory, directory + "/img.jpg");
    ASSERT_TRUE(server.ready());
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    const std::string curl = "curl -s -o /dev/null --http1.0 -u 'cam:' -H 'Accept: image/png, image/jpeg' "
                             "-A 'Mozilla/4.0 (compatible; QEL P7)' 'http://"
        + host + "/img.jpg'";
    // std::system() returns when curl has ended, so curl's request is surely the first one the
    // server records.
    ASSERT_EQ(std::system(curl.c_str()), 0);
    std::shared_ptr<URL> url = resource("curl", host, "", "img.jpg");
    // Only show() starts the load, so the user can still be set after resource(). No password is
    // given, which matches curl's "cam:".
    url->parseXmlToken(URL::User, "cam");
    show(button("curl", 1));
    ASSERT_TRUE(eventually([&] { return server.requests().size() == 2; }));
    const auto requests = server.requests();
    const std::string& reference = requests[0].second;
    const std::string& ours = requests[1].second;
    EXPECT_EQ(linesOf(ours), linesOf(reference)) << "curl:\n" << reference << "ours:\n" << ours;
    // The set cannot tell where the empty line stood, so its place at the very end is checked
    // separately.
    EXPECT_EQ(ours.substr(ours.size() - 4), "\r\n\r\n");
}

} // namespace
