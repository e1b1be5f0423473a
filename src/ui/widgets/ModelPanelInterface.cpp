/*
 * Keeps the one panel pointer the element models reach through get(), held in an atomic so that
 * set() may run while other threads read it; get() falls back to a static default object, so
 * callers need no null check.
 */
#include "ui/widgets/ModelPanelInterface.h"

#include "graphics/GfGraphic.h"

#include <atomic>

namespace {

ModelPanelInterface c_default;
std::atomic<ModelPanelInterface*> g_panel { nullptr };

} // namespace

ModelPanelInterface* ModelPanelInterface::get()
{
    ModelPanelInterface* panel = g_panel.load();
    return panel ? panel : &c_default;
}

void ModelPanelInterface::set(ModelPanelInterface* panel)
{
    g_panel.store(panel);
}

const PanelServices& ModelPanelInterface::services() const
{
    return noPanelServices();
}

int ModelPanelInterface::screenWidth()
{
    return GfGraphic::getInstance()->getWidth();
}

int ModelPanelInterface::screenHeight()
{
    return GfGraphic::getInstance()->getHeight();
}
