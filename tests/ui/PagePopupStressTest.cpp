// Page flips racing popup commands, effect timers and drawing passes, with a
// modal popup among them: every path keeps the one lock order, so the run
// must end. It lasts ZEV_POPUP_STRESS_SECONDS (default 2); a watchdog ends
// the process when the threads do not come back.
#include "PageTestSupport.h"
#include "ui/panel/PageFlipLock.h"
#include "ui/views/DrawingLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

using namespace pagetest;

namespace {

// An unset variable and text that is not a number both give 0, and with 0 or a negative value the
// run takes the default.
double stressSeconds()
{
    const char* text = std::getenv("ZEV_POPUP_STRESS_SECONDS");
    const double value = text ? std::atof(text) : 0;
    return value > 0 ? value : 2.0;
}

class PagePopupStress : public PageTest { };

TEST_F(PagePopupStress, FlipsRacingPopupCommandsNeverDeadlock)
{
    std::unique_ptr<Page> other = makePage("Other");
    Page* pages[2] = { page.get(), other.get() };
    std::vector<Popup*> shown;
    // The six popups differ in what makes them take other paths: P0 to P2 share group G, P0 and P3
    // show without an effect, the odd ones have a hide effect, and only P4 can be dragged. The
    // geometry steps by 50 and 40 so that they overlap.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "P" + std::to_string(i);
        Popup* popup = makePopup(name.c_str(), 50 * i, 40 * i, 200, 150, i < 3 ? "G" : "");
        setNumber(*popup, Page::ShowEffect, i % 3 == 0 ? 0 : 1 + i);
        setNumber(*popup, Page::ShowTime, 1);
        setNumber(*popup, Page::HideEffect, i % 2);
        setNumber(*popup, Page::HideTime, i % 3);
        popup->setDraggable(i == 4);
        shown.push_back(popup);
    }
    shown[1]->setModal(true);
    shown[5]->setModal(true);
    // A modal popup is on the first page before the threads start, so that the first flip already
    // has one to hide.
    page->attachPopup(shown[1], true);

    std::atomic<bool> stop { false };
    std::atomic<int> current { 0 };
    std::atomic<long> flips { 0 };
    std::atomic<long> commands { 0 };
    std::vector<std::thread> threads;

    threads.emplace_back([&] {
        while (!stop.load()) {
            // Only this thread changes current while the others run, so it can read it before
            // taking the lock.
            const int from = current.load();
            const int to = 1 - from;
            {
                // Both pages are locked for the whole change. The old page stops being current
                // before the new one starts, and the panel's pointer follows before the lock is
                // released.
                PageFlipLock lock(pages[from], pages[to]);
                pages[from]->setCurrent(false);
                pages[to]->setCurrent(true);
                pagePanel.current.store(pages[to]);
                current.store(to);
            }
            ++flips;
            std::this_thread::yield();
        }
    });
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            // The fixed seeds 1 to 3 give each thread its own repeatable series of choices, though
            // not a repeatable interleaving.
            std::mt19937 random(static_cast<unsigned>(t + 1));
            while (!stop.load()) {
                Page* target = pages[random() % 2];
                Popup* popup = shown[random() % shown.size()];
                // Attaching has two of the six values, so it comes up about twice as often as each
                // other command and the lists do not run empty.
                switch (random() % 6) {
                case 0:
                case 1:
                    target->attachPopup(popup, true);
                    break;
                case 2:
                    target->detachPopup(popup, true, true);
                    break;
                case 3:
                    target->togglePopup(popup, false, true);
                    break;
                case 4:
                    target->closePopupGroup(GfString("G"), nullptr, true);
                    break;
                default: {
                    // The drag starts inside the given rectangle and moves 20 right and 30 down.
                    // It is tried on popups that cannot be dragged too, and it can meet a popup
                    // that another thread is hiding.
                    popup->dragStart(EventPoint { 10, 10, 1 }, GfRect { 0, 0, 39, 19 });
                    popup->dragMove(EventPoint { 30, 40, 1 });
                    popup->dragEnd(EventPoint {});
                    break;
                }
                }
                ++commands;
            }
        });
    }
    // The effect timer and the drawing pass: each takes the drawing lock
    // first, and the drawing then reads the lists under their page mutexes.
    threads.emplace_back([&] {
        while (!stop.load()) {
            for (Popup* popup : shown)
                popup->timerDone(Popup::c_effectTimerId);
            std::this_thread::yield();
        }
    });
    threads.emplace_back([&] {
        while (!stop.load()) {
            DrawingLock drawing;
            for (Page* p : pages) {
                // The page mutex is taken inside the drawing lock and released before the next
                // page's, so this thread holds one page mutex at a time.
                p->takePageMutex();
                for (Popup* popup : p->shownPopups())
                    (void)popup->effect();
                p->givePageMutex();
            }
            // The list pass is over and both page mutexes are free here; only the drawing lock is
            // still held.
            for (Popup* popup : shown)
                popup->effectDrawn();
        }
    });
    // A timeout expiring: hide by name wherever it is shown.
    threads.emplace_back([&] {
        while (!stop.load()) {
            // Commands may have put P5 on either page, and hiding it where it is not shown is
            // allowed, so both pages are asked.
            for (Page* p : pages)
                p->detachPopup(shown[5], true, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    const double seconds = stressSeconds();
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(doneMutex);
        // Twenty seconds are added to the run time, so the default of 2 waits 22000 ms. A slow
        // machine thus has time to join its threads.
        const auto limit = std::chrono::milliseconds(static_cast<long>(seconds * 1000) + 20000);
        // The predicate covers a notify that comes before the wait begins as well as a wakeup
        // without one.
        if (!doneCondition.wait_for(lock, limit, [&] { return done; })) {
            std::fprintf(
                stderr, "PagePopupStress: deadlock after %ld flips and %ld commands\n", flips.load(), commands.load());
            // Ends the process without running destructors. A normal exit could wait on the very
            // locks that the stuck threads hold.
            std::_Exit(1);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    {
        // The flag is set after the joins, so a thread that cannot end keeps it false and lets the
        // watchdog run out.
        std::lock_guard lock(doneMutex);
        done = true;
    }
    doneCondition.notify_one();
    watchdog.join();

    EXPECT_GT(flips.load(), 0);
    EXPECT_GT(commands.load(), 0);
    // A flip leaves no modal popup on the page it leaves (one may be shown
    // on a page that is not current, and waits there for it).
    Page* left = pages[current.load()];
    {
        // One more flip is made with the threads gone, so the page that is left can be examined
        // without a command putting a modal popup back on it.
        PageFlipLock lock(left, pages[1 - current.load()]);
        left->setCurrent(false);
        pages[1 - current.load()]->setCurrent(true);
    }
    for (Popup* popup : left->shownPopups())
        EXPECT_FALSE(popup->isModal()) << popup->getName();
    // Effects still running are brought to their end before the lists are cleared, so no popup is
    // left halfway through a hide.
    for (Popup* popup : shown)
        popup->finishEffect();
    page->clearPopups(false);
    other->clearPopups(false);
    std::printf("flips %ld, popup commands %ld in %.1f s\n", flips.load(), commands.load(), seconds);
}

} // namespace
