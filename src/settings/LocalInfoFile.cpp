// Reading "local.leq" into the record and writing the record back.
#include "settings/LocalInfo.h"

#include "base/Logger.h"
#include "settings/LocalKeys.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsPlatform.h"
#include "xml/XmlDataPaths.h"
#include "xml/XmlParser.h"
#include "xml/XmlWriter.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace {

using LocalKeys::Overloaded;

void logUnknown(int id)
{
    Logger::Instance()->Log(
        LogCat::Setup, LogLevel::Warn, "LocalInfo::setParameter Unknown parameter (value=%d) from local.leq", id);
}

// An element's number as the reader takes it (leading blanks skipped, up to
// the first non-digit, empty is 0), held at the largest 64-bit value rather
// than wrapped, so that a number beyond its field can be told.
uint64_t readNumber(const char* text)
{
    // Only blanks are skipped, not tabs or line breaks: "  42abc" reads as 42, while a leading tab
    // gives 0.
    while (*text == ' ')
        ++text;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        // The test runs before the multiplication, so nothing wraps. 18446744073709551615 still
        // reads exactly; a last digit of 6 instead would exceed the limit and hold the value at
        // UINT64_MAX, where further digits leave it.
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
    return value;
}

// A minus sign before the digits: a number below 0, which a key with a
// declared range refuses. Elsewhere the reader stops at the sign (0).
bool isNegative(const char* text)
{
    while (*text == ' ')
        ++text;
    // "-5" counts as negative, "-" or "- 5" does not. text[1] is read only after a '-', so at
    // worst it is the terminator.
    return text[0] == '-' && text[1] >= '0' && text[1] <= '9';
}

// The largest number the key takes: its declared range, else what its field
// holds; a flag holds any (non-zero sets it).
uint64_t keyMaximum(const LocalKey& key)
{
    // The smaller of the declared range and the field's capacity wins: a 16-bit key with a highest
    // of 100 takes up to 100, one with 70000 up to 65535.
    const uint64_t highest = key.highest;
    return std::visit(Overloaded {
                          [](bool LocalRecord::*) { return UINT64_MAX; },
                          [&](uint16_t LocalRecord::*) { return std::min<uint64_t>(UINT16_MAX, highest); },
                          [&](uint32_t LocalRecord::*) { return std::min<uint64_t>(UINT32_MAX, highest); },
                          [](auto) { return UINT64_MAX; },
                      },
        key.field);
}

} // namespace

// Takes one element of the file into the record. It returns true on each path, even for unknown
// ids and refused numbers, so the result does not tell whether a value was taken. Plain loading
// does not mark the record dirty, since the values come from the file itself.
bool LocalInfo::setParameter(int id, const char* text, const XmlAttributes* attributes)
{
    // A missing text counts as an empty one: it clears a text field and reads as 0 for a number.
    if (!text)
        text = "";
    const LocalKey* key = LocalKeys::byId(id);
    if (!key || key->role == LocalKey::Role::Section || key->role == LocalKey::Role::Ignored) {
        logUnknown(id);
        return true;
    }
    if (key->role == LocalKey::Role::PagePass) {
        uint32_t slot = XmlParser::toUnsigned(XmlParser::getAttribute(attributes, "index"));
        // A slot outside the table is dropped without a log entry; the check keeps the file from
        // writing past pagePass.
        if (slot < static_cast<uint32_t>(c_PagePassSlots)) {
            KvMutexLocker lock(m_mutex.get());
            m_record.pagePass[slot] = text;
        }
        return true;
    }
    if (std::holds_alternative<GfString LocalRecord::*>(key->field))
        applyText(id, text);
    else
        applyNumber(id, text);
    return true;
}

// Needs an id whose field is a text, which setParameter has checked: std::get throws for any other
// kind of field. The names are cleaned on loading too, before the lock is taken.
void LocalInfo::applyText(int id, const char* text)
{
    GfString value(text);
    if (id == LocalKeyId::RqtDeviceName || id == LocalKeyId::WebName)
        value = cleanWebName(value);
    else if (id == LocalKeyId::DeviceUnifiedName)
        value = cleanUnifiedName(value);
    auto field = std::get<GfString LocalRecord::*>(LocalKeys::byId(id)->field);
    KvMutexLocker lock(m_mutex.get());
    m_record.*field = std::move(value);
}

// Relies on setParameter having found the key, so the pointer is not tested again. The order is to
// check the range, adjust for the platform, store under the lock, and then do what needs the lock
// released.
void LocalInfo::applyNumber(int id, const char* text)
{
    const LocalKey* key = LocalKeys::byId(id);
    const uint64_t number = readNumber(text);
    const uint64_t maximum = keyMaximum(*key);
    // Without a declared range "-5" is not refused but stored as 0, as readNumber stops at the
    // sign.
    const bool below = key->highest != LocalKey::c_FieldRange && isNegative(text);
    if (number > maximum || below) {
        // Wrapped it would be another setting altogether (a web port of
        // 99999999 would become 57599), and a brightness of 250 is none the
        // backlight has: the one the record has stays.
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Error,
            "LocalInfo::setParameter %s %.24s refused: outside 0..%llu; it stays as it was", key->name, text,
            static_cast<unsigned long long>(maximum));
        return;
    }
    // Matters for flags, which have no upper limit: 4294967296 cast directly would be 0 and clear
    // the flag, while held at UINT32_MAX it still sets it.
    uint32_t value = static_cast<uint32_t>(std::min<uint64_t>(number, UINT32_MAX));
    bool required = (id == LocalKeyId::PanelTimeout || id == LocalKeyId::PanelTimeoutDisable)
        && SettingsPlatform::isPanelTimeoutRequired();
    if (id == LocalKeyId::PanelTimeout && required && value == 0)
        value = 10; // the longest choice: the timeout may not be off
    if (id == LocalKeyId::PanelTimeoutDisable && required)
        value = 0;

    {
        KvMutexLocker lock(m_mutex.get());
        std::visit(Overloaded {
                       [](std::monostate) {},
                       [](GfString LocalRecord::*) {},
                       [&](bool LocalRecord::*field) { m_record.*field = value != 0; },
                       [&](auto LocalRecord::*field) {
                           using T = std::remove_reference_t<decltype(m_record.*field)>;
                           // The cast cuts nothing off, because the number was checked against the
                           // field's capacity above.
                           m_record.*field = static_cast<T>(value);
                       },
                   },
            key->field);
        // The number in use must follow the loaded one. Otherwise the next updateLocalFile would
        // copy the old number in use over deviceNumber, unless it is temporary.
        if (id == LocalKeyId::DeviceNumber)
            m_record.deviceNumberInUse = m_record.deviceNumber;
    }

    if (id == LocalKeyId::WebPort) {
        Logger::Instance()->Print("eXmlLocalWebPort = %u", value & 0xFFFF);
    } else if (id == LocalKeyId::DeviceTrelnet
        && !SettingsPlatform::isDeviceTrelnetValid(static_cast<uint16_t>(value))) {
        // Runs after the value is stored, because the search steps on from the stored one: an
        // invalid 3 tries 4, 5, 1 and 2 in turn. It takes m_mutex itself, so the lock above must
        // be gone, and it marks the record dirty so that the replacement gets saved.
        uint16_t next = nextValidDeviceTrelnet();
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn,
            "LocalInfo::setParameter eXmlLocalDeviceTrelnet was invalid; set to next valid value = %d", next);
    }
}

// Returns true only if the file was written. False also covers the case of nothing to save, so it
// is not by itself an error.
bool LocalInfo::updateLocalFile()
{
    bool pressure = SettingsHost::get()->hasPressureCalibration();
    GfString path = XmlDataPaths::getInstance()->getLocalFile();

    // Held for the whole write, so that two savers cannot work on the file together. m_mutex is
    // held only to copy the record, which lets setters go on during the file access. Keep this
    // order of the two locks; taking them the other way round elsewhere could deadlock.
    KvMutexLocker writing(m_writeMutex.get());
    LocalRecord record;
    uint32_t changes;
    {
        KvMutexLocker lock(m_mutex.get());
        // Checked after waiting for m_writeMutex: if the saver before has just written the same
        // changes, there is nothing left to do.
        if (!m_dirty) {
            Logger::Instance()->Log(LogCat::Setup, LogLevel::Diag, "LocalInfo::updateLocalFile not dirty");
            return false;
        }
        // A temporary number is used, never stored.
        if (!m_record.deviceNumberTemporary)
            m_record.deviceNumber = m_record.deviceNumberInUse;
        record = m_record;
        // Copied under the same lock as the record, so the count belongs to exactly this snapshot.
        changes = m_changes;
    }

    Logger::Instance()->Log(LogCat::Setup, LogLevel::Info, "LocalInfo::updateLocalFile Write %s", path.c_str());
    XmlWriter writer;
    GfString target = SettingsFile::writeTarget(path);
    SettingsFile::removeStaleTemporaries(target);
    if (!writer.open(target, SettingsFile::c_Mode)) {
        SettingsFile::reportUnsaved("LocalInfo::updateLocalFile", path);
        // m_dirty is still set here, so a later call tries again.
        return false;
    }
    const XmlTag* table = LocalKeys::tagTable();
    writer.sectionStart(table, "localInfo");
    for (const LocalKey& key : LocalKeys::rows()) {
        // Keys tied to pressure calibration are left out where the host reports none.
        if (key.write == LocalKey::Write::No || (key.write == LocalKey::Write::WithPressureCalibration && !pressure))
            continue;
        if (key.role == LocalKey::Role::PagePass) {
            // One row of the key table becomes one element per slot, and its index attribute is
            // what setParameter reads back to find the slot.
            for (int slot = 0; slot < c_PagePassSlots; ++slot) {
                GfString index = XmlWriter::attribute("index", std::to_string(slot));
                writer.writeStringWithAttribute(key.id, index.c_str(), record.pagePass[static_cast<std::size_t>(slot)]);
            }
            continue;
        }
        std::visit(Overloaded {
                       [](std::monostate) {},
                       [&](GfString LocalRecord::*field) { writer.writeString(key.id, record.*field); },
                       [&](bool LocalRecord::*field) { writer.writeNumber(key.id, record.*field ? 1 : 0); },
                       // firstRun is kept in 32 bits and written in 16.
                       [&](uint32_t LocalRecord::*field) {
                           uint32_t value = record.*field;
                           // Other 32-bit fields are written whole. For firstRun only the low half
                           // goes out: 65537 is written as 1.
                           writer.writeNumber(key.id, field == &LocalRecord::firstRun ? (value & 0xFFFF) : value);
                       },
                       [&](uint16_t LocalRecord::*field) { writer.writeNumber(key.id, record.*field); },
                   },
            key.field);
    }
    writer.sectionEnd(table, "localInfo");
    // Closing can fail as well, and the file counts as saved only after it succeeds; until then
    // the record stays dirty.
    if (!writer.close()) {
        SettingsFile::reportUnsaved("LocalInfo::updateLocalFile", path);
        return false;
    }

    KvMutexLocker lock(m_mutex.get());
    // A count that has moved since the snapshot means that a setter ran during the write. Its
    // change is not in the file, so m_dirty stays set for the next call; clearing it regardless
    // would lose that change at the next start.
    if (m_changes == changes)
        m_dirty = false;
    return true;
}
