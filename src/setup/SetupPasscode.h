// The user access list page: the users and codes of the passcode store
// (Passcode, which guards the release from the cradle), five rows at a time
// with a scroll pair, code checking and reporting switched on and off, the
// table-dock latch, the save of "passcode.leq" (71, 1071) and the release
// from the cradle as the user "setup" (27).
//
// A name button renames its user (the code stays) or, with an empty name,
// deletes it; the code button of the empty row below the list, or a name
// entered there, starts a new user, whose code is asked for at once. The
// store holds no entry without a code, so the new name waits in the page
// until its first code passes the password rules; a refused or abandoned
// code adds no user.
//
// Codes are typed on the private keyboard and show only as "******"; the
// list is kept in the store, which writes its file only when it is saved.
//
// Threads: presses and keyboard completions on the event loop, repeat ticks
// and the periodic check on the setup timers; the row numbers are atomics
// and each store operation takes the store's lock (a rename, remove then
// add, is two).
#pragma once

#include "base/GfString.h"
#include "setup/SetupPageManager.h"

#include <atomic>
#include <mutex>

class LocalInfo;
class Passcode;
class Setup;

class SetupPasscode : public SetupPageManager {
public:
    static constexpr int c_rows = 5;
    static constexpr uint32_t c_firstUserText = 380;
    static constexpr uint32_t c_firstCodeText = 385;
    static constexpr uint16_t c_firstNameButton = 340;
    static constexpr uint16_t c_firstCodeButton = 345;
    static constexpr uint16_t c_latchLevel = 448;

    // store: the panel's (null: the page has no list).
    SetupPasscode(Setup& owner, Passcode* store, LocalInfo& settings);

    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void checkRepeatKey(uint16_t channel) override;
    void updateButtons() override { updateList(); }
    // Every 2 s: the list again when the store changed.
    void periodicCheck() override;

    void updateList();
    // Empties the list and writes the file at once.
    void clearUsers();
    // A new security profile starts with no user codes.
    void clearUserCodes() override { clearUsers(); }

    // The completions; 1 when the text was taken.
    int userNameEntered(const char* text);
    int userCodeEntered(const char* text);

    uint32_t topRow() const { return m_topRow.load(); }

private:
    void enterName(uint32_t index);
    void enterCode(uint32_t index);
    void toggleLatch();

    static void nameCallback(void* owner, const char* text);
    static void codeCallback(void* owner, const char* text);

    Setup& m_owner;
    LocalInfo* m_settings;
    Passcode* m_store;
    std::atomic<uint32_t> m_topRow { 0 };
    std::atomic<uint32_t> m_nameRow { 0 };
    std::atomic<uint32_t> m_codeRow { 0 };
    // A new user's name until its first code is taken.
    std::mutex m_newUserMutex;
    GfString m_newUser;
};
