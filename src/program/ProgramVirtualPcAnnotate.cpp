#include "program/ProgramVirtualPcAnnotate.h"

#include "annotation/Annotation.h"

void ProgramVirtualPcAnnotate::createAnnotation(Button** out, Model* parent)
{
    if (out != nullptr)
        *out = new Annotation(parent);
}
