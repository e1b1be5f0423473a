/*
 * Supplies the default painter; derived factories override create to substitute another.
 */
#include "graphics/GfOffscreenPainterFactory.h"

#include "graphics/GfOffscreenPainter.h"

GfOffscreenPainter* GfOffscreenPainterFactory::create(GfImage* target)
{
    return new GfOffscreenPainter(target);
}
