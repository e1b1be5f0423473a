/*
 * Decides from the values in the draw alone, testing the image before the target and the scale.
 */
#include "imx/C2dDecline.h"

C2dDecline c2dDecline(const C2dDraw& draw)
{
    using Kind = C2dDraw::Kind;
    if (draw.kind != Kind::Fill) {
        if (draw.marked)
            return C2dDecline::Marks;
        if (!draw.blitterImage)
            return C2dDecline::ImageClass;
        if (draw.grey)
            return C2dDecline::Grey;
        if (draw.kind == Kind::Copy && !draw.prepared)
            return C2dDecline::NotPrepared;
    }
    if (!draw.blitterTarget)
        return C2dDecline::Surface;
    // Exactly 65536 still passes: the source step is then 65536 / 65536 = 1.
    if (draw.kind == Kind::ScaledCopy && (draw.scaleX > c_c2dLargestScale || draw.scaleY > c_c2dLargestScale))
        return C2dDecline::Scale;
    return C2dDecline::None;
}
