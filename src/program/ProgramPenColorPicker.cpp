/*
 * Builds a colour picker that uses this very object as its setup host.
 */
#include "program/ProgramPenColorPicker.h"

ProgramPenColorPicker::ProgramPenColorPicker(Panel& panel)
    : SetupPanelHost(panel)
    , m_picker(static_cast<SetupHost&>(*this))
{
}
