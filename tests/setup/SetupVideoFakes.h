// A video expansion of four slots that answers from its fields and records
// what the pages do to it, and a setup owner that records the pages' output
// and drives the held-button repeat and the commit timer by hand; both write
// to one list, so the order of card calls and page output shows.
#pragma once

#include "phal/PHALVideoRGB.h"
#include "setup/SetupVideo.h"
#include "setup/SetupVideoOwner.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using VideoLines = std::vector<std::string>;

// The one list that the card and the owner both write to. Its mutex allows lines to come from
// several threads, and each line is added whole.
class VideoRecord {
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    // Returns a copy, so a caller can go through it while other threads add lines.
    VideoLines lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The lines that begin with prefix, without it.
    VideoLines with(const std::string& prefix)
    {
        VideoLines out;
        for (const std::string& line : lines())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(prefix.size()));
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    VideoLines m_lines;
};

class FakeVideoInputs : public PHALVideoRGB {
public:
    // RGB and video adjustments share one index range, so a single array per slot holds both.
    static constexpr int c_count = c_rgbAdjustments + c_videoAdjustments;

    // What one slot answers. The values start at 0 and the constructor sets each maximum to 100; a
    // test changes the fields directly, which leaves no line in the record.
    struct Slot {
        int type = 0;
        int input = 0;
        std::array<int, c_count> values {};
        std::array<int, c_count> maxima {};
        std::map<int, bool> options;
        int rawLevel = 0;
        int sourceIndex = 0;
        int sourceCount = 0;
        std::string name, subName, title, details;
        bool modeEnabled = false;
    };

    explicit FakeVideoInputs(VideoRecord& record)
        : m_record(record)
    {
        for (Slot& slot : slots)
            slot.maxima.fill(100);
    }

    // Comes from its own field, not from the array, so a test can report fewer slots than the four
    // that exist.
    int getSlotCount() override { return slotCount; }
    int getSlotType(uint8_t slot) override { return at(slot).type; }
    int getInputType(uint8_t slot) override { return at(slot).input; }
    void activateSlot(uint8_t slot) override { note("activate", slot); }
    void commitSlot(uint8_t slot) override { note("commit", slot); }
    GfString getSlotName(uint8_t slot) override { return at(slot).name.c_str(); }
    GfString getSlotSubName(uint8_t slot) override { return at(slot).subName.c_str(); }
    GfString getSlotTitle(uint8_t slot) override { return at(slot).title.c_str(); }
    GfString getSlotDetails(uint8_t slot) override { return at(slot).details.c_str(); }
    int getAdjustment(uint8_t slot, int adjustment) override { return at(slot).values.at(adjustment); }
    int getAdjustmentMax(uint8_t slot, int adjustment) override { return at(slot).maxima.at(adjustment); }
    // The line is added before the value changes. Neither step is held to the maximum or to 0, so
    // a page that steps too far shows up in the value.
    void stepAdjustmentUp(uint8_t slot, int adjustment) override
    {
        note("up", slot, adjustment);
        ++at(slot).values.at(adjustment);
    }
    void stepAdjustmentDown(uint8_t slot, int adjustment) override
    {
        note("down", slot, adjustment);
        --at(slot).values.at(adjustment);
    }
    void setAdjustment(uint8_t slot, int adjustment, uint8_t value) override
    {
        note("set", slot, adjustment, value);
        at(slot).values.at(adjustment) = value;
    }
    // An option not used before is created as off, so its first toggle turns it on.
    void toggleOption(uint8_t slot, int option) override
    {
        note("toggle", slot, option);
        at(slot).options[option] = !at(slot).options[option];
    }
    void setOption(uint8_t slot, int option, bool on) override
    {
        note("option", slot, option, on ? 1 : 0);
        at(slot).options[option] = on;
    }
    bool getOption(uint8_t slot, int option) override { return at(slot).options[option]; }
    void runAction(uint8_t slot, int action) override { note("action", slot, action); }
    int getRawLevel(uint8_t slot) override { return at(slot).rawLevel; }
    int getSourceIndex(uint8_t slot) override { return at(slot).sourceIndex; }
    int getSourceCount(uint8_t slot) override { return at(slot).sourceCount; }
    // Builds a name that tells slot and index apart: slot 2, index 1 gives "source2.1". Mode names
    // follow the same pattern.
    GfString getSourceName(uint8_t slot, int index) override
    {
        return ("source" + std::to_string(slot) + "." + std::to_string(index)).c_str();
    }
    GfString getModeName(uint8_t slot, int value) override
    {
        return ("mode" + std::to_string(slot) + "." + std::to_string(value)).c_str();
    }
    bool isModeEnabled(uint8_t slot) override { return at(slot).modeEnabled; }

    // The checked access throws std::out_of_range for a slot above 3, so a wrong slot number fails
    // the test instead of reading past the array.
    Slot& at(uint8_t slot) { return slots.at(slot); }

    std::array<Slot, 4> slots;
    int slotCount = 4;

private:
    void note(const char* what, int a, int b = -1, int c = -1)
    {
        std::string line = std::string("card ") + what + " " + std::to_string(a);
        // Arguments left at -1 are skipped, so lines differ in length: setting adjustment 3 of
        // slot 1 to 40 gives "card set 1 3 40", while a commit of slot 1 gives "card commit 1".
        for (int value : { b, c })
            if (value >= 0)
                line += " " + std::to_string(value);
        m_record.add(line);
    }

    VideoRecord& m_record;
};

// Stands in for the owner of the pages. The test must set page after building both, as the page
// needs its owner first; until then presses are recorded but the repeat and the commit timer reach
// no page.
class RecordingVideoOwner : public SetupVideoOwner {
public:
    RecordingVideoOwner(VideoRecord& record, PHALVideoRGB* video)
        : m_record(record)
        , m_video(video)
    {
    }

    void command(const GfString& text) override { m_record.add(std::string("cmd ") + text.c_str()); }
    void setChannel(uint16_t channel, int state) override
    {
        m_record.add("ch " + std::to_string(channel) + " " + std::to_string(state));
    }
    void sendLevel(uint16_t level, uint8_t value) override
    {
        m_record.add("lvl " + std::to_string(level) + " " + std::to_string(value));
    }
    void attachPopup(const GfString& popup, const GfString& page) override
    {
        m_record.add(std::string("show ") + popup.c_str() + "|" + page.c_str());
    }
    void detachPopup(const GfString& popup) override { m_record.add(std::string("hide ") + popup.c_str()); }
    GfString currentPageName() override { return currentPage.c_str(); }
    // The flag is written as a trailing 1 or 0, so a test can check it along with the page name.
    void flipToPage(const GfString& page, bool flag) override
    {
        m_record.add(std::string("flip ") + page.c_str() + (flag ? " 1" : " 0"));
    }
    void updateVideoWindows(bool force) override { m_record.add(force ? "windows 1" : "windows 0"); }
    void endSetup() override { m_record.add("endSetup"); }

    // Channel and count are set before the page is called, because the first step happens inside
    // this call and has to see a repeat count of 0.
    void startRepeat(uint16_t channel) override
    {
        m_record.add("repeat start " + std::to_string(channel));
        m_repeatChannel = channel;
        m_repeatCount = 0;
        if (page != nullptr)
            page->checkRepeatKey(channel);
    }
    void stopRepeat() override
    {
        m_record.add("repeat stop");
        // Channel 0 means that no key is held. The count keeps its last value until the next
        // start.
        m_repeatChannel = 0;
    }
    uint32_t repeatCount() override { return m_repeatCount; }
    // One tick of the repeat timer: the count rises, then the held key steps.
    bool repeatTick()
    {
        // Read once, so the tested channel is also the one passed on. A stop from another thread
        // after this point does not take back the step under way.
        const uint16_t channel = m_repeatChannel.load();
        if (channel == 0 || page == nullptr)
            return false;
        // Raised before the page is called, so the first tick after a press steps with a count of
        // 1.
        ++m_repeatCount;
        page->checkRepeatKey(channel);
        return true;
    }

    bool commitTimerRunning() override { return m_commitTimer; }
    // The period is only recorded; no time passes here, and an expiry comes when a test calls
    // commitTick.
    void startCommitTimer(uint32_t periodMs) override
    {
        m_record.add("timer start " + std::to_string(periodMs));
        m_commitTimer = true;
    }
    void stopCommitTimer() override
    {
        m_record.add("timer stop");
        // What another thread does while the timer is about to stop.
        if (beforeStop) {
            // The hook is taken out and cleared before it runs, so it fires once and may itself
            // cause another stop without calling itself again.
            auto hook = std::move(beforeStop);
            beforeStop = nullptr;
            hook();
        }
        // Cleared after the hook, so during the hook the timer still counts as running and
        // commitTick can still reach the page. A start made inside the hook is undone here.
        m_commitTimer = false;
    }
    // One expiry of timer 4, when it runs.
    bool commitTick()
    {
        if (!m_commitTimer || page == nullptr)
            return false;
        page->onCommitTimer();
        return true;
    }

    PHALVideoRGB* video() override { return m_video; }
    bool supportsVideoRgb() override { return videoRgb; }
    int videoInputCount() override { return 2; }
    // Every index other than 0 gives the second name; with a count of 2 that means index 1.
    GfString videoInputName(int index) override { return index == 0 ? "Composite" : "S Video"; }

    // A plain pointer, not owned and not atomic, so it has to be set before other threads begin to
    // drive the repeat or the timer.
    SetupVideo* page = nullptr;
    // Runs once, inside the next stopCommitTimer, on the thread that makes that call.
    std::function<void()> beforeStop;
    std::string currentPage = "__videoSetup";
    bool videoRgb = false;

private:
    VideoRecord& m_record;
    PHALVideoRGB* m_video;
    // The repeat and the timer are driven from other threads in the stress test.
    std::atomic<uint16_t> m_repeatChannel { 0 };
    std::atomic<uint32_t> m_repeatCount { 0 };
    std::atomic<bool> m_commitTimer { false };
};
