// A SetupHost that writes down what the setup pages do, one line a call in
// the order made ("cmd ^SHO-8,1", "ch 21=1", "lvl 70=6", "flip __setup",
// "attach __warningMessage@__setup", ...), and page managers that write their
// calls into the same list. Lines come from the test's thread, the driven
// timers and the periodic thread, so the list has a lock.
#pragma once

#include "setup/SetupHost.h"
#include "setup/SetupPageId.h"
#include "setup/SetupPageManager.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The shared list behind the recording classes below. Writers append under the lock, and readers
// work on a copy, so a test can search the lines while another thread goes on adding.
class SetupRecord {
public:
    void add(const std::string& line)
    {
        // A line is appended whole under the lock, so the list order is the order in which the
        // calls got here, whatever thread they came from.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The lines that begin with prefix, without it.
    std::vector<std::string> with(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // Goes through the copy from lines() and so must not hold the lock itself: std::mutex is
        // not recursive, and locking it twice on one thread is undefined.
        for (const std::string& line : lines()) {
            // A line shorter than the prefix does not match. The prefix should end at a separator:
            // "ch 115" would also find "ch 1150=1" and return "0=1".
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line.substr(prefix.size()));
        }
        return found;
    }
    std::size_t count(const std::string& line) const
    {
        // Counts exact matches of the whole line, unlike with(), which matches the beginning.
        const std::vector<std::string> all = lines();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Actions are written to the record, while questions such as screenWidth() or isPopup() are
// answered from the public fields and leave no line. A test sets those fields before it drives the
// page. The record is held by reference and must outlive the host.
class RecordingSetupHost : public SetupHost {
public:
    explicit RecordingSetupHost(SetupRecord& record)
        : m_record(record)
    {
    }

    void command(const GfString& text) override { m_record.add("cmd " + std::string(text.c_str())); }
    void setChannel(uint16_t channel, int state) override
    {
        m_record.add("ch " + std::to_string(channel) + "=" + std::to_string(state));
    }
    void sendLevel(uint16_t level, uint8_t value) override
    {
        m_record.add("lvl " + std::to_string(level) + "=" + std::to_string(value));
    }
    // Has its own prefix so that a test can tell a 16-bit send from an 8-bit one with the same
    // number and value.
    void sendLevel16(uint16_t level, uint16_t value) override
    {
        m_record.add("lvl16 " + std::to_string(level) + "=" + std::to_string(value));
    }
    void applyDisplayTimeout(uint32_t value) override { m_record.add("displayTimeout " + std::to_string(value)); }
    void setIdleTimeout(uint32_t minutes) override { m_record.add("idleTimeout " + std::to_string(minutes)); }
    // The router pointer is not written down, so the line shows that a registration happened but
    // not whose.
    void registerRouter(Router*) override { m_record.add("register"); }
    void unregisterRouter(Router*) override { m_record.add("unregister"); }
    void flipToPage(const GfString& name) override { m_record.add("flip " + std::string(name.c_str())); }
    // "keyboard <popup>|<prompt>|<initial>"; the callback waits in m_keyboard
    // for the test to finish the entry.
    void showKeyboard(
        const GfString& popup, const char* initial, const char* prompt, void*, EntryCallback, EntryCallback) override
    {
        // A null prompt or initial text is written as empty, because building a std::string from a
        // null pointer is undefined. The line puts the prompt before the initial text, the reverse
        // of the parameter order. The callbacks are dropped, so enter() cannot finish an entry
        // opened through this overload.
        m_record.add(
            "entry " + std::string(popup.c_str()) + "|" + (prompt ? prompt : "") + "|" + (initial ? initial : ""));
    }
    void showKeyboard(const GfString& popup, const GfString& initial, const GfString& prompt, void* owner,
        KeyboardCallback onDone) override
    {
        m_record.add("keyboard " + std::string(popup.c_str()) + "|" + prompt.c_str() + "|" + initial.c_str());
        // Only the latest keyboard is kept; opening a second one replaces the first, whose
        // callback then does not run.
        m_keyboard = { owner, onDone };
    }
    // The entry of the last keyboard finished with text; false when none is
    // open.
    bool enter(const std::string& text)
    {
        const Keyboard open = m_keyboard;
        // Cleared before the callback runs, so that a keyboard opened from inside the callback
        // stays open for the next enter(). It also makes a second enter() return false instead of
        // finishing the same entry twice.
        m_keyboard = {};
        if (open.onDone == nullptr)
            return false;
        open.onDone(open.owner, text.c_str());
        return true;
    }
    void attachPopup(const GfString& popup, const GfString& page) override
    {
        // Writes the call only: m_popups and m_shownPopups stay as the test set them, so attaching
        // a popup does not make hasPopup() true.
        m_record.add("attach " + std::string(popup.c_str()) + "@" + std::string(page.c_str()));
    }
    void detachPopupAnywhere(const GfString& popup) override { m_record.add("detach " + std::string(popup.c_str())); }
    bool isPopup(const GfString& name) override { return m_popups.count(std::string(name.c_str())) != 0; }
    GfString currentPageName() override { return m_currentPage.c_str(); }
    bool leaveSetupPages() override
    {
        m_record.add("leave");
        return true;
    }
    void cancelCalibration() override { m_record.add("cancelCalibration"); }
    void invalidateScreen() override { m_record.add("redraw"); }
    void sendFocusColor(int code, uint32_t colour) override
    {
        // Eight hex digits and the terminating zero need 9 of the 16 bytes. Leading zeros are
        // kept, so 0xff is written as "000000ff".
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", colour);
        m_record.add("focus " + std::to_string(code) + " " + hex);
    }
    GfString secureDefaultPassword() override { return m_securePassword.c_str(); }
    void startCalibration() override { m_record.add("startCalibration"); }
    bool hasTouchAdjustment() override { return m_touchAdjustment; }
    void showTouchAdjustment() override { m_record.add("showTouchAdjustment"); }
    // Asks for popups on the current page, from a set separate from the one isPopup() uses. A test
    // that needs a popup to be both known and shown fills both.
    bool hasPopup(const GfString& popup) override { return m_shownPopups.count(std::string(popup.c_str())) != 0; }
    // Written as "hide" to keep it apart from the "detach" of detachPopupAnywhere().
    void detachPopup(const GfString& popup) override { m_record.add("hide " + std::string(popup.c_str())); }
    void reboot() override { m_record.add("reboot"); }
    void shutdown() override { m_record.add("shutdown"); }
    void sendShutdownString() override { m_record.add("shutdownString"); }
    int screenWidth() override { return m_width; }
    int screenHeight() override { return m_height; }
    // A level of port 0 stored on the panel: "set 112=1".
    void setLevelValue(uint16_t level, uint8_t value) override
    {
        // Stored as well as written down, so a later getLevelValue() returns it. Values passed to
        // sendLevel() do not get here.
        m_levels[level] = value;
        m_record.add("set " + std::to_string(level) + "=" + std::to_string(value));
    }
    bool getLevelValue(uint16_t level, uint8_t& value) override
    {
        const auto at = m_levels.find(level);
        // An unknown level leaves value untouched, so the caller must look at the result before
        // using it.
        if (at == m_levels.end())
            return false;
        value = at->second;
        return true;
    }

    struct Keyboard {
        // Both members default to null, and a null onDone is what enter() takes for "no keyboard
        // open".
        void* owner = nullptr;
        KeyboardCallback onDone = nullptr;
    };
    Keyboard m_keyboard;
    std::set<std::string> m_popups;
    // Shown on the current page.
    std::set<std::string> m_shownPopups;
    std::string m_securePassword;
    bool m_touchAdjustment = false;
    std::string m_currentPage = "__setup";
    int m_width = 800;
    int m_height = 480;
    // Starts empty, so a level is unknown until setLevelValue() or the test itself stores it.
    std::map<uint16_t, uint8_t> m_levels;

private:
    SetupRecord& m_record;
};

// A page manager that writes "<SetupName>.<call> ..." for each call.
class RecordingPage : public SetupPageManager {
public:
    // The name is taken once from the page id and begins each line, so several pages can share one
    // record and still be told apart.
    RecordingPage(SetupPageId id, SetupRecord& record)
        : m_name(setupPageName(id))
        , m_record(record)
    {
    }

    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        note("channel " + std::to_string(port) + "," + std::to_string(channel) + "," + std::to_string(state));
    }
    // The port is left out of the line, unlike in checkChannelInput(), so a test cannot check it
    // from a level line.
    void checkLevelInput(uint16_t, uint16_t level, uint8_t value, VORPNotification*) override
    {
        note("level " + std::to_string(level) + "=" + std::to_string(value));
    }
    void checkRepeatKey(uint16_t channel) override { note("repeat " + std::to_string(channel)); }
    void realize() override { note("realize"); }
    void periodicCheck() override { note("periodicCheck"); }
    void periodicCheckSensor() override { note("periodicCheckSensor"); }
    void periodicCheckNetwork() override { note("periodicCheckNetwork"); }
    void loadNetworkSettings() override { note("loadNetworkSettings"); }
    void handleCountdownTick(int value, int end) override
    {
        note("countdown " + std::to_string(value) + "," + std::to_string(end));
    }
    // Answered from the public field without a line, so being asked does not disturb a comparison
    // of the whole list.
    bool isMasterConnected() override { return m_masterConnected; }

    bool m_masterConnected = false;

private:
    void note(const std::string& text) { m_record.add(m_name + "." + text); }

    std::string m_name;
    SetupRecord& m_record;
};
