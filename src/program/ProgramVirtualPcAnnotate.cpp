#include "program/ProgramVirtualPcAnnotate.h"

#include "annotation/Annotation.h"
#include "annotation/DesktopAnnotation.h"
#include "base/TimerInterface.h"
#include "core/App.h"
#include "program/ProgramPenColorPicker.h"
#include "ui/panel/Panel.h"

void ProgramVirtualPcAnnotate::createAnnotation(Button** out, Model* parent)
{
    if (out == nullptr)
        return;
    auto* annotation = new Annotation(parent, App::getInstance()->setupRef(), programTimers());
    annotation->setColorPickerMaker([] { return std::make_unique<ProgramPenColorPicker>(*Panel::Instance()); });
    *out = annotation;
}

std::unique_ptr<AnnotationLayer> ProgramVirtualPcAnnotate::makeAnnotationLayer(Button& button)
{
    auto layer = std::make_unique<DesktopAnnotation>(button, App::getInstance()->setupRef(), programTimers());
    layer->setColorPickerMaker([] { return std::make_unique<ProgramPenColorPicker>(*Panel::Instance()); });
    return layer;
}
