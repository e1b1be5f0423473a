/*
 * Moves a finished recording out to its taker and plays a take back, event by event, into a
 * factory and the Logger.
 */
#include "loader/XmlPageFileRecording.h"

#include "base/Logger.h"

#include <utility>

XmlPageFileRecording::Take XmlPageFileRecording::take(long tags)
{
    Take out = std::move(m_take);
    // Moving does not zero the tag count, so a fresh take replaces the old one.
    m_take = Take();
    out.tags = tags;
    return out;
}

// The factory may be null only for a take of log lines alone.
void XmlPageFileRecording::replay(const Take& take, PanelModelFactory* factory)
{
    Logger* log = Logger::Instance();
    for (const Event& event : take.events) {
        if (const Line* line = std::get_if<Line>(&event))
            log->logHeld(line->category, line->level, line->text.c_str());
        else if (const PanelPageKind* kind = std::get_if<PanelPageKind>(&event))
            factory->beginPage(*kind);
        else if (const PanelButtonRecord* button = std::get_if<PanelButtonRecord>(&event))
            factory->addButton(*button);
        else if (const PanelPageRecord* page = std::get_if<PanelPageRecord>(&event))
            factory->addPage(*page);
        else
            factory->dropPage();
    }
}
