// An annotation view's colour picker: the setup pages' ColorPicker showing
// the view's pen colour on the picker popups' bargraphs and previews. It does
// not join the dispatchers of port 0: the platform's own picker answers the
// popups' buttons and follows the levels this one sends, so a chosen colour
// reaches the master and the focused view once, not once per view.
#pragma once

#include "annotation/AnnotationColorPicker.h"
#include "setup/SetupPanelHost.h"
#include "setup/color/ColorPicker.h"

class ProgramPenColorPicker : public AnnotationColorPicker, private SetupPanelHost {
public:
    explicit ProgramPenColorPicker(Panel& panel);

    void setColor(GfRgb colour) override { m_picker.setColor(colour); }
    void setDefaultColor() override { m_picker.setDefaultColor(); }

private:
    void registerRouter(Router*) override { }
    void unregisterRouter(Router*) override { }

    ColorPicker m_picker;
};
