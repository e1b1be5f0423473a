// What reading one page file made, kept for the loading thread: the model
// layer's calls (PanelModelFactory) and the log lines, in the one order the
// reader made them, and the file's tag count. A helper thread reads a page
// file into a recording; the loading thread replays it into the panel's
// factory and the Logger when the file's turn comes, so the panel gets the
// same models and the log the same lines, in the same order, as when that
// thread reads the file itself.
#pragma once

#include "base/GfString.h"
#include "base/LoggerHeldLines.h"
#include "loader/PanelModelFactory.h"

#include <exception>
#include <variant>
#include <vector>

class XmlPageFileRecording : public PanelModelFactory, public LoggerHeldLines {
public:
    struct Line {
        int category;
        int level;
        GfString text;
    };
    struct Drop { };
    using Event = std::variant<Line, PanelPageKind, PanelButtonRecord, PanelPageRecord, Drop>;

    // One file's take.
    struct Take {
        std::vector<Event> events;
        long tags = 0;
        // What stopped the read, thrown again on the loading thread.
        std::exception_ptr failure;
    };

    void beginPage(PanelPageKind kind) override { m_take.events.emplace_back(kind); }
    void addButton(const PanelButtonRecord& button) override { m_take.events.emplace_back(button); }
    void addPage(const PanelPageRecord& page) override { m_take.events.emplace_back(page); }
    void dropPage() override { m_take.events.emplace_back(Drop {}); }
    void heldLine(int category, int level, const char* text) override
    {
        m_take.events.emplace_back(Line { category, level, GfString(text) });
    }

    // Hands on what was recorded since the last take and starts afresh.
    Take take(long tags);

    // The calls to factory and the lines to the Logger, in their order.
    static void replay(const Take& take, PanelModelFactory* factory);

private:
    Take m_take;
};
