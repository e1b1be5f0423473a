// The holder of the one platform object. Start-up stores the platform in it
// right after constructing it, on the main thread before any other thread
// exists; every other caller only reads it. Not locked for that reason.
#pragma once

class PHAL;

class PHALKeeper {
public:
    static PHALKeeper* getInstance();

    PHAL* phal() const { return m_pPhal; }
    void setPhal(PHAL* phal) { m_pPhal = phal; }

private:
    PHAL* m_pPhal = nullptr;
    PHALKeeper() = default;
    static PHALKeeper* m_pInstance;
};
