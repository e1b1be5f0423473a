#include "xml/XmlWriter.h"

#include "base/Logger.h"
#include "xml/XmlParser.h"
#include "xml/XmlToken.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

constexpr mode_t c_NewFileMode = 0644;
// Longest element text and tag text the reader takes; anything longer would
// make the whole file unreadable.
constexpr std::size_t c_MaxText = XmlToken::c_PayloadSize - 1;
constexpr std::size_t c_MaxTagText = XmlToken::c_NameSize - 1;

GfString directoryOf(const GfString& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == GfString::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncDirectory(const GfString& path)
{
    int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Cuts an escaped text to the reader's limit without splitting an entity.
void clampText(GfString& text, std::size_t limit)
{
    if (text.size() <= limit)
        return;
    text.resize(limit);
    std::size_t amp = text.rfind('&');
    if (amp != GfString::npos && text.find(';', amp) == GfString::npos)
        text.resize(amp);
}

// The reader stops at a tag text this long; the caller's texts are kept as
// they are, but the fault shows in the log where it was made.
void warnLongTag(const char* name, const char* attribute)
{
    std::size_t length = (name ? std::strlen(name) : 0) + (attribute ? 1 + std::strlen(attribute) : 0);
    if (length > c_MaxTagText)
        Logger::Instance()->Log(
            LogCat::Xml, LogLevel::Warn, "XmlWrite::write WARN tag text too long %s", name ? name : "");
}

} // namespace

XmlWriter::XmlWriter() = default;

XmlWriter::~XmlWriter()
{
    abandon();
}

void XmlWriter::abandon()
{
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    ::unlink(m_tempPath.c_str());
}

bool XmlWriter::open(const GfString& path, mode_t mode)
{
    abandon();
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Diag, "XmlWrite::open %s", path.c_str());
    if (path.empty()) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlWrite::XmlWrite ERROR No file name");
        return false;
    }
    if (mode == 0) {
        struct stat st;
        mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : c_NewFileMode;
    }

    GfString temp = path + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    std::FILE* file = nullptr;
    if (fd >= 0) {
        if (::fchmod(fd, mode) == 0)
            file = ::fdopen(fd, "w");
        if (!file) {
            ::close(fd);
            ::unlink(temp.c_str());
        }
    }
    if (!file) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlWrite::XmlWrite ERROR open file=%s", path.c_str());
        return false;
    }

    m_file = file;
    m_path = path;
    m_tempPath = temp;
    m_current = nullptr;
    m_depth = 0;
    m_indent.clear();
    std::fputs("<?xml version=\"1.0\" ?>\n<root>\n", m_file);
    return true;
}

bool XmlWriter::close()
{
    if (!m_file)
        return false;
    std::fputs("</root>\n", m_file);
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file) && ::fsync(::fileno(m_file)) == 0;
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    if (ok)
        ok = std::rename(m_tempPath.c_str(), m_path.c_str()) == 0;
    if (!ok) {
        Logger::Instance()->Log(
            LogCat::Xml, LogLevel::Warn, "XmlWrite::close ERROR file=%s (%s)", m_path.c_str(), std::strerror(errno));
        ::unlink(m_tempPath.c_str());
        return false;
    }
    syncDirectory(m_path);
    return true;
}

void XmlWriter::push(const XmlTag* table)
{
    if (m_depth + 1 > c_MaxDepth) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlWrite::sectionPush OVERFLOW");
        m_depth = 0;
        m_current = nullptr;
        return;
    }
    m_stack[m_depth++] = table;
    m_current = table;
}

void XmlWriter::pop(const XmlTag* table)
{
    if (table != m_current)
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlWrite::sectionPop DataBase mismatch");
    if (m_depth == 0) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlWrite::sectionPop UNDERFLOW");
        m_current = nullptr;
        return;
    }
    --m_depth;
    m_current = m_depth > 0 ? m_stack[m_depth - 1] : nullptr;
}

void XmlWriter::indentMore()
{
    m_indent.append(2, ' ');
}

void XmlWriter::indentLess()
{
    m_indent.resize(m_indent.size() >= 2 ? m_indent.size() - 2 : 0);
}

void XmlWriter::sectionStart(const XmlTag* table, const char* name)
{
    sectionStartWithAttribute(table, name, nullptr);
}

void XmlWriter::sectionStartWithAttribute(const XmlTag* table, const char* name, const char* attribute)
{
    if (!m_file)
        return;
    push(table);
    indentMore();
    writeSectionTag(false, name, attribute);
    indentMore();
}

void XmlWriter::sectionEnd(const XmlTag* table, const char* name)
{
    if (!m_file)
        return;
    pop(table);
    indentLess();
    writeSectionTag(true, name, nullptr);
    indentLess();
}

void XmlWriter::writeSectionTag(bool end, const char* name, const char* attribute)
{
    m_line.assign(m_indent);
    m_line += end ? "</" : "<";
    m_line += name ? name : "";
    if (attribute) {
        m_line += ' ';
        m_line += attribute;
    }
    warnLongTag(name, attribute);
    m_line += ">\n";
    std::fwrite(m_line.data(), 1, m_line.size(), m_file);
}

void XmlWriter::writeString(int id, std::string_view text)
{
    writeElement(id, nullptr, text, false);
}

void XmlWriter::writeStringWithAttribute(int id, const char* attribute, std::string_view text)
{
    writeElement(id, attribute, text, false);
}

void XmlWriter::writeNumber(int id, std::uint32_t value)
{
    writeNumberWithAttribute(id, nullptr, value);
}

void XmlWriter::writeNumberWithAttribute(int id, const char* attribute, std::uint32_t value)
{
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    writeElement(id, attribute, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), true);
}

void XmlWriter::writeElement(int id, const char* attribute, std::string_view text, bool raw)
{
    if (!m_file)
        return;
    const char* name = XmlParser::lookupName(m_current, id);
    m_line.assign(m_indent);
    m_line += '<';
    m_line += name;
    if (attribute) {
        m_line += ' ';
        m_line += attribute;
    }
    warnLongTag(name, attribute);
    m_line += '>';
    std::size_t textStart = m_line.size();
    if (raw)
        m_line += text;
    else
        escape(text, m_line);
    if (m_line.size() - textStart > c_MaxText) {
        // The reader stops at a text this long and would lose the whole file.
        Logger::Instance()->Log(
            LogCat::Xml, LogLevel::Warn, "XmlWrite::writeString WARN text of %s cut to %zu", name, c_MaxText);
        GfString body = m_line.substr(textStart);
        clampText(body, c_MaxText);
        m_line.resize(textStart);
        m_line += body;
    }
    m_line += "</";
    m_line += name;
    m_line += ">\n";
    std::fwrite(m_line.data(), 1, m_line.size(), m_file);
}

GfString XmlWriter::attribute(std::string_view name, std::string_view value)
{
    GfString out(name);
    out += "=\"";
    escape(value, out);
    out += '"';
    return out;
}

void XmlWriter::escape(std::string_view text, GfString& out)
{
    out.reserve(out.size() + text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\0':
            break; // the reader stops the whole file at a byte 0
        default:
            out += c;
            break;
        }
    }
}
