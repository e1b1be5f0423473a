/*
 * Turns a decline reason into a statistic through one table, which the constructor uses to
 * register the totals and count uses to find the one to raise.
 */
#include "imx/C2dFallbackStatistics.h"

namespace {

// Indexed by the value of C2dDecline, so the order must match the enumeration.
constexpr StatManager::stats c_stats[c_c2dDeclineCount] = {
    StatManager::Unused,
    StatManager::C2dFallbackMarksStat,
    StatManager::C2dFallbackImageClassStat,
    StatManager::C2dFallbackGreyStat,
    StatManager::C2dFallbackNotPreparedStat,
    StatManager::C2dFallbackSurfaceStat,
    StatManager::C2dFallbackScaleStat,
    StatManager::C2dFallbackErrorStat,
};

} // namespace

C2dFallbackStatistics::C2dFallbackStatistics(StatManager& stats)
    : m_stats(stats)
{
    // Registered already (a second start-up in one process): the counts
    // go on.
    for (int reason = 1; reason < c_c2dDeclineCount; ++reason)
        m_stats.registerStat(c_stats[reason], false);
}

StatManager::stats C2dFallbackStatistics::statOf(C2dDecline reason)
{
    const auto index = static_cast<int>(reason);
    // A value past the table gives Unused, which count ignores.
    return index < c_c2dDeclineCount ? c_stats[index] : StatManager::Unused;
}

void C2dFallbackStatistics::count(C2dDecline reason)
{
    const StatManager::stats id = statOf(reason);
    if (id != StatManager::Unused)
        m_stats.incStat(id);
}
