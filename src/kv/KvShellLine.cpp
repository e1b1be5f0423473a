#include "kv/KvShellLine.h"

namespace {

class Parser {
public:
    explicit Parser(std::string_view line)
        : m_line(line)
    {
    }

    std::vector<KvShellCommand> run()
    {
        while (m_pos < m_line.size())
            step();
        endWord();
        endCommand();
        return std::move(m_commands);
    }

private:
    void step()
    {
        char c = m_line[m_pos];
        if (c == ' ' || c == '\t') {
            endWord();
            ++m_pos;
        } else if (c == '\n' || c == ';' || c == '&' || c == '|') {
            if (c == '&' && peek(1) == '>') {
                redirect(true, 2);
                return;
            }
            endWord();
            endCommand();
            m_pos += (c == '&' || c == '|') && peek(1) == c ? 2 : 1;
        } else if (c == '>' || c == '<') {
            operatorAfterFdNumber();
        } else if (c == '#' && !m_inWord) {
            while (m_pos < m_line.size() && m_line[m_pos] != '\n')
                ++m_pos;
        } else if (c == '\'') {
            size_t close = m_line.find('\'', m_pos + 1);
            if (close == std::string_view::npos) {
                m_command.opaque = true;
                close = m_line.size();
            }
            appendWord(m_line.substr(m_pos + 1, close - m_pos - 1));
            m_pos = close + 1;
        } else if (c == '"') {
            doubleQuoted();
        } else if (c == '\\') {
            if (m_pos + 1 < m_line.size() && m_line[m_pos + 1] != '\n')
                appendWord(m_line.substr(m_pos + 1, 1));
            m_pos += 2;
        } else {
            if (c == '$' || c == '`' || c == '(' || c == ')')
                m_command.opaque = true;
            appendWord(m_line.substr(m_pos, 1));
            ++m_pos;
        }
    }

    void doubleQuoted()
    {
        ++m_pos;
        m_inWord = true;
        m_wordPlainDigits = false;
        while (m_pos < m_line.size() && m_line[m_pos] != '"') {
            char c = m_line[m_pos];
            if (c == '\\' && m_pos + 1 < m_line.size()) {
                m_word += m_line[m_pos + 1];
                m_pos += 2;
                continue;
            }
            if (c == '$' || c == '`')
                m_command.opaque = true;
            m_word += c;
            ++m_pos;
        }
        if (m_pos >= m_line.size())
            m_command.opaque = true;
        ++m_pos;
    }

    // A word of digits right before > or < is the descriptor it redirects.
    void operatorAfterFdNumber()
    {
        if (m_inWord && m_wordPlainDigits)
            resetWord();
        else
            endWord();
        char c = m_line[m_pos];
        if (c == '<') {
            if (peek(1) == '<') {
                m_command.opaque = true;
                m_pos += 2;
                return;
            }
            if (peek(1) == '>') {
                redirect(true, 2);
                return;
            }
            redirect(false, 1);
            return;
        }
        redirect(true, peek(1) == '>' || peek(1) == '|' ? 2 : 1);
    }

    void redirect(bool output, size_t operatorLength)
    {
        endWord();
        m_pos += operatorLength;
        if (peek(0) == '&') {
            // Duplication (2>&1): no file; a target that is not a number is a file.
            ++m_pos;
            m_pendingRedirect = true;
            m_pendingIsDuplication = true;
        } else {
            m_pendingRedirect = true;
            m_pendingIsDuplication = false;
        }
        m_pendingOutput = output;
    }

    char peek(size_t ahead) const { return m_pos + ahead < m_line.size() ? m_line[m_pos + ahead] : '\0'; }

    void appendWord(std::string_view text)
    {
        if (!m_inWord)
            m_wordPlainDigits = true;
        m_inWord = true;
        for (char c : text)
            m_wordPlainDigits = m_wordPlainDigits && c >= '0' && c <= '9';
        m_word.append(text);
    }

    void resetWord()
    {
        m_word.clear();
        m_inWord = false;
        m_wordPlainDigits = false;
    }

    void endWord()
    {
        if (!m_inWord)
            return;
        if (m_pendingRedirect) {
            KvShellRedirect r;
            r.output = m_pendingOutput;
            bool number = m_wordPlainDigits || m_word == "-";
            if (!(m_pendingIsDuplication && number))
                r.target = m_word;
            m_command.redirects.push_back(std::move(r));
            m_pendingRedirect = false;
        } else {
            m_command.words.push_back(m_word);
        }
        resetWord();
    }

    void endCommand()
    {
        if (m_pendingRedirect) {
            m_command.opaque = true; // an operator without its file
            m_pendingRedirect = false;
        }
        if (!m_command.words.empty() || !m_command.redirects.empty() || m_command.opaque)
            m_commands.push_back(std::move(m_command));
        m_command = KvShellCommand();
    }

    std::string_view m_line;
    size_t m_pos = 0;
    std::string m_word;
    bool m_inWord = false;
    bool m_wordPlainDigits = false;
    bool m_pendingRedirect = false;
    bool m_pendingIsDuplication = false;
    bool m_pendingOutput = false;
    KvShellCommand m_command;
    std::vector<KvShellCommand> m_commands;
};

} // namespace

std::vector<KvShellCommand> KvShellLine::parse(std::string_view line)
{
    return Parser(line).run();
}
