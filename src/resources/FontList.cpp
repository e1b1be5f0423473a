#include "resources/FontList.h"

#include "base/Logger.h"
#include "graphics/GfFontEngine.h"
#include "graphics/GfPainterFontSource.h"

#include <cstdlib>

namespace {

class FontListSource : public GfPainterFontSource {
public:
    explicit FontListSource(const FontList& list)
        : m_list(list)
    {
    }
    std::shared_ptr<GfFont> getFont(std::uint32_t number) const override { return m_list.getFont(number); }

private:
    const FontList& m_list;
};

// x / 256 to the nearest integer, halves upwards.
std::int64_t rounded(std::int64_t x)
{
    return (x >> 8) + ((x >> 7) & 1);
}

} // namespace

FontList* FontList::getInstance()
{
    // Never destroyed: the drawing thread reads it to the end.
    static FontList* instance = [] {
        auto* list = new FontList;
        GfPainterFontSource::install(new FontListSource(*list));
        return list;
    }();
    return instance;
}

FontList::FontList() = default;

FontList::~FontList()
{
    clear();
}

void FontList::addFont(FontEntry* entry)
{
    if (!entry)
        return;
    if (!decltype(m_fonts)::accepts(entry->m_number)) {
        Logger::Instance()->Log(
            LogCat::Graphic, LogLevel::Error, "FontList::addFont Refused index=%u", entry->m_number);
        delete entry;
        return;
    }
    std::unique_ptr<FontEntry> replaced;
    {
        std::lock_guard lock(m_mutex);
        replaced = m_fonts.store(entry->m_number, std::unique_ptr<FontEntry>(entry));
    }
    if (replaced)
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn, "FontList::addFont Duplicate index=%d %s",
            static_cast<int>(replaced->m_number), replaced->m_file.c_str());
}

const FontEntry* FontList::getFontEntry(std::uint32_t number) const
{
    std::lock_guard lock(m_mutex);
    return m_fonts.lookup(number);
}

std::shared_ptr<GfFont> FontList::getFont(std::uint32_t number) const
{
    std::lock_guard lock(m_mutex);
    const FontEntry* entry = m_fonts.lookup(number);
    return entry ? entry->m_font : nullptr;
}

std::size_t FontList::slotCount() const
{
    std::lock_guard lock(m_mutex);
    return m_fonts.slots().size();
}

std::uint32_t FontList::highestNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_fonts.highest();
}

// About size x (s - 1 + 1/s) instead of size x s unless linear: pages scaled
// up get fonts that grow less than the page.
std::int32_t FontList::scaledSize(std::int32_t size, GfFixed scale, bool linear)
{
    std::int64_t target = rounded(std::int64_t(size) * scale);
    if (!linear) {
        std::int64_t q = 65536 / scale;
        target -= rounded(std::int64_t(size) * (256 - q));
    }
    if (target > INT32_MAX || target < INT32_MIN)
        return 0;
    return static_cast<std::int32_t>(target);
}

std::uint32_t FontList::getScaledFont(const GfFixed& scale, std::uint32_t number, bool linear)
{
    GfString file;
    GfString name;
    std::int32_t target = 0;
    std::uint32_t created = 0;
    {
        std::lock_guard lock(m_mutex);
        const FontEntry* base = m_fonts.lookup(number);
        if (!base) {
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
                "FontList::getScaledFont Cannot find font index [%u]; graphic files could be corrupted", number);
            return number;
        }
        // A scale or a size of 0 or less has no scaled copy (and every ratio
        // below would divide by it): the font stays as it is.
        if (scale <= 0) {
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
                "FontList::getScaledFont scale %d of font [%u] refused", static_cast<int>(scale), number);
            return number;
        }
        auto [first, last] = m_scaleCache.equal_range(number);
        for (auto it = first; it != last; ++it) {
            const ScaleRecord& record = it->second;
            if (std::llabs(std::int64_t(record.scale) - scale) * 256 / record.scale == 0)
                return record.number;
        }
        target = scaledSize(base->m_size, scale, linear);
        if (target <= 0) {
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
                "FontList::getScaledFont font [%u] of size %d has no size at scale %d", number,
                static_cast<int>(base->m_size), static_cast<int>(scale));
            return number;
        }
        const FontEntry* best = nullptr;
        for (const auto& entry : m_fonts.slots()) {
            if (!entry || !entry->m_system || entry->m_file != base->m_file)
                continue;
            std::int32_t c = entry->m_size;
            if (!best) {
                best = entry.get();
                continue;
            }
            std::int32_t b = best->m_size;
            if ((c < target && c > b) || (c >= target && (b < target || c < b)))
                best = entry.get();
        }
        if (best && std::llabs(std::int64_t(best->m_size) - target) * 65536 / (std::int64_t(target) * 256) == 0) {
            m_scaleCache.emplace(number, ScaleRecord { scale, best->m_number });
            return best->m_number;
        }
        file = base->m_file;
        name = base->m_name;
        created = m_fonts.highest() + 1;
    }
    // Opened outside the lock; only the loading thread adds fonts.
    auto entry = std::make_unique<FontEntry>(created, file, name, target, 0, 1);
    entry->realize();
    std::unique_ptr<FontEntry> replaced;
    {
        std::lock_guard lock(m_mutex);
        replaced = m_fonts.store(created, std::move(entry));
        m_scaleCache.emplace(number, ScaleRecord { scale, created });
    }
    return created;
}

void FontList::realize()
{
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "FontList::realize");
    GfFontEngine::getInstance()->realize();
    // Fonts are opened outside the lock, each installed only where its
    // entry still stands; only the loading thread changes the table.
    std::vector<const FontEntry*> entries;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_fonts.slots())
            if (entry)
                entries.push_back(entry.get());
    }
    for (const FontEntry* entry : entries) {
        std::shared_ptr<GfFont> font = entry->openFont();
        std::lock_guard lock(m_mutex);
        std::uint32_t number = entry->m_number;
        auto& slots = m_fonts.slots();
        if (number < slots.size() && slots[number].get() == entry)
            slots[number]->m_font = std::move(font);
    }
}

void FontList::removeProjectFonts()
{
    // Declared before the lock, so that the entries (and the fonts no thread
    // draws with any more) go after it is given back: a font's destructor
    // takes the library lock.
    std::vector<std::unique_ptr<FontEntry>> removed;
    std::lock_guard lock(m_mutex);
    for (auto& entry : m_fonts.slots())
        if (entry && entry->m_system == 0)
            removed.push_back(std::move(entry));
}

void FontList::clear()
{
    std::vector<std::unique_ptr<FontEntry>> removed;
    {
        std::lock_guard lock(m_mutex);
        removed = m_fonts.release();
        m_scaleCache.clear();
    }
}
