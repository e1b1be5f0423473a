// The border registry as the element models and views ask it: a state names
// a border style (a pair of borders, off and on) or, after a border command,
// one border of such a pair; either form gives the state its insets and the
// border it draws.
#pragma once

#include "ui/BorderStyleSource.h"

class BorderManager;

class ProgramBorderStyles : public BorderStyleSource {
public:
    // Not owned; the manager outlives this source.
    explicit ProgramBorderStyles(BorderManager& manager)
        : m_manager(manager)
    {
    }

    bool getBorderStyle(const GfString& name, Style& out) override;
    bool getP6Equiv(uint32_t number, Style& out) override;
    GfString getScaledBorder(GfFixed scale, const GfString& name) override;
    void addPreCache(const GfString& name) override;
    GfString getStateBorder(const GfString& name, bool on) override;

private:
    BorderManager& m_manager;
};
