// What the XML benchmarks read: generated page and project files, written
// plain or gzip-compressed into a scratch directory under the system root's
// "/tmp", and the walk that each reader does on them (look each element name
// up in a tag table, take the text in front of each end tag).
#pragma once

#include "kv/kvSysRoot.h"
#include "xml/XmlParser.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace benchxml {

inline const XmlTag c_ButtonTable[] = {
    { "button", 1 },
    { "bi", 2 },
    { "na", 3 },
    { "lt", 4 },
    { "tp", 5 },
    { "wt", 6 },
    { "ht", 7 },
    { "sr", 8 },
    { "bs", 9 },
    { "cb", 10 },
    { "cf", 11 },
    { "ct", 12 },
    { "ec", 13 },
    { "fi", 14 },
    { "te", 15 },
    { "tx", 16 },
    { "ty", 17 },
    { "jt", 18 },
    { "ff", 19 },
    { "fs", 20 },
    { "ba", 21 },
    { "page", 22 },
    { "name", 23 },
    { "", 0 },
};

// A page file of buttons with two states each, of at least target bytes.
inline std::string makePageFile(std::size_t target, const std::string& name = "Main")
{
    std::string out = "<?xml version=\"1.0\" ?>\n<root>\n<page type=\"page\">\n<name>" + name + "</name>\n";
    for (int button = 1; out.size() < target; ++button) {
        std::string n = std::to_string(button);
        out += "<button type=\"general\">\n<bi>" + n + "</bi>\n<na>Button " + n + "</na>\n<lt>"
            + std::to_string(button % 800) + "</lt>\n<tp>" + std::to_string(button % 480)
            + "</tp>\n<wt>120</wt>\n<ht>40</ht>\n";
        for (int state = 1; state <= 2; ++state) {
            out += "<sr number=\"" + std::to_string(state)
                + "\">\n<bs>Double Bevel Raised</bs>\n<cb>#A0A0A0FF</cb>\n<cf>VeryDarkBlue</cf>\n<ct>White</ct>\n"
                  "<ec>Black</ec>\n<fi>21</fi>\n<te>Volume &amp; Mute &lt;"
                + n + "&gt;</te>\n<jt>5</jt>\n</sr>\n";
        }
        out += "</button>\n";
    }
    out += "</page>\n</root>\n";
    return out;
}

// A project file that lists pages page0.xml .. page<count-1>.xml.
inline std::string makeProjectFile(int count)
{
    std::string out = "<?xml version=\"1.0\" ?>\n<root>\n<versionInfo>\n<fileVersion>3.2</fileVersion>\n"
                      "</versionInfo>\n<panelSetup>\n<portCount>8</portCount>\n<screenWidth>800</screenWidth>\n"
                      "<screenHeight>480</screenHeight>\n</panelSetup>\n<pageList>\n";
    for (int i = 0; i < count; ++i)
        out += "<pageEntry>\n<name>Page " + std::to_string(i) + "</name>\n<file>page" + std::to_string(i)
            + ".xml</file>\n</pageEntry>\n";
    out += "</pageList>\n</root>\n";
    return out;
}

inline void writePlain(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void writeGzip(const std::string& path, const std::string& bytes)
{
    gzFile out = gzopen(path.c_str(), "wb6");
    if (!out || gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) != static_cast<int>(bytes.size()))
        throw std::runtime_error("writeGzip " + path);
    gzclose(out);
}

// The uncompressed bytes of a gzip or plain file, as the other readers need
// them whole.
inline std::string readAll(const std::string& path)
{
    std::string out;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in)
        return out;
    char block[65536];
    int n;
    while ((n = gzread(in, block, sizeof block)) > 0)
        out.append(block, static_cast<std::size_t>(n));
    gzclose(in);
    return out;
}

// A scratch directory, removed with everything in it at the end.
class BenchDirectory {
public:
    BenchDirectory()
    {
        std::string base = kvSysPath("/tmp");
        std::filesystem::create_directories(base);
        std::string pattern = base + "/zev-xml-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("BenchDirectory: mkdtemp");
        m_path = pattern + "/";
    }
    ~BenchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    std::string path(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

} // namespace benchxml
