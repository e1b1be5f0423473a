/*
 * Passes resource queries and additions on to the panel, with a null name turned into the empty
 * string first.
 */
#include "program/ProgramPanelCommandHost.h"

#include "ui/Panel.h"

ProgramPanelCommandHost::ProgramPanelCommandHost(Panel& panel)
    : m_panel(panel)
{
}

bool ProgramPanelCommandHost::hasResource(const char* name)
{
    return m_panel.hasResource(GfString(name ? name : ""));
}

void ProgramPanelCommandHost::addResource(const char* name)
{
    m_panel.addResource(GfString(name ? name : ""));
}
