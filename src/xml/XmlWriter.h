// Writes the XML files the panel keeps itself (local settings, passcodes,
// profiles, subpage reorder files): one element per line with a fixed
// indentation, elements named through the readers' tag tables, text escaped.
// The reader reads back what it writes.
//
// A file is written through the file replacer: under a temporary name beside
// its target, renamed over it by close() once everything is flushed to disk,
// so a crash or a full disk never leaves a half-written settings file (the
// previous one stays); a target that is a link keeps its link.
#pragma once

#include "base/GfString.h"
#include "xml/XmlTag.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string_view>

class KvFileReplacer;

class XmlWriter {
public:
    static constexpr int c_MaxDepth = 9;

    XmlWriter();
    // Without close() the temporary file is removed and the target is left
    // as it was.
    virtual ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // Starts the file with the declaration and "<root>". mode 0 keeps the
    // permissions of the file being replaced (0644 for a new one).
    bool open(const GfString& path, mode_t mode = 0);
    // Writes "</root>", flushes and moves the file into place. False (and the
    // previous file kept) when anything could not be written.
    bool close();
    bool isOpen() const { return m_out != nullptr; }

    void sectionStart(const XmlTag* table, const char* name);
    void sectionStartWithAttribute(const XmlTag* table, const char* name, const char* attribute);
    void sectionEnd(const XmlTag* table, const char* name);
    void writeString(int id, std::string_view text);
    void writeStringWithAttribute(int id, const char* attribute, std::string_view text);
    void writeNumber(int id, std::uint32_t value);
    void writeNumberWithAttribute(int id, const char* attribute, std::uint32_t value);

    // The attribute arguments above are written as they are: program-made
    // texts only. An attribute that holds a value from a user, a peer or a
    // file is built with attribute(), which escapes it.
    static GfString attribute(std::string_view name, std::string_view value);
    static void escape(std::string_view text, GfString& out);

private:
    void push(const XmlTag* table);
    void pop(const XmlTag* table);
    void indentMore();
    void indentLess();
    void writeSectionTag(bool end, const char* name, const char* attribute);
    void writeElement(int id, const char* attribute, std::string_view text, bool raw);
    void abandon();

    std::unique_ptr<KvFileReplacer> m_out;
    GfString m_path;
    mode_t m_mode = 0;
    const XmlTag* m_current = nullptr;
    const XmlTag* m_stack[c_MaxDepth] = {};
    int m_depth = 0;
    GfString m_indent;
    GfString m_line;
};
