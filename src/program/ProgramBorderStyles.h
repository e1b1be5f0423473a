// The border registry as the element models and views ask it: a state names
// a border style (a pair of borders, off and on) or, after a border command,
// one border of such a pair; either form gives the state its insets and the
// border it draws.
#pragma once

#include "ui/widgets/BorderStyleSource.h"

class BorderEntry;
class BorderManager;
class BorderStyle;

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
    // What a name stands for: a border of its own, or a style with its off
    // border (null when that is not registered).
    struct Resolved {
        const BorderEntry* border = nullptr;
        const BorderStyle* style = nullptr;
        const BorderEntry* off = nullptr;
    };
    // False for an empty name and one that is neither (logged as the manager
    // logs a missing style). A large project names the same few styles on
    // every state: each thread keeps its last few answers while the
    // manager's generation stays.
    bool resolve(const GfString& name, Resolved& out) const;

    BorderManager& m_manager;
};
