#include "setup/SetupPasscode.h"

#include "base/Logger.h"
#include "settings/LocalInfo.h"
#include "settings/Passcode.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsPlatform.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <cctype>
#include <string>

namespace {

constexpr const char* c_noCode = "(None)";
constexpr const char* c_hiddenCode = "******";

SetupPasscode* self(void* owner)
{
    return static_cast<SetupPasscode*>(owner);
}

bool sameUser(const GfString& a, const GfString& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

SetupPasscode::SetupPasscode(Setup& owner, Passcode* store, LocalInfo& settings)
    : m_owner(owner)
    , m_settings(&settings)
    , m_store(store)
{
}

void SetupPasscode::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    if (m_store == nullptr)
        return;
    const bool press = state != 0;
    switch (channel) {
    case 27:
        if (press)
            m_store->setDocked(true);
        m_owner.host().setChannel(channel, state);
        return;
    case 71:
    case 1071:
        if (press)
            m_store->updateFile();
        return;
    case 350:
    case 351:
        m_owner.repeatKeyInput(channel, state);
        return;
    case 352:
        if (press) {
            m_store->setEnable(!m_store->isEnabled());
            updateList();
        }
        return;
    case 353:
        if (press) {
            m_store->setReport(!m_store->isReporting());
            updateList();
        }
        return;
    case 448:
        if (press) {
            toggleLatch();
            updateList();
        }
        return;
    default:
        break;
    }
    if (!press)
        return;
    if (channel >= c_firstNameButton && channel < c_firstNameButton + c_rows)
        enterName(m_topRow.load() + (channel - c_firstNameButton));
    else if (channel >= c_firstCodeButton && channel < c_firstCodeButton + c_rows)
        enterCode(m_topRow.load() + (channel - c_firstCodeButton));
}

void SetupPasscode::checkRepeatKey(uint16_t channel)
{
    if (channel == 350) {
        const uint32_t top = m_topRow.load();
        if (top > 0)
            m_topRow = top - 1;
    } else if (channel == 351) {
        ++m_topRow;
    } else {
        return;
    }
    updateList();
}

void SetupPasscode::periodicCheck()
{
    if (m_store != nullptr && m_store->isListChanged())
        updateList();
}

void SetupPasscode::updateList()
{
    if (m_store == nullptr)
        return;
    // The list ends above the last row, which stays free for a new user.
    const auto count = static_cast<uint32_t>(m_store->getCount());
    if (m_topRow.load() + 4 > count)
        m_topRow = count > 4 ? count - 4 : 0;
    const uint32_t top = m_topRow.load();
    for (uint32_t row = 0; row < c_rows; ++row) {
        const uint32_t index = top + row;
        GfString user;
        GfString code;
        GfString userText;
        GfString codeText;
        if (m_store->getUser(static_cast<int>(index), user)) {
            m_store->getCode(static_cast<int>(index), code);
            userText = GfString(std::to_string(index + 1).c_str()) + ":  " + setupCommandText(user);
            codeText = code.empty() ? c_noCode : c_hiddenCode;
        }
        m_owner.setButtonText(c_firstUserText + row, userText);
        m_owner.setButtonText(c_firstCodeText + row, codeText);
    }
    const bool enabled = m_store->isEnabled();
    m_owner.host().setChannel(352, enabled ? 1 : 0);
    m_owner.host().setChannel(353, m_store->isReporting() ? 1 : 0);
    m_owner.host().sendLevel(
        c_latchLevel, static_cast<uint8_t>(enabled ? 2 : m_settings->get(&LocalRecord::tableDockLatchEnable)));
    m_store->clearListChanged();
}

void SetupPasscode::clearUsers()
{
    if (m_store == nullptr)
        return;
    m_store->clear();
    m_store->updateFile();
}

void SetupPasscode::toggleLatch()
{
    const bool enabled = m_store->isEnabled();
    if (enabled)
        return;
    m_settings->setTableDockLatchEnable(m_settings->get(&LocalRecord::tableDockLatchEnable) == 0 ? 1 : 0);
    if (DockingStation* station = SettingsPlatform::dockingStation())
        SettingsHost::get()->setDockingStationEnable(station, enabled);
}

void SetupPasscode::enterName(uint32_t index)
{
    {
        std::lock_guard<std::mutex> lock(m_newUserMutex);
        m_newUser.clear();
    }
    m_nameRow = index;
    GfString user;
    m_store->getUser(static_cast<int>(index), user);
    m_owner.host().showKeyboard(m_owner.getKeyboardPopupName(), user, "USER", this, nameCallback);
}

void SetupPasscode::enterCode(uint32_t index)
{
    if (index >= static_cast<uint32_t>(m_store->getCount())) {
        enterName(index);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_newUserMutex);
        m_newUser.clear();
    }
    m_codeRow = index;
    // A code is a secret: the private keyboard shows only stars.
    m_owner.host().showKeyboard(m_owner.getPrivateKeyboardPopupName(), GfString(), "PASSWORD", this, codeCallback);
}

int SetupPasscode::userNameEntered(const char* text)
{
    if (m_store == nullptr)
        return 0;
    const GfString entered = text ? text : "";
    const uint32_t row = m_nameRow.exchange(0);
    GfString user;
    if (m_store->getUser(static_cast<int>(row), user)) {
        GfString code;
        m_store->getCode(static_cast<int>(row), code);
        if (entered.empty()) {
            m_store->removeUser(user, true);
        } else if (!sameUser(entered, user) && m_store->addCode(entered, code, true)) {
            // The new name holds the code before the old one goes, so a
            // name the store refuses loses nobody.
            m_store->removeUser(user, true);
        }
        updateList();
        return 1;
    }
    if (entered.empty()) {
        updateList();
        return 1;
    }
    // A new user: its code comes next, on the private keyboard.
    {
        std::lock_guard<std::mutex> lock(m_newUserMutex);
        m_newUser = entered;
    }
    m_codeRow = 0;
    m_owner.host().showKeyboard(m_owner.getPrivateKeyboardPopupName(), GfString(), "PASSWORD", this, codeCallback);
    return 1;
}

int SetupPasscode::userCodeEntered(const char* text)
{
    if (m_store == nullptr)
        return 0;
    const GfString entered = text ? text : "";
    GfString newUser;
    {
        std::lock_guard<std::mutex> lock(m_newUserMutex);
        newUser.swap(m_newUser);
    }
    const uint32_t row = m_codeRow.exchange(0);
    const PasswordRuleSet* rules = m_owner.getPasswordRules();
    if (rules == nullptr || !rules->accepts(entered.c_str(), entered.size())) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Info, "SetupPasscode::userCodeEntered refused by the rules");
        m_owner.showPasswordRuleWarning();
        updateList();
        return 0;
    }
    GfString user = newUser;
    if (user.empty() && !m_store->getUser(static_cast<int>(row), user)) {
        updateList();
        return 0;
    }
    // The store refuses an empty code: the entry keeps the one it had.
    const bool stored = m_store->addCode(user, entered, true);
    updateList();
    return stored ? 1 : 0;
}

void SetupPasscode::nameCallback(void* owner, const char* text)
{
    self(owner)->userNameEntered(text);
}

void SetupPasscode::codeCallback(void* owner, const char* text)
{
    self(owner)->userCodeEntered(text);
}
