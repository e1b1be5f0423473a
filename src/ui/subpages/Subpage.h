// A page of the project that is shown inside subpage viewers rather than on
// the screen itself (page type "subpage"). Its id survives reordering and,
// for a subpage of the setup pages, carries the setup bit so that the two id
// spaces never meet. The layout thread places it with moveTo, which moves its
// buttons along; video windows follow only when it has one.
#pragma once

#include "graphics/GfPoint.h"
#include "ui/panel/Page.h"

#include <atomic>

class Subpage : public Page {
public:
    explicit Subpage(TimerManager& timers = programTimers());
    ~Subpage() override;

    ModelView* createView(ModelView* parentView) override;

    // The id under which sets name it: the page id, with the setup bit for
    // a subpage of the setup pages.
    uint32_t getSubpageId() const { return getPageId() | m_idBits.load(); }
    void setSetupPage(bool setup) { m_idBits.store(setup ? c_setupBit : 0); }

    // The top-left corner to p (screen pixels), buttons along.
    void moveTo(const GfPoint& p);
    void moveSubpageBy(int dx, int dy);

    static constexpr uint32_t c_setupBit = 0x80000000u;

private:
    std::atomic<uint32_t> m_idBits { 0 };
    std::atomic<bool> m_hasVideo { false };
};
