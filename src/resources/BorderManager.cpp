#include "resources/BorderManager.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "graphics/BorderData.h"
#include "graphics/GfImageCacheManager.h"
#include "kv/kvTask.h"
#include "xml/XmlDataPaths.h"

#include <string_view>

namespace {

const char* const c_digits = "0123456789";
// A digit run longer than this (after its leading zeros) is no border number.
constexpr std::size_t c_maxDigits = 18;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of a run of decimal digits; none when it has more than
// c_maxDigits significant digits, so that no number can overflow.
std::optional<std::uint64_t> digitValue(std::string_view digits)
{
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos)
        return 0;
    if (digits.size() - first > c_maxDigits)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits.substr(first))
        value = value * 10 + std::uint64_t(c - '0');
    return value;
}

} // namespace

BorderManager* BorderManager::getInstance()
{
    static BorderManager* instance = new BorderManager; // never deleted: the drawing code asks until the end
    return instance;
}

BorderManager::BorderManager()
    : m_preCache(std::make_shared<PreCacheQueue>())
{
    changed();
}

BorderManager::~BorderManager()
{
    m_preCache->stop();
    m_preCache->waitForEnd();
    clearBorders();
    clearBorderStyles();
    m_preCache->clear();
}

// Generations come from one count for all managers, so that a manager made
// where another was never repeats one of its generations.
void BorderManager::changed()
{
    static std::atomic<std::uint64_t> generations { 0 };
    m_generation.store(generations.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

bool BorderManager::addBorder(std::unique_ptr<BorderEntry> entry)
{
    const bool added = m_borders.add(std::move(entry));
    if (added)
        changed();
    return added;
}

bool BorderManager::addBorderStyle(std::unique_ptr<BorderStyle> style)
{
    const bool added = m_styles.add(std::move(style));
    if (added)
        changed();
    return added;
}

void BorderManager::clearBorders()
{
    m_borders.clear();
    changed();
}

void BorderManager::clearBorderStyles()
{
    m_styles.clear();
    changed();
}

const BorderStyle* BorderManager::getBorderStyle(const GfString& name) const
{
    const BorderStyle* style = m_styles.get(name);
    if (!style)
        Logger::Instance()->Log(
            LogCat::Border, LogLevel::Diag, "BorderManager::getBorderStyle No Match Name=%s", name.c_str());
    return style;
}

const BorderStyle* BorderManager::getP6Equiv(std::uint32_t number) const
{
    const BorderStyle* found = nullptr;
    m_styles.walkFrom(GfString(), [&found, number](const GfString&, const BorderStyle& style) {
        if (style.hasP6Equiv(number))
            found = &style;
        return !found;
    });
    if (!found)
        Logger::Instance()->Log(
            LogCat::Border, LogLevel::Diag, "BorderManager::getP6Equiv No Match Number=%d", static_cast<int>(number));
    return found;
}

// The scale in whole units, halves up, by way of truncated tenths; the digit
// run and the arithmetic are bounded, so a name of any length or a scale of
// any size only fails to scale.
GfString BorderManager::getScaledBorder(const GfFixed& scale, const GfString& name) const
{
    if (name.empty() || !isDigit(name.back()))
        return name;
    std::size_t last = name.find_last_not_of(c_digits);
    if (last == GfString::npos || !isWhiteSpace(name[last]))
        return name;
    GfString prefix = name.substr(0, last + 1);
    std::optional<std::uint64_t> number = digitValue(std::string_view(name).substr(last + 1));
    std::int64_t tenths = (std::int64_t(scale) * 10) >> 8;
    std::int64_t whole = tenths / 10 + (tenths % 10 >= 5 ? 1 : 0);
    GfString variant = number && whole >= 0 ? variantFor(prefix, *number, whole) : GfString();
    if (variant.empty()) {
        Logger::Instance()->Log(
            LogCat::Border, LogLevel::Diag, "BorderManager::getScaledBorder Unable to scale border [%s]", name.c_str());
        return name;
    }
    return variant;
}

// The largest registered number + 10 k (whole >= k >= 1) under prefix, or the
// number itself when whole is 0; names in plain decimal only. One walk over
// the names of the family instead of one look-up per candidate, so a huge
// scale costs no more than a small one.
GfString BorderManager::variantFor(const GfString& prefix, std::uint64_t number, std::int64_t whole) const
{
    if (whole == 0) {
        GfString candidate = prefix + std::to_string(number);
        return getBorder(candidate) ? candidate : GfString();
    }
    std::uint64_t limit = std::uint64_t(whole);
    std::optional<std::uint64_t> best;
    m_borders.walkFrom(prefix, [&](const GfString& key, const BorderEntry&) {
        if (key.compare(0, prefix.size(), prefix) != 0)
            return false;
        std::string_view digits = std::string_view(key).substr(prefix.size());
        if (digits.empty() || digits.front() == '0' || digits.find_first_not_of(c_digits) != std::string_view::npos)
            return true;
        std::optional<std::uint64_t> value = digitValue(digits);
        if (value && *value > number && (*value - number) % 10 == 0 && (*value - number) / 10 <= limit
            && (!best || *value > *best))
            best = value;
        return true;
    });
    return best ? prefix + std::to_string(*best) : GfString();
}

bool BorderManager::findBorder(const GfString& name, BorderRecord& record) const
{
    const BorderEntry* entry = getBorder(name);
    if (!entry)
        return false;
    record.baseFile = XmlDataPaths::getInstance()->getSystemBorderPath() + entry->m_baseFile;
    record.fill = { entry->m_fillLeft, entry->m_fillTop, entry->m_fillRight, entry->m_fillBottom };
    record.text = { entry->m_textLeft, entry->m_textTop, entry->m_textRight, entry->m_textBottom };
    return true;
}

// The pre-cache thread.

unsigned BorderManager::addPreCache(const GfString& name)
{
    return m_preCache->push(name);
}

void BorderManager::startPreCacheThread()
{
    bool started = m_preCache->start([this] {
        return ThreadInfo::instance()->spawnThread(
            "BorderPreCache", LogCat::Border, startPreCache, reinterpret_cast<KvArg>(this));
    });
    if (!started)
        Logger::Instance()->Log(LogCat::Border, LogLevel::Warn,
            "BorderManager::startPreCacheThread BorderPreCache runs already, tid[%lu]", m_preCache->tid());
}

void BorderManager::stopPreCache()
{
    m_preCache->stop();
}

// The queue is taken first: the owner waits for the thread's end, so the
// manager is whole until then, and the queue outlives whichever ends last.
int BorderManager::startPreCache(KvArg manager, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    auto* self = reinterpret_cast<BorderManager*>(manager);
    std::shared_ptr<PreCacheQueue> queue = self->m_preCache;
    self->preCache(*queue);
    return 0;
}

void BorderManager::preCache(PreCacheQueue& queue)
{
    while (queue.waitForName())
        if (std::optional<GfString> name = queue.pop())
            preCacheOne(*name);
    Logger::Instance()->Log(LogCat::Border, LogLevel::Diag, "BorderManager::preCache Exiting [%s], tid=0x%08lx.....",
        kvTaskNameGet(), static_cast<unsigned long>(kvThreadSelf()));
    queue.ended();
}

// The look-up and the insert are two steps under the cache's lock: the
// drawing code may insert the same border between them, which replaces it
// safely (the bitmaps are shared).
void BorderManager::preCacheOne(const GfString& name)
{
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    if (cache->getBorderData(name))
        return;
    auto data = std::make_unique<BorderData>(name, *this);
    Logger* log = Logger::Instance();
    if (!data->isLoaded()) {
        log->Log(LogCat::Border, LogLevel::Warn, "BorderManager::preCache: invalid border, style [%s]", name.c_str());
        return;
    }
    if (!cache->insertBorderData(name, data.get())) {
        log->Log(LogCat::Border, LogLevel::Warn, "BorderManager::preCache: border style [%s] too big for cache",
            name.c_str());
        return;
    }
    data.release(); // the cache's now
    log->Log(
        LogCat::Border, LogLevel::Diag, "BorderManager::preCache Border [%s] added to Border cache!!!", name.c_str());
}
