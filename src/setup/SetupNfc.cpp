/*
 * Keeps the stored setting, the platform's reader and the page's channel in step. A press stores
 * the new value before updateScreen, which reads the setting back. Tag text is copied under
 * m_mutex and drawn after the lock is released.
 */
#include "setup/SetupNfc.h"

#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

namespace {

void applyToReader(bool on)
{
    // Without a platform the setting is still stored and shown.
    if (PHAL* phal = PHALKeeper::getInstance()->phal())
        phal->nfcEnable(on);
}

} // namespace

SetupNfc::SetupNfc(Setup& owner, LocalInfo& settings)
    : m_owner(owner)
    , m_settings(&settings)
{
}

void SetupNfc::realize()
{
    updateScreen();
    showTag();
    applyToReader(m_settings->get(&LocalRecord::nfcEnable) != 0);
}

void SetupNfc::updateScreen()
{
    m_owner.host().setChannel(c_channel, m_settings->get(&LocalRecord::nfcEnable) & 0xFF);
}

void SetupNfc::setTagText(const GfString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tagText = text;
}

void SetupNfc::showNfcTag(const char* text)
{
    setTagText(text ? text : "");
    showTag();
}

void SetupNfc::showTag()
{
    GfString text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        text = m_tagText;
    }
    // A tag's bytes come from outside: as data only.
    m_owner.setButtonText(c_channel, setupCommandText(text));
}

void SetupNfc::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    if (channel != c_channel || state == 0)
        return;
    const uint16_t enabled = m_settings->get(&LocalRecord::nfcEnable);
    // Swaps 0 and 1; a larger stored value such as 5 becomes 0, since 1 - 5 would wrap to 65532.
    const uint16_t next = enabled <= 1 ? static_cast<uint16_t>(1 - enabled) : 0;
    m_settings->setNfcEnable(next);
    applyToReader(next != 0);
    updateScreen();
}
