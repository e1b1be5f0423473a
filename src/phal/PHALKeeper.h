// The holder of the one platform object. Start-up stores the platform in it
// right after constructing it, on the main thread before any other thread
// exists; every other caller reads m_pPhal. Not locked for that reason.
#pragma once

class PHAL;

class PHALKeeper {
public:
    static PHALKeeper* getInstance();

    PHAL* m_pPhal = nullptr;

private:
    PHALKeeper() = default;
    static PHALKeeper* m_pInstance;
};
