/*
 * Maps fill codes 100 and 101 to the colour of code 1 and slot 0; other codes go to the base
 * class.
 */
#include "imx/IMXPhalVideo.h"

uint32_t IMXPhalVideo::getColorGraphic(int fill)
{
    return fill == c_streamFill || fill == c_boxFill ? PHALVideoRGB::getColorGraphic(1)
                                                     : PHALVideoRGB::getColorGraphic(fill);
}

uint8_t IMXPhalVideo::getGraphicFillSlot(int fill)
{
    return fill == c_streamFill || fill == c_boxFill ? 0 : PHALVideoRGB::getGraphicFillSlot(fill);
}
