// The WEP keys of the Wi-Fi security settings: typed keys and keys made from
// a pass phrase by the key generator "nwepgen".
#include "setup/WirelessNetworkSetup.h"

#include "base/Logger.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvShellQuote.h"
#include "kv/kvSysRoot.h"
#include "setup/NetworkPageContext.h"
#include "setup/SetupCommands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

void WirelessNetworkSetup::setWiFiWEP(int index, const char* text)
{
    if (!m_security || !text)
        return;
    const int code = m_security->getWepKeyLength();
    if (code != 0 && code != 1) {
        log()->Log(LogCat::Network, LogLevel::Warn, "SetupNetwork::setWiFiWEP: illegal value detected");
        return;
    }
    const size_t digits = code == 0 ? 10 : 26;
    constexpr size_t c_keyTextSize = 48;
    std::string key;
    for (const char* c = text; *c && c < text + c_keyTextSize; ++c) {
        if (*c == ':')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(*c)))
            return;
        key += *c;
    }
    key.resize(digits, '0');
    m_security->setWepKey(index, key.c_str());
    {
        NetworkPageContext::Lock lock(m_page.mutex());
        if (index >= 0 && index <= 3)
            std::snprintf(m_wirelessConfig.wepKeys[index], sizeof m_wirelessConfig.wepKeys[index], "%s",
                formatWepKey(key).c_str());
    }
    m_wirelessDirty = true;
    // The transmit key shows only whether it is set.
    const bool set = !m_security->getWepKey(m_security->getWepKeyIndex()).empty();
    m_page.command(makeTextCommand(678, 0) + (set ? setupCommandText(WirelessSecurity::c_masked) : GfString()));
}

bool WirelessNetworkSetup::setWiFiWEPPass(const char* passPhrase)
{
    if (!m_security || !passPhrase)
        return false;
    const int code = m_security->getWepKeyLength();
    if (code != 0 && code != 1) {
        log()->Log(LogCat::Network, LogLevel::Warn, "SetupNetwork::setWiFiWEPPass: illegal value detected");
        return false;
    }
    // The keys go to a file of our own, mode 0600, that only this call knows;
    // no child process that another thread starts meanwhile inherits it.
    std::string output = kvSysPath("/tmp/nwgenwepXXXXXX");
    const int fd = ::mkostemp(output.data(), O_CLOEXEC);
    if (fd < 0) {
        log()->Log(LogCat::Network, LogLevel::Error, "SetupNetwork::setWiFiWEPPass: Error generating keys: %s",
            std::strerror(errno));
        return false;
    }
    ::close(fd);
    const std::string line = wepGeneratorLine(passPhrase, code == 0 ? 5 : 13, output);
    if (KvSystemCallProxyInterface::getInstance()->systemCall(line.c_str(), true, 30) != 0) {
        log()->Log(LogCat::Network, LogLevel::Error, "SetupNetwork::setWiFiWEPPass: Error generating keys: %s",
            std::strerror(errno));
        ::unlink(output.c_str());
        return false;
    }
    readGeneratedKeys(output);
    ::unlink(output.c_str());
    return true;
}

std::string WirelessNetworkSetup::wepGeneratorLine(const char* passPhrase, int bytes, const std::string& output)
{
    // The pass phrase is one quoted word: the shell never interprets it.
    return kvShellQuote(kvSysPath(c_wepGenerator)) + " " + kvShellQuote(passPhrase ? passPhrase : "") + " "
        + std::to_string(bytes) + " > " + kvShellQuote(output);
}

void WirelessNetworkSetup::readGeneratedKeys(const std::string& path)
{
    std::ifstream in(path);
    for (int index = 0; index < 4; ++index) {
        std::string key;
        if (!std::getline(in, key))
            key.clear();
        if (key.size() > 39)
            key.resize(39);
        setWiFiWEP(index, key.c_str());
    }
}

void WirelessNetworkSetup::callbackWepPassphrase(const char* text)
{
    setWiFiWEPPass(text);
    m_page.updateScreen(672);
}
