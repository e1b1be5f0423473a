/*
 * Holds the program's one layer maker in an atomic; make() reads it once, so its null test and its
 * call see the same pointer.
 */
#include "ui/widgets/AnnotationLayer.h"

#include <atomic>

namespace {

std::atomic<AnnotationLayer::Maker> g_maker { nullptr };

} // namespace

void AnnotationLayer::setMaker(Maker maker)
{
    g_maker.store(maker);
}

bool AnnotationLayer::hasMaker()
{
    return g_maker.load() != nullptr;
}

std::unique_ptr<AnnotationLayer> AnnotationLayer::make(Button& model)
{
    const Maker maker = g_maker.load();
    return maker != nullptr ? maker(model) : nullptr;
}
