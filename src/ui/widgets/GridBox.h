// The grid box (button type "gridBox"): a table box whose cells show one item
// each, row by row, all from the same table column. It scrolls by whole grid
// rows, so its first cell always shows a multiple of m_columns, and its
// navigation moves the selection in two dimensions.
#pragma once

#include "ui/widgets/TableBox.h"

class GridBox : public TableBox {
public:
    explicit GridBox(Model* parent, TimerManager& timers = programTimers());
    ~GridBox() override;

    void realize() override;
    ModelView* createView(ModelView* parentView) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;

protected:
    void updateCell(bool restoreSelect, bool keepOrder, int pageShift) override;
    bool processChannel(uint32_t code, uint32_t state) override;
    bool isAtTop() const override;
    bool isAtBottom() const override;
    bool isAtLeft() const override;
    bool isAtRight() const override;

private:
    uint32_t m_itemColumn = 0;
    uint32_t m_itemType = 0;
};
