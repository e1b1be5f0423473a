#include "media/VideoPlacement.h"

#include "base/Logger.h"

namespace {

constexpr int c_maxTurnedWidth = 1024;

bool quarterTurn(int rotation)
{
    return rotation == 90 || rotation == 270;
}

} // namespace

int VideoPlacement::rotationCode(int rotation)
{
    switch (rotation) {
    case 90:
        return 7;
    case 180:
        return 3;
    case 270:
        return 4;
    default:
        return 0;
    }
}

void VideoPlacement::translateRect(GfRect& rect, int rotation) const
{
    const GfRect in = rect;
    const int w = screenWidth;
    const int h = screenHeight;
    switch (rotation) {
    case 180:
        rect = GfRect { w - 1 - in.right, h - 1 - in.bottom, w - 1 - in.left, h - 1 - in.top };
        break;
    case 90:
        rect = GfRect { in.top, h - 1 - in.right, in.bottom, h - 1 - in.left };
        break;
    case 270: {
        const int left = in.bottom - in.top < c_maxTurnedWidth ? w - 1 - in.bottom : w - in.top - c_maxTurnedWidth;
        rect = GfRect { left, in.left, left + (in.bottom - in.top), in.right };
        break;
    }
    default:
        return;
    }
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag,
        "translateRect: rot[%d], Translated from x[%d] y[%d] w[%d] h[%d] to x[%d] y[%d] w[%d] h[%d]", rotation, in.left,
        in.top, in.width(), in.height(), rect.left, rect.top, rect.width(), rect.height());
}

void VideoPlacement::alignVideo(GfRect& rect, int rotation) const
{
    Logger* log = Logger::Instance();
    const GfRect in = rect;
    int step = rect.right - rect.left > 1014 ? 16 : 8;
    const int limitX = screenWidth;
    int limitY = screenHeight + 8;
    const bool turned = quarterTurn(rotation);
    if (turned && rect.right - rect.left > 1006) {
        step = 16;
        limitY += 16;
    }
    if (rect.left > 0 && rect.left % step != 0)
        rect.left -= rect.left % step;
    int width = rect.right + 1 - rect.left;
    if (width % step != 0)
        rect.right = rect.left + width + step - 1 - (width % step);
    if (turned && rect.right - rect.left >= c_maxTurnedWidth) {
        log->Print("Reducing width to max rotate size for portrait");
        rect.right = rect.left + c_maxTurnedWidth - 1;
    }
    if (rect.right + 1 > limitX) {
        rect.right = limitX - 1;
        log->Print("Reducing width to %d to fit onscreen.", rect.right + 1 - rect.left);
    }
    if (rect.top > 0 && rect.top % 8 != 0) {
        const int m = rect.top % 8;
        const int h = rect.bottom + 1 - rect.top;
        rect.top -= m;
        rect.bottom = rect.top + h - 1 - m + step;
    }
    const int height = rect.bottom + 1 - rect.top;
    if (height % 8 != 0)
        rect.bottom = rect.top + height + step - 1 - (height % 8);
    if (in.top + (rect.bottom + 1 - rect.top) > limitY) {
        rect.bottom = limitY - 1;
        log->Print("Reducing height to %d to fit onscreen.", rect.bottom + 1 - rect.top);
    }
    if (turned && rect.right - rect.left >= c_maxTurnedWidth)
        rect.right = rect.left + c_maxTurnedWidth - 1;
    log->Log(LogCat::Phal, LogLevel::Diag, "alignVideo: rot[%d], Original button:   x[%d] y[%d] w[%d] h[%d]", rotation,
        in.left, in.top, in.width(), in.height());
    log->Log(LogCat::Phal, LogLevel::Diag, "alignVideo: Final Oversampled location: x[%d] y[%d] w[%d] h[%d]", rect.left,
        rect.top, rect.width(), rect.height());
}

GfRect VideoPlacement::window(const GfRect& button, int rotation) const
{
    GfRect rect = button;
    if (rotation == 90 || rotation == 180 || rotation == 270)
        translateRect(rect, rotation);
    alignVideo(rect, rotation);
    if (quarterTurn(rotation) && rect.right - rect.left >= c_maxTurnedWidth)
        rect.right = rect.left + c_maxTurnedWidth - 1;
    return rect;
}

bool VideoPlacement::onScreen(const GfRect& button, int rotation) const
{
    const int limitX = quarterTurn(rotation) ? screenHeight : screenWidth;
    const int limitY = quarterTurn(rotation) ? screenWidth : screenHeight;
    if (button.left < 0 || button.right + 1 > limitX) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Position out of X bounds condition: %d,%d @ %d,%d",
            button.width(), button.height(), button.left, button.top);
        return false;
    }
    if (button.top < 0 || button.bottom + 1 > limitY) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Position out of Y bounds condition: %d,%d @ %d,%d",
            button.width(), button.height(), button.left, button.top);
        return false;
    }
    return true;
}
