// The screen painter's fallbacks to software as statistics of the program's
// registry: one total per reason, registered when this is made, so that the
// statistics dump lists them from the start.
#pragma once

#include "imx/C2dFallbackCounter.h"
#include "settings/StatManager.h"

class C2dFallbackStatistics : public C2dFallbackCounter {
public:
    // Not owned; outlives this.
    explicit C2dFallbackStatistics(StatManager& stats);

    void count(C2dDecline reason) override;

    // The statistic of a reason; Unused for None.
    static StatManager::stats statOf(C2dDecline reason);

private:
    StatManager& m_stats;
};
