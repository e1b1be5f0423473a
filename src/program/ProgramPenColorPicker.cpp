#include "program/ProgramPenColorPicker.h"

ProgramPenColorPicker::ProgramPenColorPicker()
    : m_picker(static_cast<SetupHost&>(*this))
{
}
