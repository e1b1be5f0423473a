// Shared pieces of the table-box tests: a page holding a list or grid box and
// its cell buttons, the real command parser (list-data commands into the
// program's table manager, list-view commands through the address
// dispatcher), a router that records what the box sends on its ports, and a
// timer manager on a clock the test drives.
#pragma once

#include "PageTestSupport.h"
#include "base/nVariant.h"
#include "command/AddressCommandReceiver.h"
#include "command/CommandList.h"
#include "command/CommandParser.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "resources/TableEntry.h"
#include "resources/TableManager.h"
#include "ui/widgets/GridBox.h"
#include "ui/widgets/ListBox.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tabletest {

// The list port, the box's address, and the table's port and address.
constexpr uint16_t c_listPort = 6;
constexpr uint16_t c_boxPort = 1;
constexpr uint16_t c_boxAddress = 40;
constexpr uint16_t c_tablePort = 1;
constexpr uint16_t c_tableAddress = 21;
constexpr uint16_t c_actionPort = 2;

inline std::atomic<uint64_t> g_now { 0 };
inline uint64_t drivenClock()
{
    return g_now.load();
}

// What the box sends: levels and channels on the list and action ports, and
// the custom events on its address port, in order.
class BoxRecorder : public Router {
public:
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        add("push " + std::to_string(port) + "," + std::to_string(channel) + "=" + std::to_string(state));
    }
    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification*) override
    {
        std::lock_guard lock(m_mutex);
        if (port == c_listPort && level >= 1 && level <= 3)
            levels[level - 1] = value->toInt();
        ++levelCount;
    }
    int customEvent(uint16_t, uint16_t address, uint16_t id, uint16_t, int32_t v1, int32_t v2, int32_t v3,
        const nStringVariant* text) override
    {
        add(std::to_string(id) + " " + std::to_string(address) + " " + std::to_string(v1) + "," + std::to_string(v2)
            + "," + std::to_string(v3) + " " + (text ? std::string(text->view()) : ""));
        return 0;
    }
    std::vector<std::string> taken()
    {
        std::lock_guard lock(m_mutex);
        return std::move(lines);
    }
    std::vector<std::string> lines;
    int levels[3] = { -1, -1, -1 };
    int levelCount = 0;

private:
    void add(const std::string& line)
    {
        std::lock_guard lock(m_mutex);
        lines.push_back(line);
    }
    std::mutex m_mutex;
};

class TableBoxTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_now.store(0);
        ChannelDispatcher::getInstance()->setPortCount(8);
        PagePanelInterface::set(&pagePanel);
        parser.setGroup(CommandParser::ListGroup, std::make_unique<CommandList>(TableManager::getInstance()));
        ChannelDispatcher::getInstance()->registerRouter(&recorder, c_actionPort);
        LevelDispatcher::getInstance()->registerRouter(&recorder, c_listPort);
        StringCommandDispatcher::getInstance()->registerRouter(&recorder, c_boxPort);
        page = std::make_unique<Page>(timers);
    }
    void TearDown() override
    {
        box.reset();
        cells.clear();
        page.reset();
        ChannelDispatcher::getInstance()->unregisterRouter(&recorder, c_actionPort);
        LevelDispatcher::getInstance()->unregisterRouter(&recorder, c_listPort);
        StringCommandDispatcher::getInstance()->unregisterRouter(&recorder, c_boxPort);
        command("^LDD-" + std::to_string(c_tableAddress));
        PagePanelInterface::set(nullptr);
        UiTest::TearDown();
    }

    void set(Model& model, int token, const std::string& text)
    {
        model.setParameterNoScale(token, text.c_str(), nullptr);
    }

    // The box with its cells (rows x columns buttons of 40 x 20 pixels),
    // realized on the page. extra: further tokens of the box.
    template <class Box>
    Box& makeBox(uint32_t rows, uint32_t columns, const std::vector<std::pair<int, std::string>>& extra = {})
    {
        auto made = std::make_unique<Box>(page.get(), clocked);
        Box& result = *made;
        set(result, Model::AddressPort, std::to_string(c_boxPort));
        set(result, Model::AddressCode, std::to_string(c_boxAddress));
        set(result, TableBox::TablePort, std::to_string(c_tablePort));
        set(result, TableBox::TableAddress, std::to_string(c_tableAddress));
        set(result, TableBox::ListPort, std::to_string(c_listPort));
        set(result, TableBox::CellRows, std::to_string(rows));
        set(result, TableBox::CellColumns, std::to_string(columns));
        for (const auto& [token, text] : extra)
            set(result, token, text);
        result.addState(std::make_unique<State>(&result), 0);
        page->addButton(&result);
        for (uint32_t n = 0; n < rows * columns; ++n) {
            auto cell = makeButton(
                page.get(), static_cast<int>(n % columns) * 40, static_cast<int>(n / columns) * 20, 40, 20);
            set(*cell, Model::ChannelPort, std::to_string(c_listPort));
            set(*cell, Model::ChannelCode, std::to_string(TableBox::c_firstCellChannel + n));
            page->addButton(cell.get());
            cells.push_back(std::move(cell));
        }
        box = std::move(made);
        return result;
    }

    // The page realizes its buttons in file order: the box, then its cells.
    // The box's view then goes on screen, which lets it show its feedback.
    void realizePage()
    {
        page->realize();
        box->checkFeedback();
    }

    void command(const std::string& text)
    {
        parser.Command(c_tablePort, text.data(), static_cast<uint16_t>(text.size()));
    }
    // ^LDN and one ^LDA per row (cells separated by commas).
    void makeTable(uint32_t columns, const std::vector<std::string>& rows)
    {
        command("^LDN-" + std::to_string(c_tablePort) + "," + std::to_string(c_tableAddress) + ","
            + std::to_string(columns) + ",Test");
        for (const std::string& row : rows)
            command("^LDA-" + std::to_string(c_tableAddress) + ",0," + row);
    }
    static std::vector<std::string> numbered(int count, const std::string& prefix = "row")
    {
        std::vector<std::string> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(prefix + std::to_string(i));
        return rows;
    }
    // A list-view command to the box by its address.
    void view(const std::string& code, const std::string& parameters = "")
    {
        command(code + "-" + std::to_string(c_boxAddress) + (parameters.empty() ? "" : "," + parameters));
    }
    // Press and release a channel of the list port.
    void press(uint32_t code, bool release = true)
    {
        ChannelDispatcher::getInstance()->sendChannel(c_listPort, static_cast<uint16_t>(code), 1, nullptr);
        if (release)
            ChannelDispatcher::getInstance()->sendChannel(c_listPort, static_cast<uint16_t>(code), 0, nullptr);
    }
    std::string text(uint32_t cell) const
    {
        std::string out;
        for (wchar_t c : cells[cell]->getState(0)->getText())
            out.push_back(c < 128 ? static_cast<char>(c) : '?');
        return out;
    }
    // The texts of the cells of one column of the box.
    std::vector<std::string> column(uint32_t c, uint32_t columns = 1) const
    {
        std::vector<std::string> out;
        for (uint32_t n = c; n < cells.size(); n += columns)
            out.push_back(text(n));
        return out;
    }
    uint8_t feedback(uint32_t cell)
    {
        return ChannelDispatcher::getInstance()->getChannelState(
            c_listPort, static_cast<uint16_t>(TableBox::c_firstCellChannel + cell));
    }
    // Runs the driven clock on by ms in 5 ms steps, firing what is due.
    void advance(uint64_t ms, const std::function<void()>& afterFire = {})
    {
        const uint64_t end = g_now.load() + ms;
        while (g_now.load() < end) {
            g_now.fetch_add(5);
            while (clocked.slowThread().fireNext() || clocked.fastThread().fireNext())
                if (afterFire)
                    afterFire();
        }
    }

    pagetest::RecordingPagePanel pagePanel;
    BoxRecorder recorder;
    TimerManager timers { drivenClock };
    TimerManager clocked { drivenClock };
    AddressCommandReceiver addresses { AddressDispatcher::getInstance() };
    CommandParser parser { &addresses, false };
    std::unique_ptr<Page> page;
    std::unique_ptr<TableBox> box;
    std::vector<std::unique_ptr<Button>> cells;
};

} // namespace tabletest
