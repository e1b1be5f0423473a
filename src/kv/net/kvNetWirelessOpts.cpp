#include "kv/net/kvNetWirelessOpts.h"

#include "kv/KvFileReplacer.h"
#include "kv/KvMutex.h"
#include "kv/kvFile.h"
#include "kv/kvLog.h"
#include "kv/kvShellQuote.h"
#include "kv/kvSysRoot.h"
#include "kv/net/WirelessNetworkFiles.h"
#include "kv/net/kvNetFile.h"
#include "kv/net/kvNetGuard.h"
#include "kv/net/kvNetScratch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

bool hasControl(const char* text)
{
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        if (*c < 0x20 || *c == 0x7f)
            return true;
    return false;
}

std::string doubleQuoted(const char* text)
{
    std::string q = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\' || *c == '$' || *c == '`')
            q += '\\';
        q += *c;
    }
    return q + '"';
}

std::string bounded(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

// The text after the first "=" of the first line that begins with key + "=".
bool storedValue(const WirelessNetworkFiles* files, const char* interfaceName, const char* key, std::string& value)
{
    std::vector<std::string> lines;
    if (!kvNetReadLines(kvNetSysPath(files->getInterfaceFile(), interfaceName), lines))
        return false;
    std::string prefix = std::string(key) + "=";
    value.clear();
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            value = line.substr(prefix.size());
            break;
        }
    }
    return true;
}

// Runs an iwlist line into the scratch file and gives its first line.
bool iwlist(const char* interfaceName, const std::string& filter, std::string& firstLine)
{
    std::string out = kvNetScratchReset();
    std::string line = kvNetShellLine({ "iwlist", interfaceName, "key" }) + " | " + filter + " > " + kvShellQuote(out);
    kvNetShell(line, 30, false);
    std::vector<std::string> lines;
    if (!kvNetReadLines(out, lines))
        return false;
    firstLine = lines.empty() ? std::string() : lines.front();
    return true;
}

} // namespace

std::string kvNetShellUnquote(const std::string& word)
{
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                out += c;
        } else if (c == '\\' && i + 1 < word.size() && (!quote || std::strchr("\"\\$`", word[i + 1]))) {
            out += word[++i];
        } else if (c == '"' || (c == '\'' && !quote)) {
            quote = quote == c ? 0 : c;
        } else {
            out += c;
        }
    }
    return out;
}

int kvSetWirelessOpts(const WirelessOpts* options, const char* interfaceName, const WirelessNetworkFiles* files)
{
    if (!options || !files) {
        kvLogError(logger(), "kvSetWirelessOpts: ERROR; no options or no wireless files");
        return -1;
    }
    const char* path = files->getInterfaceFile();
    std::string file = kvNetSysPath(path, interfaceName);
    if (!file.empty())
        ::chmod(file.c_str(), 0600); // it is going to hold keys
    int r = 0;
    auto set = [&](const char* key, const std::string& value, bool secret) {
        if (!key || !kvNetReplaceLine(path, interfaceName, key, std::string(key) + "=" + value, false, secret))
            r = -1;
    };
    std::string essid = bounded(options->essid, sizeof options->essid);
    if (hasControl(essid.c_str())) {
        kvLogError(logger(), "kvSetWirelessOpts: ERROR; network name with a control character refused");
        r = -1;
    } else {
        set(files->getEssidKey(), doubleQuoted(essid.c_str()), false);
    }
    const char* auth = options->authRestricted ? files->getAuthRestrictedValue() : files->getAuthOpenValue();
    set(files->getAuthKey(), doubleQuoted(auth ? auth : ""), false);
    const char* wep = options->wepEnabled ? files->getWepOnValue() : files->getWepOffValue();
    set(files->getWepKey(), wep ? wep : "", false);
    const char* keyNames[4] = { files->getKey1Key(), files->getKey2Key(), files->getKey3Key(), files->getKey4Key() };
    for (int i = 0; i < 4; ++i) {
        std::string key = bounded(options->wepKeys[i], sizeof options->wepKeys[i]);
        if (key.empty())
            continue;
        if (hasControl(key.c_str())) {
            kvLogError(logger(), "kvSetWirelessOpts: ERROR; %s with a control character refused",
                keyNames[i] ? keyNames[i] : "key");
            r = -1;
            continue;
        }
        set(keyNames[i], kvShellQuote(key), true);
    }
    set(files->getSecurityModeKey(), std::to_string(static_cast<uint32_t>(options->securityMode)), false);
    set(files->getDefaultKeyKey(), std::to_string(static_cast<uint32_t>(options->defaultKey)), false);
    return r;
}

bool GetWirelessOpt(const char* key, std::string& value, const char* interfaceName, const WirelessNetworkFiles* files)
{
    if (!key || !files)
        return false;
    KvMutexLocker lock(kvNetScratchMutex());
    auto is = [&](const char* name) { return name && std::strcmp(key, name) == 0; };
    if (is(files->getEssidKey()) || is(files->getAuthKey())) {
        if (!storedValue(files, interfaceName, key, value))
            return false;
        value = value.size() <= 2 ? std::string() : kvNetShellUnquote(value);
        return true;
    }
    if (is(files->getKey1Key()) || is(files->getKey2Key()) || is(files->getKey3Key()) || is(files->getKey4Key())) {
        if (!storedValue(files, interfaceName, key, value))
            return false;
        value = kvNetShellUnquote(value);
        return true;
    }
    if (is(files->getSecurityModeKey()))
        return storedValue(files, interfaceName, key, value);
    if (!kvNetInterfaceNameValid(interfaceName))
        return false;
    std::string line;
    if (is(files->getWepKey())) {
        if (!iwlist(interfaceName, "grep -c off", line))
            return false;
        const char* v = line == "4" ? files->getWepOffValue() : files->getWepOnValue();
        value = v ? v : "";
        return true;
    }
    if (is(files->getDefaultKeyKey())) {
        if (!iwlist(interfaceName, "grep \"Current Transmit Key\"", line))
            return false;
        size_t colon = line.find(':');
        std::string text = colon == std::string::npos ? std::string() : line.substr(colon + 1);
        value = text.size() <= 3 ? std::string() : text.substr(2, text.size() - 3);
        return !value.empty();
    }
    return false;
}

int kvGetWirelessOpts(WirelessOpts* out, const char* interfaceName, const WirelessNetworkFiles* files)
{
    if (!out || !files)
        return -1;
    const char* name = interfaceName ? interfaceName : "(null)";
    int r = 0;
    std::string value;
    auto get = [&](const char* key, const char* message) {
        if (GetWirelessOpt(key, value, interfaceName, files))
            return true;
        kvLogError(logger(), message, name);
        r = -1;
        return false;
    };
    if (get(files->getEssidKey(), "kvGetWirelessOpts getSSIDKey error on %s"))
        std::snprintf(out->essid, sizeof out->essid, "%.32s", value.c_str());
    if (get(files->getWepKey(), "kvGetWirelessOpts getWEPEnableKey error on %s")) {
        const char* on = files->getWepOnValue();
        out->wepEnabled = on && value == on;
    }
    if (get(files->getDefaultKeyKey(), "kvGetWirelessOpts getWEPDefKey error on %s"))
        out->defaultKey = std::atoi(value.c_str()) + (std::strcmp(name, "eth1") == 0 ? 1 : 0);
    if (get(files->getAuthKey(), "kvGetWirelessOpts getAuthTypeKey error on %s")) {
        const char* restricted = files->getAuthRestrictedValue();
        out->authRestricted = restricted && value == restricted;
    }
    const char* keyNames[4] = { files->getKey1Key(), files->getKey2Key(), files->getKey3Key(), files->getKey4Key() };
    const char* messages[4] = { "kvGetWirelessOpts getWEP0Key error on %s", "kvGetWirelessOpts getWEP1Key error on %s",
        "kvGetWirelessOpts getWEP2Key error on %s", "kvGetWirelessOpts getWEP3Key error on %s" };
    for (int i = 0; i < 4; ++i)
        if (get(keyNames[i], messages[i]))
            std::snprintf(out->wepKeys[i], sizeof out->wepKeys[i], "%.47s", value.c_str());
    if (get(files->getSecurityModeKey(), "kvGetWirelessOpts Security Mode error on %s"))
        out->securityMode = std::atoi(value.c_str());
    return r;
}

namespace {

// The backup holds the WEP keys: it is made 0600 before it takes its name.
int copyNetworkFile(const std::string& source, const std::string& destination, bool secret)
{
    std::ifstream in(kvSysPath(source), std::ios::binary);
    std::ostringstream content;
    bool copied = kvFileSizeGet(source.c_str()) > 0 && in && (content << in.rdbuf()) && !in.bad();
    if (copied) {
        KvFileReplacer out(kvSysPath(destination));
        copied = out.write(content.view()) && (secret ? out.commitWithMode(0600) : out.commit(0600));
    }
    if (!copied) {
        kvLogError(logger(), "kvNetworkFileBackup: cannot copy [%s] to [%s]", source.c_str(), destination.c_str());
        return -1;
    }
    return 0;
}

} // namespace

int kvNetworkFileBackup(const WirelessNetworkFiles* files)
{
    const char* path = files ? files->getInterfaceFile() : nullptr;
    if (!path || path[0] != '/')
        return -1;
    return copyNetworkFile(path, std::string("/opt") + path + ".bak ", true);
}

int kvNetworkFileRestore(const WirelessNetworkFiles* files)
{
    const char* path = files ? files->getInterfaceFile() : nullptr;
    if (!path || path[0] != '/')
        return -1;
    return copyNetworkFile(std::string("/opt") + path + ".bak ", path, false);
}
