// The list box (button type "listBox"): a table box whose display positions
// are lines of the page, each line m_columns cells side by side showing the
// columns its column map names. Header channels 101 to 150 choose the sort
// column (a second press reverses), a cell press selects its line and holds
// its row's press channel, and a refresh can find the selected row again by
// its first cell. The master drives it with the list-view commands.
#pragma once

#include "ui/widgets/TableBox.h"

#include <vector>

class ListBox : public TableBox {
public:
    explicit ListBox(Model* parent, TimerManager& timers = programTimers());
    ~ListBox() override;

    void realize() override;
    ModelView* createView(ModelView* parentView) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;

    std::vector<uint32_t> getColumnMap() const;

protected:
    void updateCell(bool restoreSelect, bool keepOrder, int pageShift) override;
    bool processChannel(uint32_t code, uint32_t state) override;
    bool isAtTop() const override;
    bool isAtBottom() const override;

private:
    void pressHeader(uint32_t displayColumn);
    void jumpToCharacter(uint32_t column, uint8_t character);

    uint32_t m_sortColumn = 0;
    std::vector<uint32_t> m_columnOptions;
    std::vector<uint32_t> m_columnMap;
    std::vector<uint32_t> m_columnTypes;
    GfWideString m_selectedKey;
};
