// The control link's counters by statistics id (1 messages received, 2
// processed, 3 sent, 4 timed out, 5 dropped, 6 invalid packets, 7 blinks
// received, 8 blinks missed, 9 master-status requests sent, 10 replies), as
// the panel's statistics registry (StatManager) numbers them.
#pragma once

class VorpLinkStatistics {
public:
    enum Id : int {
        VorpMsgsRecStat = 1,
        VorpMsgsProcStat = 2,
        VorpMsgsTxStat = 3,
        VorpMsgsTimeoutStat = 4,
        VorpMsgsDroppedStat = 5,
        InvalidPktsRecStat = 6,
        BlinkMsgsRecStat = 7,
        BlinkMsgsMissedStat = 8,
        MasterStatusMsgSent = 9,
        MasterStatusMsgRec = 10,
    };
};
