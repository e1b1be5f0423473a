// The FTP client of the fetch requests. The request opens the control
// connection; parseResponse runs the whole dialogue on it: greeting, login
// (anonymous when no user is set), CWD, then TYPE, PASV and RETR over a data
// connection of its own. A file name with "*" is a pattern: the entries that
// LIST gives for it are parsed (FtpParse) and the newest is fetched, ties
// going to the name that sorts first. The control connection stays open
// after the dialogue until the request closes it; no QUIT is sent.
//
// What the server says is checked: multi-line replies are read to their
// last line, the passive address must be the control connection's peer,
// the data connection is bounded in size and in silence and ends when the
// request stops, and names with control characters are never sent.
#pragma once

#include "internet/Proto.h"

#include <vector>

class TcpRequest;

class FtpProto : public Proto {
public:
    // Four lower-case letters, what anonymous servers take.
    static constexpr const char* c_anonymousPassword = "zevp";
    static constexpr int c_maxReplyLines = 256;
    static constexpr int c_dataBlock = 1024;
    static constexpr int c_chunkGrowth = 4048;
    static constexpr int32_t c_maxData = 16 * 1024 * 1024;
    // Nominal; scaled by kvTimeScale().
    static constexpr long c_dataSilenceMs = 30000;
    static constexpr long c_dataConnectMs = 10000;

    explicit FtpProto(TcpRequest& owner);
    ~FtpProto() override;

    void reset() override;
    const uint8_t* getData() const override { return m_chunk.empty() ? nullptr : m_chunk.data(); }
    int32_t getLength() const override { return static_cast<int32_t>(m_chunk.size()); }
    bool isComplete() const override { return m_complete; }
    uint8_t getImageType() const override { return m_imageType; }
    void setCredentials(const GfString& user, const GfString& password) override;
    void sendRequest(const GfString& host, uint32_t port, const GfString& path, const GfString& file) override;
    bool parseResponse() override;

    // The address of a 227 reply: "(h1,h2,h3,h4,p1,p2)" gives h1.h2.h3.h4
    // and p1 * 256 + p2; false unless six numbers of 0 to 255 are there.
    static bool parsePassive(const GfString& reply, GfString& host, int& port);
    // The newest entry of a listing (see FtpParse); false when a line
    // cannot be read or parsed, or no entry has a name.
    static bool chooseNewest(const std::vector<uint8_t>& listing, GfString& name);
    const GfString& getFile() const { return m_file; }

private:
    bool readLine(GfString& line);
    static int codeOf(const GfString& line);
    // One reply, multi-line ones read to their last line; its code, or -1
    // when no line could be read.
    int readReply(GfString& last);
    bool sendCommand(const char* verb, const GfString& argument);
    bool command(const char* verb, const GfString& argument, std::initializer_list<int> good);
    bool checkGreeting();
    bool sendUsernamePassword();
    bool changeDirectory();
    bool setType(const char* type);
    bool enterPassiveMode();
    // LIST or RETR of m_file into the chunk.
    bool transfer(const char* verb);
    int connectData();
    // False when the data passed the size limit.
    bool readDataConnection(int fd);
    bool addToChunk(const uint8_t* block, int n);

    TcpRequest& m_owner;
    GfString m_user;
    GfString m_password;
    GfString m_path;
    GfString m_file;
    GfString m_host;
    GfString m_dataHost;
    int m_dataPort = 0;
    uint8_t m_imageType = c_jpeg;
    std::vector<uint8_t> m_chunk;
    bool m_complete = false;
};
