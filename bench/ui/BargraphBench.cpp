// Bargraphs on an 800x480 screen: the redraw a level change costs when only
// the strip between the old and the new boundary is drawn again, beside the
// redraw of the whole bar (what a bar without strip invalidation would pay);
// and a finger dragging a bar, on a clock that moves only when the level
// controller sleeps, reporting the levels sent per second of finger time
// (at most one every 30 ms step by design, every second step on fast ramps)
// and what each costs.
#include "event/LevelDispatcher.h"
#include "event/MouseEvent.h"
#include "event/Router.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfPainter.h"
#include "ui/controllers/LevelClock.h"
#include "ui/controllers/LevelController.h"
#include "ui/views/BargraphView.h"
#include "ui/widgets/Bargraph.h"
#include "ui/widgets/State.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int c_screenWidth = 800;
constexpr int c_screenHeight = 480;

// The bar's view, keeping the rectangle a level change invalidates.
class StripView : public BargraphView {
public:
    using BargraphView::BargraphView;
    void invalidateRect(const GfRect& r) override { dirty = r; }
    bool isOnScreen() const override { return true; }
    GfRect dirty;
};

class StripBar : public Bargraph {
public:
    using Bargraph::Bargraph;
    ModelView* createView(ModelView*) override
    {
        auto view = std::make_unique<StripView>(this, nullptr);
        StripView* made = view.get();
        setView(std::move(view));
        made->createControllers();
        made->updateGeometry();
        made->updateLevelPosition();
        return made;
    }
    StripView* strip() const { return static_cast<StripView*>(getView()); }
};

std::unique_ptr<StripBar> makeBar(const char* function)
{
    auto bar = std::make_unique<StripBar>(nullptr);
    bar->setParameterNoScale(Model::Left, "100", nullptr);
    bar->setParameterNoScale(Model::Top, "200", nullptr);
    bar->setParameterNoScale(Model::Width, "600", nullptr);
    bar->setParameterNoScale(Model::Height, "60", nullptr);
    for (int i = 0; i < 2; ++i) {
        auto state = std::make_unique<State>(bar.get());
        state->setFillColor(i == 0 ? 0xFF203040 : 0xFF40A060);
        bar->addState(std::move(state), i);
    }
    bar->setParameterNoScale(Bargraph::DirectionToken, "horizontal", nullptr);
    bar->setParameterNoScale(Bargraph::LevelCodeToken, "1", nullptr);
    bar->setParameterNoScale(Bargraph::FunctionToken, function, nullptr);
    bar->setParameterNoScale(Bargraph::RampUpToken, "0", nullptr);
    bar->setParameterNoScale(Bargraph::RampDownToken, "0", nullptr);
    bar->realize();
    bar->createView(nullptr);
    static_cast<View*>(bar->getView())->setOnScreen(true);
    return bar;
}

// One level step of a 0..255 bar 600 pixels wide moves the boundary about
// 2.4 pixels; the levels walk up and down the range.
void redraw(benchmark::State& run, bool strip)
{
    auto bar = makeBar("display");
    GfBuffer screen(c_screenWidth, c_screenHeight);
    GfPainter painter(&screen);
    StripView* view = bar->strip();
    const GfRect whole = *view;
    int level = 0;
    int step = 1;
    long pixels = 0;
    for (auto _ : run) {
        if (level + step > 255 || level + step < 0)
            step = -step;
        level += step;
        nVariant value;
        value.setUByte(static_cast<uint8_t>(level));
        bar->setLevel(value);
        const GfRect area = strip ? view->dirty.intersected(whole) : whole;
        painter.setClip(area);
        view->draw(painter);
        pixels += static_cast<long>(area.width()) * area.height();
    }
    run.counters["pixels_per_change"] = benchmark::Counter(static_cast<double>(pixels) / run.iterations());
    run.SetItemsProcessed(run.iterations());
}

void BM_BargraphLevelChangeRedrawsItsStrip(benchmark::State& run)
{
    redraw(run, true);
}
BENCHMARK(BM_BargraphLevelChangeRedrawsItsStrip);

void BM_BargraphLevelChangeRedrawsTheWholeBar(benchmark::State& run)
{
    redraw(run, false);
}
BENCHMARK(BM_BargraphLevelChangeRedrawsTheWholeBar);

// Counts the levels reaching the port's routers.
class LevelCounter : public Router {
public:
    void levelInput(uint16_t, uint16_t, const nVariant*, VORPNotification*) override { ++sent; }
    std::atomic<long> sent { 0 };
};

// Time moves only when the controller sleeps; each sleep moves the finger
// on at one pixel per millisecond, back and forth along the bar, and lifts
// it after the drag's length.
class DragClock : public LevelClock {
public:
    DragClock(LevelController& controller, int64_t lengthMs)
        : m_controller(controller)
        , m_length(lengthMs)
    {
    }
    int64_t nowMs() override { return m_now; }
    void sleepMs(int64_t ms) override
    {
        m_now += ms;
        const int64_t lap = m_now % 1200;
        const int x = static_cast<int>(lap < 600 ? lap : 1199 - lap);
        const uint32_t type = m_now >= m_length && !m_lifted ? Event::TouchRelease : Event::TouchMove;
        m_lifted = m_lifted || type == Event::TouchRelease;
        MouseEvent finger(type, EventPoint { x, 30, 0 }, 1);
        m_controller.handleMouseEvent(&finger);
    }

private:
    LevelController& m_controller;
    int64_t m_length;
    int64_t m_now = 0;
    bool m_lifted = false;
};

void BM_BargraphDragLevelsPerSecond(benchmark::State& run)
{
    constexpr int64_t c_dragMs = 10000;
    auto bar = makeBar("active");
    LevelCounter counter;
    LevelDispatcher::getInstance()->registerRouter(&counter, 1);
    const auto controller = bar->strip()->getLevelController();
    long sent = 0;
    for (auto _ : run) {
        DragClock clock(*controller, c_dragMs);
        LevelClock::set(&clock);
        counter.sent.store(0);
        MouseEvent press(Event::TouchPress, EventPoint { 0, 30, 0 }, 1);
        controller->handleMouseEvent(&press);
        // The run ends once the finger is lifted on the drag clock.
        while (!controller->isReleased() || controller->isRunning())
            std::this_thread::yield();
        LevelClock::set(nullptr);
        sent += counter.sent.load();
    }
    LevelDispatcher::getInstance()->unregisterRouter(&counter, 1);
    run.counters["levels_per_drag_second"]
        = benchmark::Counter(static_cast<double>(sent) / run.iterations() / (c_dragMs / 1000.0));
    run.SetItemsProcessed(sent);
}
BENCHMARK(BM_BargraphDragLevelsPerSecond)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
