#include "setup/SetupAudio.h"

#include "base/Logger.h"
#include "kv/kvDir.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "xml/XmlDataPaths.h"

#include <algorithm>
#include <cstring>

struct SetupAudio::Shape {
    const char* systemPrefix;
    const char* projectName;
    // The NFC file is taken by its whole name, the others by prefix.
    bool projectWhole;
    uint16_t address;
    uint16_t onOffChannel;
    uint16_t LocalRecord::*onOff;
    uint16_t LocalRecord::*chosen;
    void (LocalInfo::*setOnOff)(uint16_t);
    void (LocalInfo::*setChosen)(uint16_t);
    const char* adding;
    const char* previewEmpty;
    const char* setEmpty;
    const char* updateEmpty;
};

namespace {

Logger* log()
{
    return Logger::Instance();
}

bool startsWith(const char* name, const char* prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

} // namespace

const SetupAudio::Shape& SetupAudio::shape(List list)
{
    static const Shape c_shapes[ListCount] = {
        { "singleBeep", "customSingle.wav", false, 404, 17, &LocalRecord::singleBeep, &LocalRecord::singleBeepID,
            &LocalInfo::setSingleBeep, &LocalInfo::setSingleBeepID, "Adding %s to the hit sound list",
            "SetupAudio::previewSingleBeep -- Hit Sound List is empty!",
            "SetupAudio::setSingleBeep -- Hit Sound List is empty!",
            "SetupAudio::updateHitSndList -- Hit Sound List is empty!" },
        { "doubleBeep", "customDouble.wav", false, 405, 18, &LocalRecord::doubleBeep, &LocalRecord::doubleBeepID,
            &LocalInfo::setDoubleBeep, &LocalInfo::setDoubleBeepID, "Adding %s to the miss sound list",
            "SetupAudio::previewDoubleBeep -- Miss Sound List is empty!",
            "SetupAudio::setDoubleBeep -- Miss Sound List is empty!",
            "SetupAudio::updateMissSndList -- Miss Sound List is empty!" },
        { "singleBeep", "customNfc.wav", true, 1146, 1147, &LocalRecord::nfcTagReadBeep, &LocalRecord::nfcTagReadBeepID,
            &LocalInfo::setNfcTagReadBeep, &LocalInfo::setNfcTagReadBeepID, "Adding %s to the nfc tag read sound list",
            "SetupAudio::previewNfcTagReadBeep -- Nfc Tag Read Sound List is empty!",
            "SetupAudio::setNfcTagReadBeep -- Nfc Tag Read Sound List is empty!",
            "SetupAudio::updateNfcTagReadSndList -- Nfc Tag Read Sound List is empty!" },
        { "singleBeep", "customSmartCard.wav", false, 1277, 1278, &LocalRecord::smartCardReadBeep,
            &LocalRecord::smartCardReadBeepID, &LocalInfo::setSmartCardReadBeep, &LocalInfo::setSmartCardReadBeepID,
            "Adding %s to the smart card read sound list",
            "SetupAudio::previewSmartCardReadBeep -- Smart Card Read Sound List is empty!",
            "SetupAudio::setSmartCardReadBeep -- Smart Card Read Sound List is empty!",
            "SetupAudio::updateSmartCardReadSndList -- Smart Card Read Sound List is empty!" },
    };
    return c_shapes[list];
}

SetupAudio::SetupAudio(Setup& owner, LocalInfo& settings, std::unique_ptr<Player> player, const XmlDataPaths& paths)
    : m_owner(owner)
    , m_localInfo(&settings)
    , m_player(std::move(player))
    , m_paths(paths)
{
}

SetupAudio::~SetupAudio() = default;

void SetupAudio::build(List list)
{
    const Shape& s = shape(list);
    std::vector<GfString>& names = m_lists[list];
    const auto scan = [&](const GfString& directory, bool system) {
        KvDirHandle dir;
        if (kvDirOpen(directory.c_str(), &dir) != 0)
            return;
        KvDirEntry entry {};
        while (kvDirRead(&dir, &entry) == 0) {
            const char* name = entry.name;
            const bool taken = system ? startsWith(name, s.systemPrefix) && std::strstr(name, ".wav") != nullptr
                : s.projectWhole      ? std::strcmp(name, s.projectName) == 0
                                      : startsWith(name, s.projectName);
            if (!taken)
                continue;
            log()->Log(LogCat::Setup, LogLevel::Diag, s.adding, name);
            names.emplace_back(name);
            if (system)
                ++m_systemCount[list];
        }
        kvDirClose(&dir);
    };
    m_systemCount[list] = 0;
    scan(m_paths.getSystemSoundPath(), true);
    std::stable_sort(names.begin(), names.end(),
        [](const GfString& a, const GfString& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    scan(m_paths.getProjectSoundPath(), false);
}

const std::vector<GfString>& SetupAudio::getSndList(List list)
{
    if (m_lists[list].empty())
        build(list);
    return m_lists[list];
}

bool SetupAudio::chosen(List list, GfString& name, GfString& path)
{
    const std::vector<GfString>& names = getSndList(list);
    if (names.empty())
        return false;
    if (m_index[list] > names.size() || m_index[list] == 0)
        m_index[list] = 1;
    name = names[m_index[list] - 1];
    path = (m_index[list] > m_systemCount[list] ? m_paths.getProjectSoundPath() : m_paths.getSystemSoundPath()) + name;
    return true;
}

void SetupAudio::preview(List list)
{
    GfString name;
    GfString path;
    if (!chosen(list, name, path)) {
        log()->Log(LogCat::Setup, LogLevel::Warn, "%s", shape(list).previewEmpty);
        return;
    }
    m_player->stop();
    m_player->play(path);
}

void SetupAudio::set(List list)
{
    GfString name;
    GfString path;
    if (!chosen(list, name, path)) {
        log()->Log(LogCat::Setup, LogLevel::Warn, "%s", shape(list).setEmpty);
        return;
    }
    m_player->apply(list, path);
    (m_localInfo->*shape(list).setChosen)(static_cast<uint16_t>(m_index[list]));
}

void SetupAudio::update(List list)
{
    GfString name;
    GfString path;
    if (!chosen(list, name, path)) {
        log()->Log(LogCat::Setup, LogLevel::Warn, "%s", shape(list).updateEmpty);
        return;
    }
    // The name as the file has it: a command ends only at its zero byte, so
    // no byte of a name can cut the one that shows it.
    const size_t dot = name.find('.');
    m_owner.setButtonText(shape(list).address, dot == GfString::npos ? name : name.substr(0, dot));
    if (m_localInfo->get(shape(list).chosen) != 0)
        set(list);
}

void SetupAudio::realize()
{
    for (int list = 0; list < ListCount; ++list) {
        const uint16_t stored = m_localInfo->get(shape(static_cast<List>(list)).chosen);
        m_index[list] = stored == 0 ? 1 : stored;
    }
    for (int list = 0; list < ListCount; ++list)
        update(static_cast<List>(list));
    for (int list = 0; list < ListCount; ++list) {
        if (m_localInfo->get(shape(static_cast<List>(list)).onOff) != 0)
            set(static_cast<List>(list));
    }
}

void SetupAudio::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    if (state == 0)
        return;
    for (int i = 0; i < ListCount; ++i) {
        const List list = static_cast<List>(i);
        const Shape& s = shape(list);
        if (channel == s.address) {
            ++m_index[list];
            update(list);
            preview(list);
            return;
        }
        if (channel == s.onOffChannel) {
            const bool on = m_localInfo->get(s.onOff) == 0;
            (m_localInfo->*s.setOnOff)(on ? 1 : 0);
            if (on)
                set(list);
            m_owner.updateScreen();
            return;
        }
    }
}
