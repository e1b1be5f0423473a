// The border styles as the element models look them up: the border manager
// of the resources implements it and is installed once at start-up (set).
// Without one no style exists, so a state's border has no insets and the
// border commands find nothing.
#pragma once

#include "base/GfString.h"
#include "xml/XmlScale.h"

#include <cstdint>

class BorderStyleSource {
public:
    struct Insets {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Insets&) const = default;
    };
    // What a style gives a state's border record, and the two names a
    // button's border command uses for its off and on states.
    struct Style {
        GfString name;
        GfString onName;
        GfString offName;
        Insets frame;
        Insets text;
    };

    virtual ~BorderStyleSource() = default;

    // The installed source, or one that knows no style; never null.
    static BorderStyleSource* get();
    // Not owned; null restores the empty one.
    static void set(BorderStyleSource* source);

    // False when no style has the name.
    virtual bool getBorderStyle(const GfString& name, Style& out)
    {
        (void)name;
        (void)out;
        return false;
    }
    // The style with that legacy number.
    virtual bool getP6Equiv(uint32_t number, Style& out)
    {
        (void)number;
        (void)out;
        return false;
    }
    // The style name to use at a scale.
    virtual GfString getScaledBorder(GfFixed scale, const GfString& name)
    {
        (void)scale;
        return name;
    }
    virtual void addPreCache(const GfString& name) { (void)name; }
    // The border a state draws for the name its record holds: a style's on
    // border for an on state and its off border otherwise; a name that is no
    // style is taken as the border's own.
    virtual GfString getStateBorder(const GfString& name, bool on)
    {
        (void)on;
        return name;
    }
};
