// The common base of list boxes and grid boxes: a block of ordinary project
// buttons (the cells, placed right after the box in the page file) that show
// the rows of a data table of the TableManager. The box keeps its own order of
// the table's rows (the display list: filtered, stably sorted in natural
// order, maybe reversed), a scroll position into it (the display index, with
// wrapping done by rotating the display list) and at most one selected item.
// It paints nothing itself: it writes texts, bitmaps and icons into its
// cells' states and switches their feedback channels 1000 + n.
//
// As a Router on its list port ("ti") it takes the list controls 1 to 18
// (repeated while held), the column headers 101 to 150, the cells' channels
// and level 1; it reports its scroll position as levels 1 to 3 on that port
// and selections as custom events 1201 (selected), 1202 (deselected) and
// 1205 (activated) on its address port.
//
// Threads: the parser (list-view commands), "EventLoop" (touches, scroll
// and navigation events), the timer threads (repeat) and whichever thread
// sends a level on the list port all reach the box. Every field below is
// guarded by the box's model mutex; the refresh takes the table manager's
// entry mutex inside it. Lock order: dispatcher locks, the box's model
// mutex, the table entry mutex, a cell's model mutex. Levels, channels,
// custom events and page flips are queued while the box is locked and sent
// once the outermost operation has released it (BoxScope), by one thread at
// a time and in the order queued, so no dispatcher or panel is ever called
// with the box locked; what a level input queues is
// sent from a timer, as the level dispatcher calls the box with its locks
// held and the dispatchers are entered in the order channel, then level.
#pragma once

#include "base/GfString.h"
#include "event/Router.h"
#include "ui/widgets/Button.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class TableEntry;

class TableBox : public Button, public Router {
public:
    static constexpr int c_repeatTimerId = 1;
    // Sends what a level input queued, outside the level dispatcher's call.
    static constexpr int c_flushTimerId = 2;
    static constexpr uint32_t c_repeatFirstMs = 750;
    static constexpr uint32_t c_repeatMs = 250;
    static constexpr uint32_t c_repeatFastMs = 125;
    static constexpr uint32_t c_firstCellChannel = 1000;
    static constexpr uint32_t c_firstHeaderChannel = 101;
    static constexpr uint32_t c_lastHeaderChannel = 150;
    static constexpr uint32_t c_maxColumn = 50;
    enum CustomType : uint32_t { ItemSelected = 1201, ItemDeselected = 1202, ItemActivated = 1205 };
    enum BoxToken : int {
        TablePort = 73,
        TableAddress = 74,
        ListPort = 75,
        CellRows = 76,
        CellColumns = 77,
        ColumnMapToken = 78,
        SortColumnsToken = 79,
        ColumnOptionsToken = 80,
        FilterText = 81,
        FilterColumn = 82,
        Wrap = 83,
        SparseSize = 84
    };
    enum ListCommand : uint32_t {
        SortOptions = 85,
        TableLink = 86,
        Position = 87,
        JumpTo = 88,
        MoveSelection = 89,
        SelectRow = 90,
        ColumnList = 91,
        SortList = 92,
        Filter = 93,
        Update = 94,
        Reorder = 95
    };

    explicit TableBox(Model* parent, TimerManager& timers = programTimers());
    ~TableBox() override;

    // Model and Button.
    void realize() override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    bool canTakeNavFocus() const override;
    void handleNavigation(NavigationEvent* event) override;
    void gotNavFocus() override;
    void lostNavFocus(bool hideOnly) override;
    bool acceptsScroll() const override { return true; }
    void handleScroll(ScrollEvent* event) override;
    void timerDone(int id) override;
    // Also writes the cells' feedback again: the box is realized before its
    // cells, whose channels take a state only once they are registered, so
    // the view calls this when it goes on screen.
    void checkFeedback() override;

    // Router, on the list port.
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source) override;

    // The list controls, headers and cells: state 1 a press, 0 a release.
    void channelInput(uint32_t port, uint32_t code, uint32_t state);

    // The refresh, under the box's lock.
    void refresh(bool restoreSelect, bool keepOrder, int pageShift);

    // Read under the box's lock (tests, drawing).
    std::vector<uint32_t> getDisplayList() const;
    uint32_t getDisplayIndex() const;
    int32_t getRotation() const;
    uint32_t getSelected() const;
    uint32_t getDisplayMax() const;
    bool isTableGood() const;
    bool isReorderMode() const;
    const std::deque<uint32_t>& sortColumns() const { return m_sortColumns; }
    uint32_t getFilterColumn() const { return m_filterColumn; }

    // A number list of a token: decimal numbers, each ended by one
    // character that is no digit, blanks before a number skipped.
    static std::vector<uint32_t> parseNumberList(const char* text);
    // A 1-based column to a 0-based one, at most c_maxColumn (so 0 gives 50).
    static uint32_t columnOf(uint32_t number);

protected:
    // Holds the box's lock; the outermost scope sends what was queued after
    // it has released the lock.
    class BoxScope {
    public:
        explicit BoxScope(TableBox& box);
        ~BoxScope();
        BoxScope(const BoxScope&) = delete;
        BoxScope& operator=(const BoxScope&) = delete;

    private:
        TableBox& m_box;
        // Let go while the outermost scope sends.
        std::optional<ModelLock> m_lock;
    };

    // The subclass's refresh and channels; called with the box locked.
    virtual void updateCell(bool restoreSelect, bool keepOrder, int pageShift) = 0;
    virtual bool processChannel(uint32_t code, uint32_t state);
    virtual bool isAtTop() const { return true; }
    virtual bool isAtBottom() const { return true; }
    virtual bool isAtLeft() const { return true; }
    virtual bool isAtRight() const { return true; }

    bool processRepeat(uint32_t code);
    void promoteSortColumn(uint32_t column);
    void startRepeat(uint32_t code);
    void stopRepeat();
    void setDisplayIndex(uint32_t index, bool report);
    void moveDisplayIndex(int offset, bool report);
    void selectDisplayItem(uint32_t item, uint32_t column, bool pressed);
    void selectTableItem(uint32_t row, uint32_t column);
    void moveItemSelected(int offset);
    uint32_t getSelectedIndex() const;
    void showItemSelected();
    void rotateDisplayList(int n);
    void setupAfterReorder(TableEntry* table, uint32_t item, uint32_t column);
    bool setItemSelectChannel(uint32_t item, bool on);
    void pressItemChannel(uint32_t item, bool on);
    bool flipToItemPage(uint32_t item);
    void sendCustom(uint32_t item, uint32_t column, uint32_t type);
    void clearCell(uint32_t cell);
    void updateLevels();
    bool sparseList() const;
    bool canWrap() const;
    void setSparseOffset(uint32_t n);
    void decSparseOffset(uint32_t n);
    void incSparseOffset(uint32_t n);
    uint32_t getSparseOffset() const;
    bool isSparse() const { return sparseList() && m_sparseSize != 0; }

    // The common steps of a refresh: the lookup, the rebuild on a change
    // (unless keepOrder) and the clearing without a table. Returns the table
    // when it is good; the caller holds the entry mutex.
    TableEntry* prepareRefresh(bool keepOrder, bool* rebuilt);
    // The feedback of the cells: cell n shows display position first + n.
    void writeSelectionFeedback(int64_t first, uint32_t perLine);
    // One cell's states from a table text of the column type.
    void fillCell(uint32_t cell, uint32_t type, const GfWideString& text);
    // The reorder step of Up (-1) and Down (+1).
    void reorderStep(int direction);
    // The filter text of a "^LVF" block: 8-bit for encoding 0, else wide.
    static GfWideString filterTextOf(const CommandData& command);
    // The columns of a "^LVC" or "^LVS" block, each 1-based and converted.
    static std::vector<uint32_t> columnListOf(const CommandData& command);
    // A level, channel or message, queued while the box is locked.
    void queueLevel(uint16_t level, uint32_t value);
    void queueChannel(bool set, uint16_t port, uint16_t channel, int state);

    // Fields, under the box's lock (the model mutex).
    uint32_t m_repeatCount = 0;
    uint32_t m_repeatCode = 0;
    uint32_t m_listPort = 0;
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    uint32_t m_cellCount = 0;
    bool m_tableGood = false;
    uint32_t m_tablePort = 1;
    uint32_t m_tableAddress = 1;
    uint32_t m_tableMax = 0;
    uint32_t m_columnCount = 0;
    uint32_t m_displayMax = 0;
    int32_t m_rotation = 0;
    bool m_tableDirty = true;
    bool m_itemsDirty = true;
    bool m_selectDirty = true;
    bool m_selectAlways = true;
    std::vector<uint32_t> m_selectState;
    // The position of the one flag set in m_selectState (at most one is),
    // its size when none: kept by every write of the flags, so that finding
    // the selection never scans a long list.
    uint32_t m_selectedItem = 0;
    std::vector<uint32_t> m_selectPort;
    std::vector<uint32_t> m_selectChannel;
    std::vector<uint32_t> m_pressPort;
    std::vector<uint32_t> m_pressChannel;
    bool m_alwaysShowSelection = true;
    std::deque<uint32_t> m_sortColumns;
    uint32_t m_sortFlags = 0;
    uint32_t m_filterColumn = 0;
    GfWideString m_filterText;
    uint32_t m_changeCount = 0;
    bool m_cellsMissing = true;
    std::vector<Button*> m_cells;
    std::vector<uint32_t> m_displayList;
    uint32_t m_displayIndex = 0;
    uint32_t m_displayPageSize = 0;
    uint32_t m_scrollStep = 0;
    bool m_alignToColumns = false;
    uint32_t m_sparseSize = 0;
    bool m_wrap = false;
    bool m_reorderMode = false;

private:
    struct Outgoing {
        enum Kind { Level, SendChannel, SetChannel, Custom, Flip };
        explicit Outgoing(Kind k)
            : kind(k)
        {
        }
        Kind kind;
        uint16_t port = 0;
        uint16_t code = 0;
        int32_t values[3] = { 0, 0, 0 };
        GfString text;
    };
    void send(const std::vector<Outgoing>& out);

    bool m_routerRegistered = false;
    uint32_t m_scopeDepth = 0;
    // Set while a level input runs: the level dispatcher holds its locks
    // while it calls the box, and the channel dispatcher must never be
    // entered from there (channels come before levels), so what the input
    // queued goes out from the flush timer.
    bool m_deferFlush = false;
    // A thread is sending the queue (BoxScope).
    bool m_flushing = false;
    std::vector<Outgoing> m_outbox;
};
