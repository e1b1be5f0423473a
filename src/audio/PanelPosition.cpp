/*
 * Answers whether a panel with a position sensor is lowered, by negating an installed query that a
 * lock guards.
 */
#include "audio/PanelPosition.h"

#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

#include <mutex>

namespace {

std::mutex s_lock;
PanelPosition::RaisedQuery s_raised;

bool isRaised()
{
    PanelPosition::RaisedQuery query;
    {
        // Copied under the lock but called outside it, so a query may itself call setRaisedQuery.
        std::lock_guard lock(s_lock);
        query = s_raised;
    }
    return !query || query();
}

} // namespace

namespace PanelPosition {

void setRaisedQuery(RaisedQuery query)
{
    std::lock_guard lock(s_lock);
    s_raised = std::move(query);
}

bool isLowered()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (phal == nullptr || !phal->hasPositionSensor())
        return false;
    return !isRaised();
}

} // namespace PanelPosition
