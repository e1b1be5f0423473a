#include "program/ProgramVirtualPcAnnotate.h"

#include "annotation/Annotation.h"
#include "program/ProgramPenColorPicker.h"

void ProgramVirtualPcAnnotate::createAnnotation(Button** out, Model* parent)
{
    if (out == nullptr)
        return;
    auto* annotation = new Annotation(parent);
    annotation->setColorPickerMaker([] { return std::make_unique<ProgramPenColorPicker>(); });
    *out = annotation;
}
