// The colour picker an annotation view shows its pen colour on: the panel's
// own picker popups ("__colorPicker", "__colorPickerOpacity"), whose levels
// and preview buttons follow the colour it is given. The program makes one
// for each view (the picker lives in a library above this one); a view
// without one shows nothing.
#pragma once

#include "graphics/GfRgb.h"

#include <functional>
#include <memory>

class AnnotationColorPicker {
public:
    using Maker = std::function<std::unique_ptr<AnnotationColorPicker>()>;

    virtual ~AnnotationColorPicker() = default;
    virtual void setColor(GfRgb colour) = 0;
    // Opaque red.
    virtual void setDefaultColor() = 0;
};
