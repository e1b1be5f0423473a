// The bargraph view's level arithmetic and its "$" texts.
#include "ui/views/BargraphView.h"

#include "base/Logger.h"

#include <cmath>
#include <string>

namespace {

// Ranges come from the master (^GLL, ^GLH): any two 64-bit ends. Sums and
// differences of them are taken wide, and values brought back into 64 bits
// only once they are known to fit.
using Wide = __int128;

int64_t narrow(long double v)
{
    constexpr long double c_max = 9223372036854775807.0L;
    if (!(v > -c_max)) // NaN too
        return v != v ? 0 : INT64_MIN;
    if (v >= c_max)
        return INT64_MAX;
    return static_cast<int64_t>(v);
}

int64_t narrow(Wide v)
{
    return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v);
}

} // namespace

float BargraphView::fraction(const Range& range, const nVariant& value)
{
    const int64_t x = value.toInt64();
    // A reversed or empty range ends here, before any division.
    if (x <= range.low)
        return 0.0F;
    if (x >= range.high)
        return 1.0F;
    // low < x < high: the difference of the ends is at least 2, which
    // single floats of two huge ends would not see.
    const long double f
        = static_cast<long double>(Wide(x) - range.low) / static_cast<long double>(Wide(range.high) - range.low);
    return static_cast<float>(f < 0.0L ? -f : f);
}

float BargraphView::levelToPixel(const Range& range, bool invert, float a, float b, const nVariant& value)
{
    float p = b + fraction(range, value) * (a - b);
    if (invert)
        p = b + (a - p);
    return p;
}

nVariant BargraphView::pixelToLevel(const Range& range, bool invert, float pos, float a, float b)
{
    if (invert)
        pos = a - pos + b;
    nVariant out(range.type);
    if (pos <= b) {
        out.assignInt64(range.low);
    } else if (pos >= a) {
        out.assignInt64(range.high);
    } else {
        // b < pos < a here, so a - b is never 0.
        const double span = static_cast<double>(range.high) - static_cast<double>(range.low);
        const double y
            = static_cast<double>(range.low) + span * (static_cast<double>(pos - b) / static_cast<double>(a - b));
        out.assignInt64(narrow(static_cast<long double>(y < 0.0 ? y - 0.5 : y + 0.5)));
    }
    return out;
}

nVariant BargraphView::offsetLevel(
    const Range& range, bool invert, float delta, float a, float b, const nVariant& value)
{
    const float d = invert ? -delta : delta;
    Wide x = value.toInt64();
    // A bar of no length moves nothing.
    if (a != b)
        x += narrow(static_cast<long double>(static_cast<float>(range.dragIncrement) * (d / (a - b))));
    if (x > range.high)
        x = range.high;
    if (x < range.low)
        x = range.low;
    nVariant out(range.type);
    out.assignInt64(narrow(x));
    return out;
}

nVariant BargraphView::centerValue(const Range& range)
{
    nVariant out(range.type);
    out.assignInt64(narrow(Wide(range.low) + (Wide(range.high) - range.low) / 2));
    return out;
}

float BargraphView::levelToPixel(bool invert, float a, float b, const nVariant& value) const
{
    return levelToPixel(m_bargraph->getRange(), invert, a, b, value);
}

nVariant BargraphView::pixelToLevel(bool invert, float pos, float a, float b) const
{
    return pixelToLevel(m_bargraph->getRange(), invert, pos, a, b);
}

nVariant BargraphView::offsetLevel(bool invert, float delta, float a, float b, const nVariant& value) const
{
    return offsetLevel(m_bargraph->getRange(), invert, delta, a, b, value);
}

nVariant BargraphView::centerValue() const
{
    return centerValue(m_bargraph->getRange());
}

bool BargraphView::hasLevelCode(const GfWideString& text)
{
    // As a state's level format: a "$" alone is the character itself (a
    // keyboard's key that types it).
    return text.size() > 1 && text.find(L'$') != GfWideString::npos;
}

namespace {

void appendNumber(GfWideString& out, long long value)
{
    for (const char c : std::to_string(value))
        out.push_back(static_cast<wchar_t>(c));
}

} // namespace

GfWideString BargraphView::formatText(
    const GfWideString& text, const Range& range, const nVariant& level, int stateNumber)
{
    GfWideString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c != L'$') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= text.size()) {
            Logger::Instance()->Log(LogCat::Bargraph, LogLevel::Warn,
                "BargraphView::getFormattedText - no format specified after $ at position %d", static_cast<int>(i));
            break;
        }
        const wchar_t code = text[++i];
        const wchar_t upper = code >= L'a' && code <= L'z' ? code - (L'a' - L'A') : code;
        switch (upper) {
        case L'A':
            appendNumber(out, static_cast<int32_t>(narrow(Wide(level.toInt64()) - range.low)));
            break;
        case L'H':
            appendNumber(out, static_cast<int32_t>(range.high));
            break;
        case L'L':
            appendNumber(out, static_cast<int32_t>(range.low));
            break;
        case L'P':
            appendNumber(out, static_cast<uint32_t>(fraction(range, level) * 100.0F + 0.5F));
            break;
        case L'R':
            appendNumber(out, static_cast<int32_t>(narrow(Wide(range.high) - range.low)));
            break;
        case L'S':
            appendNumber(out, stateNumber);
            break;
        case L'V':
            appendNumber(out, static_cast<int32_t>(level.toInt64()));
            break;
        default:
            out.push_back(L'$');
            break; // "$$" and unknown codes
        }
    }
    return out;
}

GfWideString BargraphView::getFormattedText(State* state)
{
    if (!state)
        return GfWideString();
    const GfWideString& text = state->getText();
    if (!hasLevelCode(text))
        return text;
    return formatText(text, m_bargraph->getRange(), m_bargraph->getLevel(), m_bargraph->getCurrentStateIndex() + 1);
}
