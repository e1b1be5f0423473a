#include "vorp/VorpHeartbeat.h"

#include "kv/kvSysRoot.h"
#include "kv/kvTimeScale.h"

#include <cstdio>

bool VorpHeartbeat::due() const
{
    return !m_written || std::chrono::steady_clock::now() - m_last >= std::chrono::milliseconds(kvScaledMs(1000));
}

void VorpHeartbeat::write(const std::string& line)
{
    if (!due())
        return;
    m_written = true;
    m_last = std::chrono::steady_clock::now();
    if (std::FILE* f = std::fopen(kvSysPath(m_path).c_str(), "w")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}
