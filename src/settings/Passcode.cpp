/*
 * Keeps a map from lower-cased user names to codes, plus two flags, behind one data lock, and
 * decides when the latch opens. The reader feeds elements to setParameter, which stores them
 * without marking the store dirty; edits that need saving also advance a counter, by which
 * updateFile tells whether its copy is still current. setDocked either releases the latch at once
 * or opens a popup whose completion, enterCode, looks the code up. Host calls come after the data
 * lock is dropped, and new ones belong there too.
 */
#include "settings/Passcode.h"

#include "base/GfStringOps.h"
#include "base/Logger.h"
#include "event/DockEvent.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsPlatform.h"
#include "xml/XmlDataPaths.h"
#include "xml/XmlParser.h"
#include "xml/XmlToken.h"
#include "xml/XmlWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

const XmlTag Passcode::c_TagTable[] = {
    { "passcode", c_SectionId },
    { "code", c_CodeId },
    { "enable", c_EnableId },
    { "report", c_ReportId },
    { "", 0 },
};

namespace {

constexpr char c_CodeTag[] = "code";
constexpr char c_UserAttribute[] = "user";

bool plainText(const GfString& text)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, count as below 0x20 and get an accented name refused.
    return std::none_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

Passcode::Passcode()
    : m_writeMutex(makeKvMutex())
    , m_dataMutex(makeKvMutex())
    , m_hasDockingStation(SettingsPlatform::dockingStation() != nullptr)
{
}

Passcode::~Passcode() = default;

GfString Passcode::lowerCase(const GfString& text)
{
    GfString out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Passcode::storable(const GfString& user, const GfString& code)
{
    if (user.empty() || code.empty() || !plainText(user) || !plainText(code))
        return false;
    // The reader stops the whole file at a tag text or an element text
    // longer than it holds.
    std::size_t tag = std::strlen(c_CodeTag) + 1 + XmlWriter::attribute(c_UserAttribute, user).size();
    GfString escaped;
    XmlWriter::escape(code, escaped);
    // Lengths are compared as they stand in the file, so a code with an ampersand counts longer
    // than it was typed. A length equal to either limit is refused.
    return tag < static_cast<std::size_t>(XmlToken::c_NameSize)
        && escaped.size() < static_cast<std::size_t>(XmlToken::c_PayloadSize);
}

// The caller holds the data lock. The list flag is raised even when entries come from the file,
// while dirty and the counter move together and only for changes that have to be saved.
void Passcode::markChangedLocked(bool markDirty)
{
    m_listChanged = true;
    if (markDirty) {
        m_dirty = true;
        ++m_changes;
    }
}

int Passcode::getCount() const
{
    KvMutexLocker lock(m_dataMutex.get());
    return static_cast<int>(m_codes.size());
}

// take runs under the data lock and gets a reference into the map, so it may copy from the entry
// but not keep the reference.
template <class F> bool Passcode::atIndex(int index, F&& take) const
{
    KvMutexLocker lock(m_dataMutex.get());
    if (index < 0 || static_cast<std::size_t>(index) >= m_codes.size())
        return false;
    take(*std::next(m_codes.begin(), index));
    return true;
}

bool Passcode::getUser(int index, GfString& user) const
{
    return atIndex(index, [&](const auto& entry) { user = entry.first; });
}

bool Passcode::getCode(int index, GfString& code) const
{
    return atIndex(index, [&](const auto& entry) { code = entry.second; });
}

int Passcode::getUserIndex(const GfString& user) const
{
    GfString name = lowerCase(user);
    KvMutexLocker lock(m_dataMutex.get());
    auto found = m_codes.find(name);
    if (found == m_codes.end())
        return static_cast<int>(m_codes.size());
    return static_cast<int>(std::distance(m_codes.begin(), found));
}

bool Passcode::hasCode(const GfString& code) const
{
    GfString user;
    return getUserForCode(code, user);
}

bool Passcode::getUserForCode(const GfString& code, GfString& user) const
{
    if (code.empty())
        return false;
    KvMutexLocker lock(m_dataMutex.get());
    // Codes need not be unique: with ann and bob both on 1234, map order returns ann, and the
    // undock report then names ann.
    for (const auto& [name, value] : m_codes) {
        if (value == code) {
            user = name;
            return true;
        }
    }
    return false;
}

bool Passcode::hasNonNumericCode() const
{
    KvMutexLocker lock(m_dataMutex.get());
    return std::any_of(
        m_codes.begin(), m_codes.end(), [](const auto& entry) { return !GfStringOps::isNumeric(entry.second); });
}

// The name is folded before it is checked and stored, so Bob and bob share one entry and the later
// code wins. Refused input leaves the list and flags untouched.
bool Passcode::addCode(const GfString& user, const GfString& code, bool markDirty)
{
    GfString name = lowerCase(user);
    if (!storable(name, code)) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn,
            "Passcode::addCode entry refused: empty, over-long or control characters in user (%zu bytes) or code",
            user.size());
        return false;
    }
    KvMutexLocker lock(m_dataMutex.get());
    m_codes.insert_or_assign(std::move(name), code);
    markChangedLocked(markDirty);
    return true;
}

void Passcode::removeUser(const GfString& user, bool markDirty)
{
    GfString name = lowerCase(user);
    if (name.empty())
        return;
    KvMutexLocker lock(m_dataMutex.get());
    m_codes.erase(name);
    markChangedLocked(markDirty);
}

void Passcode::clear()
{
    KvMutexLocker lock(m_dataMutex.get());
    m_codes.clear();
    markChangedLocked(true);
}

void Passcode::setEnable(bool enable)
{
    {
        KvMutexLocker lock(m_dataMutex.get());
        if (m_enable == enable)
            return;
        m_enable = enable;
        m_dirty = true;
        ++m_changes;
    }
    if (DockingStation* station = SettingsPlatform::dockingStation())
        SettingsHost::get()->setDockingStationEnable(station, enable);
    else
        SettingsHost::get()->lockCradle();
}

void Passcode::setReport(bool report)
{
    KvMutexLocker lock(m_dataMutex.get());
    if (m_report == report)
        return;
    m_report = report;
    m_dirty = true;
    ++m_changes;
}

bool Passcode::isEnabled() const
{
    KvMutexLocker lock(m_dataMutex.get());
    return m_enable;
}

bool Passcode::isReporting() const
{
    KvMutexLocker lock(m_dataMutex.get());
    return m_report;
}

bool Passcode::isListChanged() const
{
    KvMutexLocker lock(m_dataMutex.get());
    return m_listChanged;
}

void Passcode::clearListChanged()
{
    KvMutexLocker lock(m_dataMutex.get());
    m_listChanged = false;
}

bool Passcode::isDirty() const
{
    KvMutexLocker lock(m_dataMutex.get());
    return m_dirty;
}

// False means either nothing to save or a failed write; after a failure isDirty is still true, so
// a later call tries again.
bool Passcode::updateFile()
{
    KvMutexLocker writing(m_writeMutex.get());
    std::vector<std::pair<GfString, GfString>> entries;
    bool enable;
    bool report;
    uint32_t changes;
    {
        // Held just for the copy, so lookups and edits go on while the slow write runs; the write
        // lock keeps a second save out meanwhile.
        KvMutexLocker lock(m_dataMutex.get());
        if (!m_dirty)
            return false;
        entries.assign(m_codes.begin(), m_codes.end());
        enable = m_enable;
        report = m_report;
        changes = m_changes;
    }

    GfString path = XmlDataPaths::getInstance()->getPasscodeFile();
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Info, "Passcode::updateFile Write %s", path.c_str());
    XmlWriter writer;
    GfString target = SettingsFile::writeTarget(path);
    SettingsFile::removeStaleTemporaries(target);
    if (!writer.open(target, SettingsFile::c_Mode)) {
        SettingsFile::reportUnsaved("Passcode::updateFile", path);
        return false;
    }
    writer.sectionStart(c_TagTable, "passcode");
    writer.writeNumber(c_EnableId, enable ? 1 : 0);
    writer.writeNumber(c_ReportId, report ? 1 : 0);
    for (const auto& [user, code] : entries)
        writer.writeStringWithAttribute(c_CodeId, XmlWriter::attribute(c_UserAttribute, user).c_str(), code);
    writer.sectionEnd(c_TagTable, "passcode");
    if (!writer.close()) {
        SettingsFile::reportUnsaved("Passcode::updateFile", path);
        return false;
    }

    KvMutexLocker lock(m_dataMutex.get());
    // With the counter at 5 when the copy was made, an addCode during the write makes it 6: dirty
    // then stays set and the next save picks up that entry.
    if (m_changes == changes)
        m_dirty = false;
    return true;
}

// Flags from the file are set directly, without marking dirty or telling the cradle. An entry that
// addCode refuses is dropped and the result is still true.
bool Passcode::setParameter(int id, const char* text, const XmlAttributes* attributes)
{
    switch (id) {
    case c_EnableId:
    case c_ReportId: {
        bool value = XmlParser::toUnsigned(text) != 0;
        KvMutexLocker lock(m_dataMutex.get());
        (id == c_EnableId ? m_enable : m_report) = value;
        break;
    }
    case c_CodeId:
        addCode(XmlParser::getAttribute(attributes, c_UserAttribute), text ? text : "", false);
        break;
    default:
        break;
    }
    return true;
}

void Passcode::sendDock()
{
    if (isReporting())
        SettingsHost::get()->sendString(c_MasterPort, "dock");
}

// The master sees undock-ann for ann's code, undock-setup for the setup page and undock-none when
// no code was needed.
void Passcode::sendUndock(const GfString& user)
{
    if (isReporting())
        SettingsHost::get()->sendString(c_MasterPort, "undock-" + user);
}

void Passcode::releaseLatch()
{
    if (m_hasDockingStation)
        SettingsHost::get()->postEvent(new DockEvent(Event::Dock, DockEvent::c_passcodeCode, 0));
    else
        SettingsHost::get()->unlockCradle();
}

void Passcode::setDocked(bool fromSetup)
{
    if (fromSetup) {
        releaseLatch();
        sendUndock("setup");
        return;
    }
    bool open;
    bool keypad;
    {
        // Both answers come from one locked look at the list, so they agree with each other. One
        // code such as 12a4 is enough to bring up the keyboard instead of the keypad.
        KvMutexLocker lock(m_dataMutex.get());
        open = m_codes.empty() || !m_enable;
        keypad = std::all_of(
            m_codes.begin(), m_codes.end(), [](const auto& entry) { return GfStringOps::isNumeric(entry.second); });
    }
    if (open) {
        releaseLatch();
        sendUndock("none");
        return;
    }
    SettingsHost* host = SettingsHost::get();
    GfString popup = keypad ? host->privateKeypadPopupName() : host->privateKeyboardPopupName();
    // The popup receives this store as the owner for its callback, so the store has to outlive an
    // open popup.
    host->showKeyboard(popup, "", "Password", this, &Passcode::enterCode, nullptr);
}

// A null text counts as empty and matches nothing; a wrong code leaves the latch alone and sends
// no report. The list is searched as it stands now, not as it was when the popup opened.
void Passcode::enterCode(void* owner, const char* text)
{
    auto* store = static_cast<Passcode*>(owner);
    GfString user;
    if (!store || !store->getUserForCode(text ? text : "", user))
        return;
    store->releaseLatch();
    store->sendUndock(user);
}
