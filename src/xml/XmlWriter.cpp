/*
 * Builds each output line in m_line and passes it to the replacer held in m_out, whose presence
 * also marks the writer as open. A caller runs open(), then nested sectionStart and sectionEnd
 * calls with element writes between them, then close(). Starting a section makes its tag table
 * current, and element ids are turned into names through that table, so elements belong inside a
 * section. Without an open file the section and element calls return without touching the table
 * stack or the indentation.
 */
#include "xml/XmlWriter.h"

#include "base/Logger.h"
#include "base/XmlEscape.h"
#include "kv/KvFileReplacer.h"
#include "xml/XmlParser.h"
#include "xml/XmlToken.h"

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

// Cuts an escaped text to the reader's limit without splitting an entity.
void clampText(GfString& text, std::size_t limit)
{
    if (text.size() <= limit)
        return;
    // The blind cut may land inside an entity, so a last '&' with no ';' after it is dropped too:
    // "abc&lt;" with limit 5 becomes "abc&l", then "abc".
    text.resize(limit);
    std::size_t amp = text.rfind('&');
    if (amp != GfString::npos && text.find(';', amp) == GfString::npos)
        text.resize(amp);
}

// The reader stops at a tag text this long; the caller's texts are kept as
// they are, but the fault shows in the log where it was made.
void warnLongTag(const char* name, const char* attribute)
{
    // The 1 is the space between name and attribute: a 4-byte name with a 10-byte attribute counts
    // 15. The slash of an end tag is not counted, as the reader's token leaves it out as well.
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
    // The replacer removes its temporary file unless it was committed.
    m_out.reset();
}

bool XmlWriter::open(const GfString& path, mode_t mode)
{
    // Runs before the path is checked, so even a failed open() discards a file still being written
    // and leaves the writer closed.
    abandon();
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Diag, "XmlWrite::open %s", path.c_str());
    if (path.empty()) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlWrite::XmlWrite ERROR No file name");
        return false;
    }
    auto out = std::make_unique<KvFileReplacer>(std::string(path.c_str()));
    if (!out->ok()) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlWrite::XmlWrite ERROR open file=%s", path.c_str());
        return false;
    }

    // Only a usable replacer reaches m_out; after a failure above, isOpen() stays false and the
    // writes do nothing.
    m_out = std::move(out);
    m_path = path;
    m_mode = mode;
    m_current = nullptr;
    m_depth = 0;
    m_indent.clear();
    m_out->write("<?xml version=\"1.0\" ?>\n<root>\n");
    return true;
}

bool XmlWriter::close()
{
    if (!m_out)
        return false;
    m_out->write("</root>\n");
    bool ok = m_mode == 0 ? m_out->commit(c_NewFileMode) : m_out->commitWithMode(m_mode);
    m_out.reset();
    if (!ok) {
        Logger::Instance()->Log(
            LogCat::Xml, LogLevel::Warn, "XmlWrite::close ERROR file=%s (%s)", m_path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void XmlWriter::push(const XmlTag* table)
{
    // Nine tables fit. A tenth nested push stores nothing and empties the stack, so m_current
    // stays null until the next push and the pops still to come report an underflow.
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
    // A mismatch is only logged; the top entry is removed all the same.
    if (table != m_current)
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlWrite::sectionPop DataBase mismatch");
    if (m_depth == 0) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "XmlWrite::sectionPop UNDERFLOW");
        m_current = nullptr;
        return;
    }
    --m_depth;
    // Makes the enclosing section's table current again, so elements written after a nested
    // section get their names from the right table.
    m_current = m_depth > 0 ? m_stack[m_depth - 1] : nullptr;
}

void XmlWriter::indentMore()
{
    m_indent.append(2, ' ');
}

void XmlWriter::indentLess()
{
    // The size is unsigned, so subtracting 2 from a shorter indentation would wrap to a huge
    // length.
    m_indent.resize(m_indent.size() >= 2 ? m_indent.size() - 2 : 0);
}

void XmlWriter::sectionStart(const XmlTag* table, const char* name)
{
    sectionStartWithAttribute(table, name, nullptr);
}

void XmlWriter::sectionStartWithAttribute(const XmlTag* table, const char* name, const char* attribute)
{
    if (!m_out)
        return;
    push(table);
    // One step before the tag and one after it: from indentation 0 the tag stands at 2 and its
    // elements at 4. sectionEnd() undoes both steps in mirror order, which lines the end tag up
    // with its start tag.
    indentMore();
    writeSectionTag(false, name, attribute);
    indentMore();
}

void XmlWriter::sectionEnd(const XmlTag* table, const char* name)
{
    if (!m_out)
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
    m_out->write(m_line.data(), m_line.size());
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
    // The largest 32-bit value has 10 digits, so the buffer cannot run out. to_chars adds no
    // terminating zero, hence the view with an explicit length.
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    writeElement(id, attribute, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), true);
}

void XmlWriter::writeElement(int id, const char* attribute, std::string_view text, bool raw)
{
    if (!m_out)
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
    // Marks where the text begins, so that the limit is measured on the escaped text alone and a
    // cut leaves the tags around it whole.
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
    m_out->write(m_line.data(), m_line.size());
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
    // The reader stops the whole file at a byte 0.
    appendXmlEscaped(text, out, XmlOtherBytes::DropZero);
}
