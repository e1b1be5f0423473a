// The drawing engine on a memory frame buffer: a platform whose
// resizeFrameBuffer makes a MemoryFrameBuffer, the engine initialised on it,
// and a root view that fills rectangles. TearDown deletes the frame buffer,
// which stops the drawing thread; the next test's init starts it again.
#pragma once

#include "graphics/GfDrawView.h"
#include "graphics/GfGraphic.h"
#include "graphics/GfPainter.h"
#include "phal/PHALKeeper.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/MemoryFrameBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace graphictest {

struct Fill {
    GfRect rect;
    GfRgb colour;
};

// The page: fills its rectangles in order, later ones on top.
class FillView : public GfDrawView {
public:
    void draw(GfPainter* painter) override
    {
        std::vector<Fill> fills;
        {
            std::lock_guard lock(m_mutex);
            fills = m_fills;
            ++m_draws;
        }
        for (const Fill& fill : fills)
            painter->fillRect(fill.rect, fill.colour, 255);
    }
    void set(std::vector<Fill> fills)
    {
        std::lock_guard lock(m_mutex);
        m_fills = std::move(fills);
    }
    int draws()
    {
        std::lock_guard lock(m_mutex);
        return m_draws;
    }

private:
    std::mutex m_mutex;
    std::vector<Fill> m_fills;
    int m_draws = 0;
};

class MemoryPhal : public FakePhal {
public:
    GfFrameBuffer* resizeFrameBuffer() override
    {
        m_frameBuffer.reset();
        m_frameBuffer = std::make_unique<MemoryFrameBuffer>(m_width, m_height);
        return m_frameBuffer.get();
    }
    int m_width = 160;
    int m_height = 120;
    std::unique_ptr<MemoryFrameBuffer> m_frameBuffer;
};

class GraphicFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        PHALKeeper::getInstance()->setPhal(&m_phal);
        m_graphic->init();
        ASSERT_NE(screen(), nullptr);
        ASSERT_TRUE(settled());
    }
    void TearDown() override
    {
        m_graphic->setPageView(nullptr);
        m_graphic->setPanel(nullptr);
        m_graphic->setUpdateObserver(nullptr);
        m_graphic->releaseUpdate();
        EXPECT_TRUE(settled());
        m_phal.m_frameBuffer.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }

    MemoryFrameBuffer* screen() { return m_phal.m_frameBuffer.get(); }
    // The queue is empty and no rectangle is being painted: the paint mutex
    // is held for each rectangle until its copy has landed.
    bool settled()
    {
        return eventually([this] {
            m_graphic->takePaintMutex(__FILE__, __LINE__, __func__);
            const bool empty = m_graphic->getInvalidCount() == 0 || !m_graphic->isUpdateEnabled();
            m_graphic->givePaintMutex();
            return empty;
        });
    }

    MemoryPhal m_phal;
    GfGraphic* m_graphic = GfGraphic::getInstance();
    FillView m_view;
};

} // namespace graphictest
