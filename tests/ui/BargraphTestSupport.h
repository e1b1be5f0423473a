// Pieces of the level-widget tests: bargraphs made from tokens as a page file
// gives them, a driven clock for the level controllers, and a wait with its
// own deadline for what a level worker does.
#pragma once

#include "ViewTestSupport.h"

#include "support/Eventually.h"
#include "ui/controllers/LevelClock.h"
#include "ui/controllers/LevelController.h"
#include "ui/views/BargraphView.h"
#include "ui/widgets/Bargraph.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bartest {

using Tokens = std::initializer_list<std::pair<int, const char*>>;

// Time moves only when a controller sleeps.
class DrivenClock : public LevelClock {
public:
    int64_t nowMs() override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void sleepMs(int64_t ms) override
    {
        std::lock_guard lock(m_mutex);
        m_sleeps.push_back(ms);
        m_now += ms;
    }
    std::vector<int64_t> sleeps()
    {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }

private:
    std::mutex m_mutex;
    int64_t m_now = 0;
    std::vector<int64_t> m_sleeps;
};

// A bargraph that notes every position the controller moves it to.
class TracedBargraph : public Bargraph {
public:
    using Bargraph::Bargraph;
    void setLevelPosition(float position) override
    {
        {
            std::lock_guard lock(m_traceMutex);
            m_positions.push_back(static_cast<int>(position));
        }
        Bargraph::setLevelPosition(position);
    }
    std::vector<int> positions()
    {
        std::lock_guard lock(m_traceMutex);
        return m_positions;
    }

private:
    std::mutex m_traceMutex;
    std::vector<int> m_positions;
};

template <class B = Bargraph>
std::unique_ptr<B> makeBar(int l, int t, int w, int h, Tokens tokens, GfRgb empty = 0xFF303840, GfRgb full = 0xFF30A050)
{
    auto bar = std::make_unique<B>(nullptr);
    bar->setParameterNoScale(Model::Left, std::to_string(l).c_str(), nullptr);
    bar->setParameterNoScale(Model::Top, std::to_string(t).c_str(), nullptr);
    bar->setParameterNoScale(Model::Width, std::to_string(w).c_str(), nullptr);
    bar->setParameterNoScale(Model::Height, std::to_string(h).c_str(), nullptr);
    for (int i = 0; i < 2; ++i) {
        auto state = std::make_unique<State>(bar.get());
        state->setFillColor(i == 0 ? empty : full);
        bar->addState(std::move(state), i);
    }
    for (const auto& [token, text] : tokens)
        bar->setParameterNoScale(token, text, nullptr);
    return bar;
}

// Realized, with its view on screen.
template <class B> B& show(B& bar)
{
    bar.realize();
    bar.createView(nullptr);
    static_cast<View*>(bar.getView())->setOnScreen(true);
    return bar;
}

inline BargraphView* viewOf(Bargraph& bar)
{
    return dynamic_cast<BargraphView*>(bar.getView());
}

inline nVariant ubyte(int v)
{
    nVariant value;
    value.setUByte(static_cast<uint8_t>(v));
    return value;
}

inline nVariant slong(int64_t v)
{
    nVariant value;
    value.setSLong(static_cast<int32_t>(v));
    return value;
}

} // namespace bartest
