// A view that records what its frame buffer tells it.
#pragma once

#include "rfbclient/RfbBufferView.h"

#include <mutex>
#include <vector>

class RecordingView : public RfbBufferView {
public:
    void rfbStateChanged(RfbBuffer*, int state) override
    {
        std::lock_guard lock(m_mutex);
        m_states.push_back(state);
    }
    void rfbAreaChanged(RfbBuffer*, const GfRect& area) override
    {
        std::lock_guard lock(m_mutex);
        m_areas.push_back(area);
    }
    std::vector<int> states()
    {
        std::lock_guard lock(m_mutex);
        return m_states;
    }
    std::vector<GfRect> areas()
    {
        std::lock_guard lock(m_mutex);
        return m_areas;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_states;
    std::vector<GfRect> m_areas;
};
