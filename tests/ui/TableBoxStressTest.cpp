// A list box under load from every thread that reaches one at once: the
// parser's list-data and list-view commands, touches on its cells and
// controls and its navigation and scroll events (the event loop), repeat
// expiries (the timer threads), a level 1 from another element, and the
// drawing side reading the cells. Built a second time with ThreadSanitizer
// (see this folder's CMakeLists.txt), so this is what the race and
// lock-order detector sees.
#include "TableBoxTestSupport.h"

#include "event/NavigationEvent.h"
#include "ui/panel/ScrollEvent.h"

#include <thread>

using namespace tabletest;

namespace {

constexpr int c_rounds = 400;

TEST_F(TableBoxTest, ListCommandsTouchesTimersAndLevelsAtOnce)
{
    makeTable(3, numbered(30));
    command("^LDT-" + std::to_string(c_tableAddress) + ",2,5,3");
    command("^LDL-" + std::to_string(c_tableAddress) + ",2,0,row1,2,7");
    command("^LDL-" + std::to_string(c_tableAddress) + ",3,0,row2,2,8");
    makeBox<ListBox>(4, 3, { { TableBox::Wrap, "1" }, { TableBox::SortColumnsToken, "1" } });
    realizePage();
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };

    // The parser thread: the master edits the table and the view.
    std::thread parserThread([&] {
        const std::string address = std::to_string(c_tableAddress);
        for (int i = 0; i < c_rounds; ++i) {
            command("^LDA-" + address + ",0,item" + std::to_string(i % 50) + ",\"2," + std::to_string(i % 9 + 1) + "\","
                + std::to_string(i));
            if (i % 7 == 0)
                command("^LDR-" + address + ",0,row" + std::to_string(i % 30));
            if (i % 5 == 0)
                view("^LVU");
            if (i % 11 == 0)
                view(i % 2 ? "^LVO" : "^LVS", i % 2 ? "3" : "2,1");
            if (i % 97 == 0)
                command("^LDC-" + address);
            if (i % 13 == 0)
                view("^LRO", std::to_string(i % 2));
        }
    });
    // The event loop: cells, controls, headers, navigation and scrolling.
    std::thread eventLoop([&] {
        ChannelDispatcher* channels = ChannelDispatcher::getInstance();
        for (int i = 0; i < c_rounds; ++i) {
            const uint16_t code = static_cast<uint16_t>(i % 3 == 0 ? TableBox::c_firstCellChannel + i % 12
                    : i % 3 == 1                                   ? 1 + i % 18
                                                                   : 101 + i % 3);
            channels->sendChannel(c_listPort, code, 1, nullptr);
            channels->sendChannel(c_listPort, code, 0, nullptr);
            NavigationEvent navigation(Event::Navigation, static_cast<uint32_t>(i % 7));
            box->handleNavigation(&navigation);
            ScrollEvent scroll(Event::ScrollStart, static_cast<uint32_t>(i % 2));
            box->handleScroll(&scroll);
        }
        // A held control, so the real repeat timer runs meanwhile.
        channels->sendChannel(c_listPort, 2, 1, nullptr);
    });
    // Repeat expiries as the timer threads deliver them.
    std::thread timerThread([&] {
        ChannelDispatcher::getInstance()->sendChannel(c_listPort, 12, 1, nullptr);
        for (int i = 0; i < c_rounds; ++i)
            box->timerDone(TableBox::c_repeatTimerId);
    });
    // Another element's level 1 on the list port.
    std::thread levels([&] {
        nVariant value;
        for (int i = 0; i < c_rounds; ++i) {
            value.setUByte(static_cast<uint8_t>(i * 37));
            LevelDispatcher::getInstance()->sendLevel(c_listPort, 1, &value, nullptr);
        }
    });
    // The drawing side reads what the cells show.
    std::thread drawing([&] {
        while (!stop.load()) {
            for (const auto& cell : cells) {
                ModelLock lock(*cell);
                reads.fetch_add(static_cast<int>(cell->getState(0)->getText().size() > 0));
            }
            (void)box->getDisplayList();
            std::this_thread::yield();
        }
    });
    parserThread.join();
    eventLoop.join();
    timerThread.join();
    levels.join();
    stop.store(true);
    drawing.join();
    ChannelDispatcher::getInstance()->sendChannel(c_listPort, 2, 0, nullptr);

    // Still consistent: a refresh shows a whole, valid page, and the cells'
    // feedback went out in order, so it shows the selection of now.
    view("^LVU");
    const uint32_t selected = box->getSelected();
    const uint32_t index = box->getDisplayIndex();
    for (uint32_t n = 0; n < cells.size(); ++n)
        EXPECT_EQ(feedback(n), index + n / 3 == selected ? 1 : 0) << "cell " << n;
    const std::vector<uint32_t> list = box->getDisplayList();
    KvMutexLocker lock(TableManager::getInstance()->entryMutex());
    TableEntry* table = TableManager::getInstance()->getTable(c_tablePort, c_tableAddress);
    ASSERT_NE(table, nullptr);
    for (uint32_t row : list)
        EXPECT_LT(row, table->rowCount());
}

} // namespace
