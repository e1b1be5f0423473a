#include "resources/ListDataCommand.h"

#include "resources/TableEntry.h"
#include "resources/TableManager.h"
#include "xml/XmlParser.h"

#include <cctype>

namespace {

constexpr wchar_t c_LineBreak = L'\n';

// A read position in the command text.
class Cursor {
public:
    explicit Cursor(std::string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    char take() { return atEnd() ? '\0' : m_text[m_pos++]; }

    // Blanks, then "#" and hexadecimal digits or decimal digits, kept to 16
    // bits; the character that ends the field is consumed; empty gives 0.
    std::uint16_t number()
    {
        while (peek() == ' ')
            take();
        unsigned value = 0;
        if (peek() == '#') {
            take();
            for (int digit; (digit = XmlParser::hexDigit(static_cast<unsigned char>(peek()))) >= 0; take())
                value = (value * 16u + static_cast<unsigned>(digit)) & 0xFFFFu;
        } else {
            for (; std::isdigit(static_cast<unsigned char>(peek())); take())
                value = (value * 10u + static_cast<unsigned>(peek() - '0')) & 0xFFFFu;
        }
        take();
        return static_cast<std::uint16_t>(value);
    }

    // 8-bit characters up to the delimiter (0: to the end), as they stand.
    GfWideString rest(char delimiter)
    {
        GfWideString out;
        restInto(out, delimiter);
        return out;
    }

    // An 8-bit text field: leading blanks dropped; a field that begins with a
    // double quote runs to the closing one, a backslash making the next
    // character plain, and what follows the closing quote up to the delimiter
    // is dropped. The delimiter is consumed.
    GfWideString text(char delimiter)
    {
        GfWideString out;
        while (peek() == ' ')
            take();
        if (peek() != '"') {
            restInto(out, delimiter);
            return out;
        }
        take();
        while (!atEnd() && peek() != '"') {
            if (peek() == '\\')
                take();
            append(out, static_cast<unsigned char>(take()));
        }
        take(); // the closing quote
        GfWideString dropped;
        restInto(dropped, delimiter);
        return out;
    }

    // Groups of up to four hexadecimal digits, one character each; the
    // delimiter ends the field, any other character stands for itself.
    GfWideString unicodeText(char delimiter)
    {
        GfWideString out;
        while (!atEnd()) {
            unsigned value = 0;
            int digits = 0;
            for (int digit; digits < 4 && (digit = XmlParser::hexDigit(static_cast<unsigned char>(peek()))) >= 0;
                 ++digits, take())
                value = value * 16u + static_cast<unsigned>(digit);
            if (digits > 0) {
                append(out, value);
                continue;
            }
            char c = take();
            if (delimiter && c == delimiter)
                break;
            append(out, static_cast<unsigned char>(c));
        }
        return out;
    }

    GfWideString field(std::uint16_t form, char delimiter) { return form ? unicodeText(delimiter) : text(delimiter); }

private:
    void restInto(GfWideString& out, char delimiter)
    {
        while (!atEnd() && peek() != delimiter)
            append(out, static_cast<unsigned char>(take()));
        if (delimiter)
            take();
    }

    static void append(GfWideString& out, unsigned code)
    {
        if (out.size() < ListDataCommand::c_MaxText)
            out.push_back(code == '|' ? c_LineBreak : static_cast<wchar_t>(code));
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

bool sameCode(std::string_view text, const char* code)
{
    for (int i = 0; i < 4; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != code[i])
            return false;
    }
    return true;
}

} // namespace

bool ListDataCommand::parse(std::uint32_t port, std::string_view text, std::vector<Block>& out)
{
    static const char* const codes[] = { "^LDN", "^LDA", "^LDL", "^LDR", "^LDC", "^LDD", "^LDT" };
    if (text.size() < 5 || text[4] != '-')
        return false;
    int which = -1;
    for (int i = 0; i < 7 && which < 0; ++i) {
        if (sameCode(text, codes[i]))
            which = i;
    }
    if (which < 0)
        return false;

    Cursor cursor(text.substr(5));
    auto add = [&](std::uint32_t blockPort, std::uint32_t address, std::uint32_t id) -> ListCommandData& {
        out.push_back(Block { blockPort, address, ListCommandData() });
        out.back().data.id = id;
        return out.back().data;
    };
    switch (which) {
    case 0: { // ^LDN-port,address,columns,name
        std::uint16_t tablePort = cursor.number();
        std::uint16_t address = cursor.number();
        std::uint16_t columns = cursor.number();
        ListCommandData& data = add(tablePort, address, ListCommandId::NewTable);
        data.firstNumber = columns;
        data.firstText = cursor.rest('\0');
        break;
    }
    case 1: { // ^LDA-address,form,key,value2,value3,...
        std::uint16_t address = cursor.number();
        std::uint16_t form = cursor.number();
        GfWideString key = cursor.field(form, ',');
        ListCommandData& row = add(port, address, ListCommandId::AddRow);
        row.firstNumber = form;
        row.firstText = key;
        // Values past the widest table go nowhere; stop reading there.
        for (std::uint32_t column = 2; !cursor.atEnd() && column <= TableEntry::c_MaxColumns; ++column) {
            ListCommandData& cell = add(port, address, ListCommandId::SetCell);
            cell.firstNumber = static_cast<std::uint16_t>(column);
            cell.secondNumber = form;
            cell.firstText = key;
            cell.secondText = cursor.field(form, ',');
        }
        break;
    }
    case 2: { // ^LDL-address,column,form,key,value
        std::uint16_t address = cursor.number();
        std::uint16_t column = cursor.number();
        std::uint16_t form = cursor.number();
        ListCommandData& data = add(port, address, ListCommandId::SetCell);
        data.firstNumber = column;
        data.secondNumber = form;
        data.firstText = cursor.field(form, ',');
        // A field like every other: a comma in the value is sent in quotes.
        data.secondText = cursor.field(form, ',');
        break;
    }
    case 3: { // ^LDR-address,form,key: the key runs to the end, commas included
        std::uint16_t address = cursor.number();
        std::uint16_t form = cursor.number();
        ListCommandData& data = add(port, address, ListCommandId::DeleteRow);
        data.firstNumber = form;
        // Read as the key of ^LDA is, so that a key sent in quotes finds its row.
        data.firstText = cursor.field(form, '\0');
        break;
    }
    case 4:
    case 5: { // ^LDC-address, ^LDD-address
        std::uint16_t address = cursor.number();
        add(port, address, which == 4 ? ListCommandId::ClearRows : ListCommandId::DeleteTable);
        break;
    }
    default: { // ^LDT-address,first,type,type,...
        std::uint16_t address = cursor.number();
        std::uint16_t first = cursor.number();
        std::vector<std::uint16_t> types;
        while (!cursor.atEnd() && types.size() < TableEntry::c_MaxColumns)
            types.push_back(cursor.number());
        if (types.empty())
            break;
        ListCommandData& data = add(port, address, ListCommandId::ColumnTypes);
        data.firstNumber = first;
        data.secondNumber = static_cast<std::uint16_t>(types.size());
        data.numbers = std::move(types);
        break;
    }
    }
    return true;
}

bool ListDataCommand::run(std::uint32_t port, std::string_view text)
{
    std::vector<Block> blocks;
    if (!parse(port, text, blocks))
        return false;
    TableManager* manager = TableManager::getInstance();
    for (const Block& block : blocks)
        manager->handleListCommand(block.port, block.address, block.data);
    return true;
}
