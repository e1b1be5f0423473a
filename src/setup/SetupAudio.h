// The feedback sounds page: the files the platform plays as its hit sound
// (single beep), miss sound (double beep), NFC-tag-read and smart-card-read
// sounds, and whether each is on. Each purpose has its list of candidates:
// the system sounds sorted by name, then the project's custom file; a press
// on the list's button steps to the next entry (wrapping), shows it and plays
// it, and the choice goes to the platform.
//
// All on the thread that realises the pages and delivers their channels.
#pragma once

#include "base/GfString.h"
#include "setup/SetupPageManager.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class LocalInfo;
class Setup;
class XmlDataPaths;

class SetupAudio : public SetupPageManager {
public:
    enum List : int { Hit = 0, Miss, NfcTagRead, SmartCardRead, ListCount };

    // Where the page's choices go: the sound manager plays, the platform
    // keeps the sound of a purpose.
    class Player {
    public:
        virtual ~Player() = default;
        virtual void stop() = 0;
        virtual void play(const GfString& path) = 0;
        virtual void apply(List list, const GfString& path) = 0;
    };

    // The settings record its choices are kept in, where they go, and the
    // data paths whose system and project sound directories (ending in "/")
    // it lists, asked each time a list is built.
    SetupAudio(Setup& owner, LocalInfo& settings, std::unique_ptr<Player> player, const XmlDataPaths& paths);
    ~SetupAudio() override;

    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;

    // The list, built when empty.
    const std::vector<GfString>& getSndList(List list);
    void preview(List list);
    void set(List list);
    void update(List list);

    uint32_t index(List list) const { return m_index[list]; }
    uint32_t systemCount(List list) const { return m_systemCount[list]; }

private:
    struct Shape;
    static const Shape& shape(List list);
    void build(List list);
    // The chosen entry's path; false when the list is empty.
    bool chosen(List list, GfString& name, GfString& path);

    Setup& m_owner;
    LocalInfo* m_localInfo;
    std::unique_ptr<Player> m_player;
    const XmlDataPaths& m_paths;
    std::array<uint32_t, ListCount> m_index { 1, 1, 1, 1 };
    std::array<uint32_t, ListCount> m_systemCount { 0, 0, 0, 0 };
    std::array<std::vector<GfString>, ListCount> m_lists;
};
