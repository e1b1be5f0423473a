// The bargraph view's slider: three tinted pieces (two caps and a middle)
// composed across the bar, as wide as the client area on a vertical bar and
// as tall as it on a horizontal one.
#include "ui/views/BargraphView.h"

#include "base/Logger.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "graphics/HeldImage.h"
#include "resources/SliderManager.h"
#include "ui/controllers/LevelController.h"
#include "ui/widgets/Border.h"
#include "xml/XmlDataPaths.h"

namespace {

bool painted(const GfImage* image)
{
    return image && image->hasPixels() && image->getWidth() > 0 && image->getHeight() > 0;
}

// A private copy of an image file: the image cache's lock is not held beyond
// the copy, since tinting takes another of its locks.
std::unique_ptr<GfImage> loadCopy(const GfString& path)
{
    const HeldImage held(GfImageCacheManager::getInstance()->insertImageFile(path, true));
    GfImage* image = held.get();
    if (!image)
        return nullptr;
    return std::unique_ptr<GfImage>(GfImage::getFactory()->create(image));
}

struct Piece {
    std::unique_ptr<GfImage> image;
    std::unique_ptr<GfImage> mask;
};

Piece loadPiece(const GfString& path, const char* suffix)
{
    return Piece { loadCopy(path + suffix + ".png"), loadCopy(path + suffix + "_alpha.png") };
}

} // namespace

std::unique_ptr<GfImage> BargraphView::buildSlider(
    const GfString& path, const GfString& name, GfRgb colour, bool vertical, int length) const
{
    if (path.empty() || length <= 0)
        return nullptr;
    // A vertical bar's slider spans its width: left cap, right cap and a
    // middle; a horizontal bar's spans its height: top, bottom, middle.
    const Piece first = loadPiece(path, vertical ? "_l" : "_t");
    const Piece second = loadPiece(path, vertical ? "_r" : "_b");
    const Piece middle = loadPiece(path, vertical ? "_v" : "_h");
    const GfImage* sizing = painted(first.mask.get()) ? first.mask.get() : first.image.get();
    if (!painted(sizing))
        return nullptr;
    const int cross = vertical ? sizing->getHeight() : sizing->getWidth();
    using P = Border::Piece;
    GfImage* a = Border::buildImage(
        first.image.get(), first.mask.get(), colour, name, vertical ? P::c_sliderLeftCap : P::c_sliderTopCap);
    GfImage* b = Border::buildImage(
        second.image.get(), second.mask.get(), colour, name, vertical ? P::c_sliderRightCap : P::c_sliderBottomCap);
    GfImage* m = Border::buildImage(middle.image.get(), middle.mask.get(), colour, name,
        vertical ? P::c_sliderVerticalMiddle : P::c_sliderHorizontalMiddle);
    if (!a || !b || !m)
        return nullptr;
    const int width = vertical ? length : cross;
    const int height = vertical ? cross : length;
    std::unique_ptr<GfImage> slider(GfImage::getFactory()->create(width, height, 32, false, name, 0, 0, 0, 0));
    if (!slider || !slider->hasPixels())
        return nullptr;
    std::unique_ptr<GfOffscreenPainter> painter(GfOffscreenPainter::getFactory()->create(slider.get()));
    painter->fill(0);
    const int firstLength = vertical ? a->getWidth() : a->getHeight();
    const int secondLength = vertical ? b->getWidth() : b->getHeight();
    const int middleLength = vertical ? m->getWidth() : m->getHeight();
    // The middle first, cut where the second cap begins, so that neither cap
    // is overdrawn when the middle does not fit a whole number of times.
    const int end = length - secondLength;
    for (int at = firstLength; middleLength > 0 && at < end; at += middleLength) {
        const int piece = std::min(middleLength, end - at);
        if (vertical)
            painter->drawImage(at, 0, m, 0, 0, piece, m->getHeight());
        else
            painter->drawImage(0, at, m, 0, 0, m->getWidth(), piece);
    }
    if (vertical) {
        painter->drawImage(0, 0, a, 0, 0, a->getWidth(), a->getHeight());
        painter->drawImage(length - secondLength, 0, b, 0, 0, b->getWidth(), b->getHeight());
    } else {
        painter->drawImage(0, 0, a, 0, 0, a->getWidth(), a->getHeight());
        painter->drawImage(0, length - secondLength, b, 0, 0, b->getWidth(), b->getHeight());
    }
    painter.reset();
    slider->setAlphaState(GfImage::c_alphaPending);
    return slider;
}

void BargraphView::updateSlider()
{
    const GfString name = m_bargraph->getSliderName();
    const GfRgb colour = m_bargraph->getSliderColor();
    const uint32_t direction = m_bargraph->getDirection();
    const bool vertical = direction == Bargraph::Vertical;
    GfRect client;
    {
        ModelLock lock(*m_bargraph);
        client = m_borderClient;
    }
    const int length = vertical ? client.width() : client.height();
    {
        ModelLock lock(*m_bargraph);
        if (m_sliderChecked && name == m_sliderName && colour == m_sliderColor
            && (name.empty() || m_sliderLength == length))
            return;
        m_sliderChecked = true;
        m_sliderLength = length;
        m_sliderName = name;
        m_sliderColor = colour;
        m_sliderPath.clear();
    }
    std::unique_ptr<GfImage> slider;
    GfString path;
    if (!name.empty() && direction != Bargraph::TouchMap) {
        if (const SliderEntry* entry = SliderManager::getInstance()->getSlider(name)) {
            // The project's images first, then the system's sliders.
            const XmlDataPaths* files = XmlDataPaths::getInstance();
            for (const GfString& directory : { files->getProjectImagePath(), files->getSystemSliderPath() }) {
                path = directory + entry->m_baseFile;
                slider = buildSlider(path, name, colour, vertical, length);
                if (slider)
                    break;
            }
        }
        if (!slider)
            Logger::Instance()->Log(LogCat::Bargraph, LogLevel::Warn, "BargraphView Slider Error name=[%s]",
                path.empty() ? name.c_str() : path.c_str());
    }
    {
        ModelLock lock(*m_bargraph);
        m_sliderPath = slider ? path : GfString();
        m_slider = std::move(slider);
    }
    calcRect();
    if (const auto controller = getLevelController())
        controller->setRect(getClientRect());
    updateLevelPosition();
    invalidate();
}
