#include "kv/kvFastFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

namespace {

enum class Size { Int, Long, LongLong, SizeT };

// Writes what fits, counts everything.
class Sink {
public:
    Sink(char* out, size_t size)
        : m_out(out)
        , m_room(size > 0 ? size - 1 : 0)
    {
    }
    void put(const char* text, size_t n)
    {
        const size_t fits = m_length < m_room ? std::min(n, m_room - m_length) : 0;
        std::memcpy(m_out + m_length, text, fits);
        m_length += n;
    }
    void put(char c) { put(&c, 1); }
    int finish(size_t size)
    {
        if (size > 0)
            m_out[std::min(m_length, m_room)] = '\0';
        return static_cast<int>(m_length);
    }

private:
    char* m_out;
    size_t m_room;
    size_t m_length = 0;
};

// The size modifier at f (advanced past it).
Size sizeAt(const char*& f)
{
    if (f[0] == 'l' && f[1] == 'l') {
        f += 2;
        return Size::LongLong;
    }
    if (f[0] == 'l') {
        ++f;
        return Size::Long;
    }
    if (f[0] == 'z') {
        ++f;
        return Size::SizeT;
    }
    return Size::Int;
}

long long signedArg(Size size, va_list& args)
{
    switch (size) {
    case Size::Long:
        return va_arg(args, long);
    case Size::LongLong:
        return va_arg(args, long long);
    case Size::SizeT:
        return va_arg(args, ssize_t);
    default:
        return va_arg(args, int);
    }
}

unsigned long long unsignedArg(Size size, va_list& args)
{
    switch (size) {
    case Size::Long:
        return va_arg(args, unsigned long);
    case Size::LongLong:
        return va_arg(args, unsigned long long);
    case Size::SizeT:
        return va_arg(args, size_t);
    default:
        return va_arg(args, unsigned);
    }
}

template <class T> void putNumber(Sink& sink, T value, int base, bool upper)
{
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    if (upper)
        for (char* p = digits; p < end; ++p)
            if (*p >= 'a')
                *p = static_cast<char>(*p - 'a' + 'A');
    sink.put(digits, static_cast<size_t>(end - digits));
}

} // namespace

int kvFormat(char* out, size_t size, const char* format, va_list args)
{
    if (format == nullptr) {
        if (size > 0)
            out[0] = '\0';
        return 0;
    }
    // A conversion it does not write hands the whole line to vsnprintf, with
    // the arguments untouched: this pass reads a copy of them.
    // A copy the helpers can take by reference (a va_list parameter may be a
    // pointer in disguise).
    va_list ap;
    va_copy(ap, args);
    Sink sink(out, size);
    const char* f = format;
    for (;;) {
        const char* mark = f;
        while (*mark != '\0' && *mark != '%')
            ++mark;
        sink.put(f, static_cast<size_t>(mark - f));
        if (*mark == '\0')
            break;
        f = mark + 1;
        const Size width = sizeAt(f);
        if (width != Size::Int && (*f == '%' || *f == 'c' || *f == 's')) {
            va_end(ap);
            return std::vsnprintf(out, size, format, args);
        }
        switch (*f++) {
        default:
            va_end(ap);
            return std::vsnprintf(out, size, format, args);
        case '%':
            sink.put('%');
            break;
        case 'c':
            sink.put(static_cast<char>(va_arg(ap, int)));
            break;
        case 's': {
            const char* text = va_arg(ap, const char*);
            if (text == nullptr)
                text = "(null)";
            sink.put(text, std::strlen(text));
            break;
        }
        case 'd':
        case 'i':
            putNumber(sink, signedArg(width, ap), 10, false);
            break;
        case 'u':
            putNumber(sink, unsignedArg(width, ap), 10, false);
            break;
        case 'x':
            putNumber(sink, unsignedArg(width, ap), 16, false);
            break;
        case 'X':
            putNumber(sink, unsignedArg(width, ap), 16, true);
            break;
        }
    }
    va_end(ap);
    return sink.finish(size);
}
