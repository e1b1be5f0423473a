// Digest credentials: the hashes against OpenSSL's MD5 and the RFC 2617
// example, and the Authorization a registrar's challenge gets, read from the
// wire by a scripted registrar.
#include "SipStackFixture.h"
#include "SipUdpPeer.h"

#include "sip/ztsip_digest.h"
#include "sip/ztsip_register.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// MD5 of the bytes by the openssl command.
std::string opensslMd5(const std::string& bytes)
{
    // mkstemp fills in the XXXXXX in place, so the template has to be a writable array rather than
    // a pointer to a literal.
    char path[] = "/tmp/zev-md5-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return "";
    if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
        return "";
    ::close(fd);
    // With -r the hash is printed first and the file name after it, so the digest is simply the
    // first 32 characters of the line.
    std::string cmd = std::string("openssl dgst -md5 -r ") + path;
    FILE* p = popen(cmd.c_str(), "r");
    char out[128] = {};
    if (p) {
        // If the command prints nothing the result is an empty string, which can't equal a
        // 32-digit hash, so a missing openssl fails the test instead of passing it.
        if (!fgets(out, sizeof out, p))
            out[0] = 0;
        pclose(p);
    }
    unlink(path);
    return std::string(out).substr(0, 32);
}

std::string ha1(const char* user, const char* realm, const char* password)
{
    // 32 hex digits and the terminating NUL.
    char out[33];
    ztsip_digest_ha1("MD5", user, realm, password, "", "", out);
    return out;
}

// The strings reach the digest code through c_str() but reach openssl with their full length, so a
// row must not contain an embedded NUL. The name becomes part of the test's name and must be
// unique and made of letters, digits or underscores.
struct HashRow {
    const char* name;
    std::string user, realm, password;
};

class SipDigestHash : public ::testing::TestWithParam<HashRow> { };

// The expected value hashes the three parts joined by colons, so the Empty row hashes the two
// bytes "::" and not an empty input.
TEST_P(SipDigestHash, Ha1MatchesOpenssl)
{
    const HashRow& r = GetParam();
    EXPECT_EQ(ha1(r.user.c_str(), r.realm.c_str(), r.password.c_str()),
        opensslMd5(r.user + ":" + r.realm + ":" + r.password));
}

// PaddingEdge is 20 + 1 + 20 + 1 + 13 = 55 bytes: with the 0x80 byte and the 8-byte length that
// MD5 appends, it comes to exactly 64. TwoBlocks is 70 + 1 + 5 + 1 + 80 = 157 bytes, so the hash
// state has to carry over between blocks.
INSTANTIATE_TEST_SUITE_P(Rows, SipDigestHash,
    ::testing::Values(HashRow { "Empty", "", "", "" }, HashRow { "Plain", "panel", "127.0.0.1", "s3cret" },
        // Crosses the 55-byte padding edge of one MD5 block.
        HashRow { "PaddingEdge", std::string(20, 'u'), std::string(20, 'r'), std::string(13, 'p') },
        HashRow { "TwoBlocks", std::string(70, 'a'), "realm", std::string(80, 'b') },
        HashRow { "HighBytes", "\xc3\xa9l\xc3\xa8ve", "r\xe2\x82\xac", "\xff\xfe" }),
    [](const ::testing::TestParamInfo<HashRow>& i) { return i.param.name; });

// A published answer checks the argument order and the qop form without relying on openssl. The
// first hash goes through ha1(), so an error in either step shows here.
TEST(SipDigest, Rfc2617Example)
{
    std::string h1 = ha1("Mufasa", "testrealm@host.com", "Circle Of Life");
    char response[33];
    ztsip_digest_response(h1.c_str(), "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", "GET",
        "/dir/index.html", "", response);
    EXPECT_STREQ(response, "6629fae49393a05397450978507c4ef1");
}

TEST(SipDigest, WithoutQopTheResponseSkipsCountAndCnonce)
{
    std::string h1 = ha1("panel", "pbx", "pw");
    char response[33];
    // The count and cnonce are passed although qop is empty, to show that they stay out of the
    // hash.
    ztsip_digest_response(h1.c_str(), "n0nce", "00000001", "c", "", "REGISTER", "sip:pbx", "", response);
    std::string h2 = opensslMd5("REGISTER:sip:pbx");
    EXPECT_EQ(response, opensslMd5(h1 + ":n0nce:" + h2));
}

// The parameters of the first Authorization line, in order.
std::vector<std::string> credentials(const std::string& request)
{
    std::vector<std::string> out;
    // The leading line break ties the match to the start of a line, so "Proxy-Authorization:"
    // isn't found; callers rename that header first.
    size_t at = request.find("\r\nAuthorization: Digest ");
    if (at == std::string::npos)
        return out;
    // Length of the search string: 2 for the line break, 14 for "Authorization:", 1 + 6 + 1 for "
    // Digest ".
    at += 24;
    std::string line = request.substr(at, request.find("\r\n", at) - at);
    // Splits on comma plus space only, so a comma without a space stays inside its value, as would
    // happen with "auth,auth-int".
    for (size_t p = 0; p <= line.size();) {
        size_t e = line.find(", ", p);
        out.push_back(line.substr(p, e == std::string::npos ? std::string::npos : e - p));
        if (e == std::string::npos)
            break;
        p = e + 2;
    }
    return out;
}

// Returns the value without its quotes, and an empty string both for a missing parameter and for
// an empty one. Matching only at the start keeps "nonce" from finding "cnonce".
std::string valueOf(const std::vector<std::string>& params, const std::string& name)
{
    for (const std::string& p : params)
        if (p.rfind(name + "=", 0) == 0) {
            std::string v = p.substr(name.size() + 1);
            if (v.size() >= 2 && v.front() == '"')
                v = v.substr(1, v.size() - 2);
            return v;
        }
    return "";
}

// Returns the whole line, name included and line break excluded, so challenge() can paste it into
// a reply unchanged. The match is case-sensitive.
std::string header(const std::string& m, const std::string& name)
{
    size_t at = m.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return "";
    return m.substr(at + 2, m.find("\r\n", at + 2) - at - 2);
}

// Echoes Via, From, Call-ID and CSeq from the request, which is how SIP ties a response to its
// transaction, and adds the To tag that a final response carries.
std::string challenge(const std::string& req, uint16_t status, const std::string& authLine)
{
    return "SIP/2.0 " + std::to_string(status) + (status == 401 ? " Unauthorized" : " Proxy Authentication Required")
        + "\r\n" + header(req, "Via") + "\r\n" + header(req, "From") + "\r\n" + header(req, "To") + ";tag=reg\r\n"
        + header(req, "Call-ID") + "\r\n" + header(req, "CSeq") + "\r\n" + authLine + "\r\nContent-Length: 0\r\n\r\n";
}

struct ChallengeRow {
    const char* name;
    std::string authLine; // %R is the registrar's host
    // Expected parameter names in order; empty: not answered.
    std::vector<std::string> names;
    std::string qop; // what the response was computed with
    uint16_t status = 401;
};

class SipDigestChallenge : public ::testing::TestWithParam<ChallengeRow> {
protected:
    // A failed assertion here also skips the test body. The registrar address uses the peer's own
    // port, so the REGISTER arrives at the scripted peer.
    void SetUp() override
    {
        ASSERT_TRUE(stack.ok());
        registrar = "127.0.0.1:" + std::to_string(peer.port());
        ztsip_serv_config* cfg = stack.service()->config;
        cfg->scheme = "sip:";
        cfg->registrar = registrar.c_str();
        cfg->auth_user = "panel";
        cfg->auth_password = "s3cret";
        cfg->register_expires = 3600;
    }
    SipStack stack;
    SipUdpPeer peer;
    // A member rather than a local of SetUp, so the characters behind the c_str() given to the
    // config outlive that function.
    std::string registrar;
};

// Searches from the start after each replacement, so the new text must not contain the old one or
// the loop never ends.
std::string replaced(std::string s, const std::string& what, const std::string& with)
{
    for (size_t at; (at = s.find(what)) != std::string::npos;)
        s.replace(at, what.size(), with);
    return s;
}

TEST_P(SipDigestChallenge, CredentialsOnTheWire)
{
    const ChallengeRow& row = GetParam();
    ASSERT_EQ(ztsip_ua_register(stack.service()), 0);
    std::vector<std::string> got;
    // Each poll overwrites got, and the wait ends on the first non-empty batch, which is therefore
    // the one kept.
    ASSERT_TRUE(stack.pumpUntil([&] { return !(got = peer.drain()).empty(); }, 3000));
    std::string first = got[0];
    ASSERT_EQ(first.rfind("REGISTER sip:127.0.0.1:", 0), 0u) << first;
    peer.sendTo(stack.port(), challenge(first, row.status, replaced(row.authLine, "%R", "127.0.0.1")));
    std::vector<std::string> again;
    // A row that expects silence has to sit out the whole wait, so it gets a short one; the others
    // stop as soon as the answer arrives.
    stack.pumpUntil([&] { return !(again = peer.drain()).empty(); }, row.names.empty() ? 300 : 3000);
    ztsip_dialog* d = stack.service()->reg_dialog;
    if (row.names.empty()) {
        // The message is only built when the check fails, so again[0] isn't touched while the
        // vector is empty.
        EXPECT_TRUE(again.empty()) << again[0];
        // The final status is reported as 10000 plus the SIP code, for example 10401 for a 401.
        EXPECT_EQ(stack.count(ZTSIP_METHOD_RESPONSE, (uint16_t)(10000 + row.status)), 1)
            << "the user agent learns the registration failed";
        return;
    }
    ASSERT_EQ(again.size(), 1u);
    std::string auth = again[0];
    // Renamed so that credentials() can read a proxy answer as well.
    if (row.status == 407)
        auth = replaced(auth, "Proxy-Authorization:", "Authorization:");
    std::vector<std::string> params = credentials(auth);
    std::vector<std::string> names;
    for (const std::string& p : params)
        names.push_back(p.substr(0, p.find('=')));
    // Compares the order of the parameters as well as their presence.
    EXPECT_EQ(names, row.names) << auth;
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_REGISTERING_AUTH);
    EXPECT_NE(header(auth, "CSeq"), header(first, "CSeq")) << "a new CSeq";
    std::string realm = valueOf(params, "realm"), nonce = valueOf(params, "nonce");
    EXPECT_EQ(std::string(stack.service()->auth_realm), realm) << "the registrar's realm is the line's";
    std::string h1 = opensslMd5("panel:" + realm + ":s3cret");
    std::string h2 = opensslMd5("REGISTER:" + valueOf(params, "uri"));
    // The nc and cnonce are chosen by the user agent, so they are read back from its answer, and
    // the hash is then recomputed with openssl.
    std::string expected = row.qop.empty() ? opensslMd5(h1 + ":" + nonce + ":" + h2)
                                           : opensslMd5(h1 + ":" + nonce + ":" + valueOf(params, "nc") + ":"
                                               + valueOf(params, "cnonce") + ":" + row.qop + ":" + h2);
    EXPECT_EQ(valueOf(params, "response"), expected) << auth;

    // The same challenge again: the credentials were refused.
    peer.sendTo(stack.port(), challenge(auth, row.status, replaced(row.authLine, "%R", "127.0.0.1")));
    stack.pump(200);
    EXPECT_TRUE(peer.drain().empty()) << "a second challenge in a row is not answered";
    // The count covers the whole test, so 1 also proves that the first challenge was answered
    // without reporting a failure.
    EXPECT_EQ(stack.count(ZTSIP_METHOD_RESPONSE, (uint16_t)(10000 + row.status)), 1);
}

// The order expected on the wire; optional parameters go between algorithm and response.
const std::vector<std::string> c_plain = { "username", "realm", "nonce", "uri", "algorithm", "response" };

INSTANTIATE_TEST_SUITE_P(Rows, SipDigestChallenge,
    ::testing::Values(
        ChallengeRow { "NoQopSixParameters", "WWW-Authenticate: Digest realm=\"%R\", nonce=\"abc123\"", c_plain, "" },
        ChallengeRow { "OpaqueMakesSeven",
            "WWW-Authenticate: Digest realm=\"%R\", nonce=\"abc123\", opaque=\"op4\", algorithm=MD5",
            { "username", "realm", "nonce", "uri", "algorithm", "opaque", "response" }, "" },
        ChallengeRow { "QopAuthOrAuthIntAnswersAuth",
            "WWW-Authenticate: Digest realm=\"%R\", nonce=\"n2\", qop=\"auth,auth-int\"",
            { "username", "realm", "nonce", "uri", "algorithm", "qop", "cnonce", "nc", "response" }, "auth" },
        ChallengeRow { "UnquotedRealmStaysUnquoted", "WWW-Authenticate: Digest realm=%R, nonce=\"n3\"", c_plain, "" },
        ChallengeRow { "ProxyChallenge", "Proxy-Authenticate: Digest realm=\"%R\", nonce=\"n4\"", c_plain, "", 407 },
        ChallengeRow {
            "Md5SessIsNotAnswered", "WWW-Authenticate: Digest realm=\"%R\", nonce=\"n5\", algorithm=MD5-sess", {}, "" },
        // The registrar names its own realm: its challenge is the line's.
        ChallengeRow {
            "RegistrarsOwnRealm", "WWW-Authenticate: Digest realm=\"asterisk\", nonce=\"n6\"", c_plain, "" }),
    [](const ::testing::TestParamInfo<ChallengeRow>& i) { return i.param.name; });

// The outbound route is compared by host alone, without scheme, port or parameters. Quotes and
// letter case in the realm don't matter, and an empty realm or a null config is refused.
TEST(SipDigestRealm, OnlyTheRegistrarOrTheProxyIsTrusted)
{
    ztsip_serv_config cfg {};
    cfg.registrar = "pbx.example.com";
    cfg.outbound_route = "sip:proxy.example.com:5070;lr";
    EXPECT_TRUE(ztsip_digest_realm_trusted(&cfg, "pbx.example.com"));
    EXPECT_TRUE(ztsip_digest_realm_trusted(&cfg, "\"PBX.example.com\""));
    EXPECT_TRUE(ztsip_digest_realm_trusted(&cfg, "proxy.example.com"));
    EXPECT_FALSE(ztsip_digest_realm_trusted(&cfg, "callee.example.com"));
    EXPECT_FALSE(ztsip_digest_realm_trusted(&cfg, ""));
    EXPECT_FALSE(ztsip_digest_realm_trusted(nullptr, "pbx.example.com"));
    EXPECT_TRUE(ztsip_digest_realm_trusted(&cfg, "\"asterisk\"", "asterisk")) << "the realm learnt from the registrar";
    // An empty learnt realm counts as none, so the same name that was accepted above is refused
    // here.
    EXPECT_FALSE(ztsip_digest_realm_trusted(&cfg, "asterisk", ""));
}

} // namespace
