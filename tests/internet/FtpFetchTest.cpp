// FTP resources against real servers on loopback: pyftpdlib (tests/peers/ftp,
// with users that log in with a password, by USER alone, or give a passive
// address elsewhere) and vsftpd (anonymous, with a configuration of its own),
// whose listing of "*.jpg" picks the newest picture.
#include "FetchTestSupport.h"

#include "internet/FtpProto.h"
#include "support/Eventually.h"

#include <fstream>
#include <utime.h>

using namespace fetchtest;
using namespace httptest;

namespace {

// Fetches pictures over FTP from start to end and judges each fetch by the width of the image in
// the cache and, with the Python peer, by the commands it logged. FtpFetch starts a new peer for
// each test and load() returns only when the fetch is over, so the checks can follow at once.
// Pictures under one served root differ in width, which tells the test which file arrived. Vsftpd
// writes a configuration, runs the real server on a free port and stops waiting once it accepts
// connections; its tests check the width alone.
class Vsftpd {
public:
    // Anonymous, read-only, serving root.
    explicit Vsftpd(const std::string& folder, const std::string& root)
        : m_port(freeLoopbackTcpPort())
    {
        // vsftpd needs an existing empty directory for secure_chroot_dir. This call also creates
        // the folder itself, without which the configuration below could not be written.
        std::filesystem::create_directories(folder + "/empty");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the server reads it. With background=NO the server stays the process that Child
        // started instead of detaching from it, and run_as_launching_user lets it run without
        // root.
        std::ofstream(folder + "/vsftpd.conf") << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                                               << "listen_port=" << m_port << "\n"
                                               << "background=NO\nanonymous_enable=YES\nlocal_enable=NO\n"
                                               << "write_enable=NO\nno_anon_password=YES\nanon_root=" << root << "\n"
                                               << "secure_chroot_dir=" << folder << "/empty\n"
                                               << "run_as_launching_user=YES\nseccomp_sandbox=NO\n"
                                               << "xferlog_enable=NO\nsyslog_enable=NO\n"
                                               << "vsftpd_log_file=" << folder << "/vsftpd.log\n";
        m_child = std::make_unique<Child>(std::vector<std::string> { "vsftpd", folder + "/vsftpd.conf" }, false);
        // The result is dropped because a constructor cannot use ASSERT; the test asks ready()
        // instead.
        eventually(
            [&] { return canConnect("127.0.0.1", m_port); }, c_eventuallyDeadline, std::chrono::milliseconds(10));
    }
    // Connects anew rather than remembering the wait above, so it also notices a server that has
    // ended since.
    bool ready() const { return canConnect("127.0.0.1", m_port); }
    uint16_t port() const { return m_port; }

private:
    uint16_t m_port;
    // A pointer, because the server may start only after the constructor's body has written its
    // configuration.
    std::unique_ptr<Child> m_child;
};

class FtpFetch : public FetchTest {
protected:
    void SetUp() override
    {
        FetchTest::SetUp();
        directory = temp("ftp");
        root = directory + "/root";
        std::filesystem::create_directories(root + "/cams");
        ASSERT_TRUE(makeJpeg(root + "/cam.jpg", 30, 20, 0, 128, 255));
        ASSERT_TRUE(makeJpeg(root + "/cams/front.jpg", 44, 33, 255, 0, 0));
        commands = directory + "/commands.log";
        peer = std::make_unique<Child>(std::vector<std::string> { "/usr/bin/python3", FTP_PEER, root, commands }, true);
        // The peer chooses its port and prints it as its first line. No line, or one that is no
        // number, becomes 0 and fails the check below.
        port = static_cast<uint16_t>(std::atoi(peer->readLine(10000).c_str()));
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        // The fixture's part comes first: it joins the requests while the peer can still answer
        // them. Ending the peer earlier would cut them off.
        FetchTest::TearDown();
        peer.reset();
    }

    // An FTP resource shown on a one-state button; its load has ended when
    // the call returns.
    std::shared_ptr<URL> load(const std::string& name, uint16_t at, const std::string& path, const std::string& file,
        const std::string& user = "", const std::string& password = "")
    {
        std::shared_ptr<URL> url = URL::create(GfString(name.c_str()), urlServices(), programTimers());
        url->parseXmlToken(URL::Protocol, "ftp");
        url->parseXmlToken(URL::Host, ("127.0.0.1:" + std::to_string(at)).c_str());
        url->parseXmlToken(URL::Path, path.c_str());
        url->parseXmlToken(URL::File, file.c_str());
        url->parseXmlToken(URL::User, user.c_str());
        url->parseXmlToken(URL::Password, password.c_str());
        panel.add(url);
        show(button(name, 1));
        // A loading count of 0 means "not begun" as well as "ended". So wait first until the load
        // is seen running or its image is already there; otherwise the second wait could pass
        // before anything started.
        EXPECT_TRUE(eventually([&] { return url->getLoadingCount() > 0 || cachedWidth(name.c_str()) > 0; },
            std::chrono::milliseconds(5000)));
        // This ends for failed loads too and says nothing about success; the tests find that out
        // with cachedWidth().
        EXPECT_TRUE(eventually([&] { return url->getLoadingCount() == 0; }, std::chrono::milliseconds(20000)));
        return url;
    }

    // Reads the peer's log afresh on each call, one command per entry in the order received. A log
    // that does not exist yet gives an empty list.
    std::vector<std::string> sent()
    {
        std::vector<std::string> lines;
        std::ifstream in(commands);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Compares whole lines: "RETR cam.jpg" is not found in "RETR cam.jpg.bak".
    bool sentLine(const std::string& line)
    {
        const std::vector<std::string> lines = sent();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string directory;
    std::string root;
    std::string commands;
    std::unique_ptr<Child> peer;
    uint16_t port = 0;
};

TEST_F(FtpFetch, AnonymousLoginFetchesTheFile)
{
    // An empty path must give no CWD, and an empty user the anonymous login. Comparing the whole
    // list also shows that nothing else was sent.
    load("anon", port, "", "cam.jpg");
    EXPECT_EQ(cachedWidth("anon"), 30);
    const std::vector<std::string> expected
        = { "USER anonymous", "PASS " + std::string(FtpProto::c_anonymousPassword), "TYPE I", "PASV", "RETR cam.jpg" };
    EXPECT_EQ(sent(), expected);
}

TEST_F(FtpFetch, UserLoginChangesDirectory)
{
    // The directory goes into a CWD of its own and RETR gets the bare file name. Width 44 is that
    // of cams/front.jpg; the picture in the root is 30 wide.
    load("user", port, "cams", "front.jpg", "cam", "secret");
    EXPECT_EQ(cachedWidth("user"), 44);
    const std::vector<std::string> expected
        = { "USER cam", "PASS secret", "CWD cams", "TYPE I", "PASV", "RETR front.jpg" };
    EXPECT_EQ(sent(), expected);
}

TEST_F(FtpFetch, LoginByUserAloneSendsNoPassword)
{
    // A password is configured on purpose: its absence from the log shows that the server's reply
    // to USER decides whether PASS follows.
    load("open", port, "", "cam.jpg", "open", "unused");
    EXPECT_EQ(cachedWidth("open"), 30);
    const std::vector<std::string> lines = sent();
    // Without a line, lines[0] would be out of range and the loop below would prove nothing.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "USER open");
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("PASS", 0), 0u) << line;
}

TEST_F(FtpFetch, WrongPasswordGivesNoImage)
{
    load("wrong", port, "", "cam.jpg", "cam", "nope");
    EXPECT_EQ(cachedWidth("wrong"), 0);
    // Width 0 alone could also mean that no transfer worked; the missing RETR shows that the fetch
    // stopped before it.
    EXPECT_FALSE(sentLine("RETR cam.jpg"));
}

// The server names 10.0.0.7:5001 for the data: not the server, so the panel
// connects nowhere and asks for nothing more.
TEST_F(FtpFetch, PassiveAddressOfAnotherHostIsRefused)
{
    load("elsewhere", port, "", "cam.jpg", "elsewhere", "any");
    EXPECT_EQ(cachedWidth("elsewhere"), 0);
    // PASV in the log shows that the login succeeded and that the fetch ended at the reply's
    // address.
    EXPECT_TRUE(sentLine("PASV"));
    EXPECT_FALSE(sentLine("RETR cam.jpg"));
}

TEST_F(FtpFetch, MissingFileGivesNoImage)
{
    load("missing", port, "", "none.jpg");
    EXPECT_EQ(cachedWidth("missing"), 0);
    // Here the request does go out, unlike after a failed login, and it is the server that has no
    // such file.
    EXPECT_TRUE(sentLine("RETR none.jpg"));
}

// A name from the master cannot end the command line and add one of its own.
TEST_F(FtpFetch, FileNameWithLineBreakIsNotSent)
{
    load("inject", port, "", "cam.jpg\r\nDELE cam.jpg");
    EXPECT_EQ(cachedWidth("inject"), 0);
    // Sent as it stands, the name would reach the server as two commands, RETR and DELE. The
    // absence of any RETR shows that the name is refused whole, not cut at the line break.
    for (const std::string& line : sent()) {
        EXPECT_EQ(line.find("DELE"), std::string::npos) << line;
        EXPECT_EQ(line.rfind("RETR", 0), std::string::npos) << line;
    }
}

TEST_F(FtpFetch, VsftpdPatternFetchesTheNewestWithTheFirstNameOnTies)
{
    const std::string served = directory + "/vsroot";
    std::filesystem::create_directories(served);
    ASSERT_TRUE(makeJpeg(served + "/cam2.jpg", 40, 30, 0, 255, 0));
    ASSERT_TRUE(makeJpeg(served + "/cam1.jpg", 30, 20, 0, 0, 255));
    ASSERT_TRUE(makeJpeg(served + "/old.jpg", 50, 40, 255, 255, 0));
    ASSERT_TRUE(makeJpeg(served + "/later.jpg.bak", 60, 50, 255, 255, 255));
    // cam1 and cam2 in the same minute, an hour ago; old the day before; the
    // newest file does not match the pattern.
    const time_t minute = (std::time(nullptr) / 60) * 60 - 3600 + 10;
    // ASSERT_EQ leaves only the lambda, which must therefore return nothing; the test itself goes
    // on.
    const auto stamp = [&](const char* name, time_t when) {
        const utimbuf times { when, when };
        ASSERT_EQ(::utime((served + "/" + name).c_str(), &times), 0);
    };
    // If it is 12:34:56 now, minute is 11:34:10. cam2 gets that and cam1 11:34:15, which a listing
    // shows as the same 11:34, so the name decides and cam1.jpg sorts first. later.jpg.bak, at
    // 11:44:10, would win if the pattern were ignored.
    stamp("cam2.jpg", minute);
    stamp("cam1.jpg", minute + 5);
    stamp("old.jpg", minute - 86400);
    stamp("later.jpg.bak", minute + 600);
    Vsftpd server(directory + "/vsftpd", served);
    ASSERT_TRUE(server.ready());
    load("newest", server.port(), "", "*.jpg");
    // 30 is cam1; 40 would be cam2, 50 the old picture and 60 the one outside the pattern.
    EXPECT_EQ(cachedWidth("newest"), 30);
}

TEST_F(FtpFetch, VsftpdAnonymousFetch)
{
    Vsftpd server(directory + "/vsftpd", root);
    ASSERT_TRUE(server.ready());
    // Uses the peer's picture tree, but this server does not write to the log that sent() reads,
    // so only the width can be checked.
    load("vsanon", server.port(), "cams", "front.jpg");
    EXPECT_EQ(cachedWidth("vsanon"), 44);
}

} // namespace
