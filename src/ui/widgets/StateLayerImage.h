// A state's bitmap or mask as one drawing uses it. A layer that is to be
// scaled and was loaded for another size of the element is rescaled first,
// once: read afresh from its file (so that a shrunk copy is never shrunk
// again), scaled to the element, and put back into the image cache in place
// of the loaded image, where the next drawing finds it. A dynamic image is
// not read again; its rescaled copy serves this drawing only.
#pragma once

#include "graphics/HeldImage.h"
#include "ui/widgets/State.h"

#include <array>
#include <memory>
#include <optional>

class GfImage;

class StateLayerImage {
public:
    // What the place of use logs when the file cannot be read again
    // ("...failed, keeping [%s]" with the layer's name) and when the cache
    // refuses the rescaled image.
    struct Texts {
        const char* reloadFailed;
        const char* replaceFailed;
    };

    StateLayerImage(State& state, State::Layer layer, const Texts& texts);
    ~StateLayerImage();
    StateLayerImage(const StateLayerImage&) = delete;
    StateLayerImage& operator=(const StateLayerImage&) = delete;

    // Null when the layer has no image with pixel data: it is skipped.
    GfImage* get() const;
    // The scale factors to draw get() with: one to one for a copy rescaled
    // for this drawing.
    const std::array<GfFixed, 2>& scale() const { return m_scale; }
    bool oneToOne() const { return m_scale[0] == c_FixedOne && m_scale[1] == c_FixedOne; }

private:
    static bool stale(State& state, State::Layer layer);
    void rescale(State& state, State::Layer layer, const Texts& texts);

    std::unique_ptr<GfImage> m_copy;
    std::optional<HeldImage> m_held;
    std::array<GfFixed, 2> m_scale { c_FixedOne, c_FixedOne };
};
