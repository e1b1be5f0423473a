#include "kv/net/kvNetWireless.h"

#include "kv/KvMutex.h"
#include "kv/kvLog.h"
#include "kv/kvShellQuote.h"
#include "kv/kvSysRoot.h"
#include "kv/net/kvNetFile.h"
#include "kv/net/kvNetGuard.h"
#include "kv/net/kvNetScratch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

// Upper edges of the 2.4 GHz channels 0 to 14.
constexpr double c_channelEdges[]
    = { 2.410, 2.415, 2.420, 2.425, 2.430, 2.435, 2.440, 2.445, 2.450, 2.455, 2.460, 2.465, 2.470, 2.475, 2.487 };

// The text after label and one separator character; false when the line has
// no such label or nothing after it.
bool afterLabel(std::string_view line, std::string_view label, std::string_view* rest)
{
    size_t at = line.find(label);
    if (at == std::string_view::npos || at + label.size() >= line.size())
        return false;
    *rest = line.substr(at + label.size() + 1);
    return true;
}

void parseEssid(std::string_view text, WiFiStatus* status)
{
    if (text.size() <= 1) {
        status->essid[0] = '\0';
        return;
    }
    text.remove_prefix(1); // the opening quote, or whatever stands there
    size_t quote = text.find('"');
    if (quote != std::string_view::npos)
        text = text.substr(0, quote);
    else
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.remove_suffix(1);
    size_t n = text.size() < 32 ? text.size() : 32;
    std::memcpy(status->essid, text.data(), n);
    status->essid[n] = '\0';
}

void parseFrequency(std::string_view text, WiFiStatus* status)
{
    char token[64];
    kvWirelessToken(text, token, sizeof token);
    char* end = nullptr;
    double f = std::strtod(token, &end);
    if (end == token)
        return;
    for (size_t i = 0; i < std::size(c_channelEdges); ++i) {
        if (c_channelEdges[i] > f) {
            std::snprintf(status->channel, sizeof status->channel, "%02zu", i);
            return;
        }
    }
}

} // namespace

std::string_view kvWirelessToken(std::string_view text, char* out, size_t size)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    size_t n = 0;
    size_t most = size >= 2 ? size - 2 : 0;
    for (; i < text.size() && text[i] >= '!' && text[i] <= 'z'; ++i)
        if (n < most)
            out[n++] = text[i];
    if (size)
        out[n] = '\0';
    return text.substr(i);
}

void kvWirelessStatusParse(std::string_view output, WiFiStatus* status)
{
    std::string channel;
    bool channelLabel = false;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        std::string_view line
            = output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? output.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        while (!line.empty() && line.front() == '\r')
            line.remove_prefix(1);

        std::string_view rest;
        if (afterLabel(line, "ESSID", &rest))
            parseEssid(rest, status);
        // The other labels are not looked for inside quoted names.
        std::string bare(line);
        for (size_t q = bare.find('"'); q != std::string::npos; q = bare.find('"', q + 1)) {
            size_t close = bare.find('"', q + 1);
            if (close == std::string::npos)
                break;
            std::fill(bare.begin() + static_cast<long>(q) + 1, bare.begin() + static_cast<long>(close), ' ');
            q = close;
        }
        line = bare;
        if (afterLabel(line, "Access Point", &rest))
            kvWirelessToken(rest, status->accessPoint, sizeof status->accessPoint);
        if (afterLabel(line, "Bit Rate", &rest))
            kvWirelessToken(rest, status->bitRate, sizeof status->bitRate);
        if (afterLabel(line, "Frequency", &rest))
            parseFrequency(rest, status);
        if (afterLabel(line, "Channel", &rest)) {
            char token[64];
            kvWirelessToken(rest, token, sizeof token);
            channel = token;
            channelLabel = true;
        }
    }
    // A channel label wins over the frequency, wherever it stands.
    if (channelLabel)
        std::snprintf(status->channel, sizeof status->channel, "%s", channel.c_str());
}

int kvGetWirelessStatus(const char* interfaceName, WiFiStatus* status)
{
    if (!status)
        return 1;
    std::memset(status, 0, sizeof *status);
    if (!kvNetInterfaceNameValid(interfaceName)) {
        kvLogError(
            logger(), "kvGetWirelessStatus: refused interface name [%s]", interfaceName ? interfaceName : "(null)");
        return 0;
    }
    KvMutexLocker lock(kvNetScratchMutex());
    std::string out = kvNetScratchReset();
    std::string line = kvNetShellLine({ "/sbin/iwconfig", interfaceName }) + " > " + kvShellQuote(out);
    if (kvNetShell(line, 30, false) == -1)
        return 0;
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kvWirelessStatusParse(text, status);
    return 0;
}

int kvWirelessQualityGet(const char* interfaceName, int* quality, int* level)
{
    std::vector<std::string> lines;
    if (!kvNetReadLines(kvSysPath("/proc/net/wireless"), lines) || lines.size() < 3)
        return 1;
    bool any = !interfaceName || !*interfaceName;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        size_t first = line.find_first_not_of(' ');
        if (!any && line.compare(first, colon - first, interfaceName) != 0)
            continue;
        // name: status link level noise ...; "54." reads as 54.
        std::istringstream in(line.substr(colon + 1));
        std::string status, link, signal;
        if (!(in >> status >> link >> signal))
            return 1;
        if (quality)
            *quality = std::atoi(link.c_str());
        if (level)
            *level = std::atoi(signal.c_str());
        return 0;
    }
    return 1;
}

int kvWirelessEssidSet(const char* interfaceName, const char* essid)
{
    if (!kvNetInterfaceNameValid(interfaceName) || !essid) {
        kvLogError(logger(), "kvWirelessEssidSet: refused interface name [%s] or network name",
            interfaceName ? interfaceName : "(null)");
        return 1;
    }
    std::string line = kvNetShellLine({ "/sbin/iwconfig", interfaceName, "essid", essid });
    return kvNetShell(line, 30, true) == -1 ? 1 : 0;
}

void kvPcmciaNetworkStart(const char* interfaceName)
{
    if (!kvNetInterfaceNameValid(interfaceName)) {
        kvLogError(
            logger(), "kvPcmciaNetworkStart: refused interface name [%s]", interfaceName ? interfaceName : "(null)");
        return;
    }
    kvNetShell(kvNetShellLine({ "/etc/pcmcia/network", "start", interfaceName }) + " &", 30, true);
}
