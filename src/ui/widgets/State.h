// One visual state of an element: the off and on looks of a button, the
// levels of a multi-state button, the look of a page or popup. It holds what
// the drawing needs (colours, border, bitmap, icon, mask, text with its font
// and placement, opacity, draw order), a sound, a hardware video window, a
// stream address and a marquee; it loads and places its images, keeps them
// current when the element's size changes, and starts and stops its media as
// it comes on screen and goes off.
//
// Every setter takes the owner's model mutex (recursive) around the change,
// so the drawing thread never sees half a change; media, views and the panel
// are called after it is released. Attributes come from the page file
// (setParameter), changes and queries from panel commands (executeCommand).
#pragma once

#include "base/GfString.h"
#include "core/MediaTarget.h"
#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"
#include "kv/KvLockPtr.h"
#include "ui/widgets/Border.h"
#include "xml/XmlAttributes.h"
#include "xml/XmlScale.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class CommandData;
class GfImage;
class Model;
class MediaManagerInterface;
class URLInterface;
struct KvMutex;

class State : public MediaTarget {
public:
    // The state behind the media manager's target; null for none.
    static State* of(MediaTarget* target) { return static_cast<State*>(target); }

    // Token ids of the state tag table.
    enum Token : int {
        BorderStyle = 2,
        BorderColor = 3,
        FillColor = 4,
        TextColor = 5,
        VideoFill = 6,
        TouchPassThrough = 7,
        VideoInput = 8,
        Sound = 9,
        BitmapX = 10,
        BitmapY = 11,
        BitmapJustify = 12,
        Bitmap = 13,
        IconX = 14,
        IconY = 15,
        IconJustify = 16,
        Icon = 17,
        TextJustify = 18,
        TextX = 19,
        TextY = 20,
        WordWrap = 21,
        Font = 22,
        Text = 23,
        Opacity = 24,
        TextEffect = 25,
        EffectColor = 26,
        ScaleBitmap = 27,
        DrawOrder = 28,
        Mask = 29,
        MaskUnused = 30,
        StreamAddress = 31,
        MarqueeMode = 32,
        MarqueeRepeat = 33,
        ScaleImages = 34,
        ScaleAxes = 35
    };
    enum Layer : int { BitmapLayer = 0, IconLayer = 1, MaskLayer = 2, c_layerCount = 3 };
    static constexpr uint32_t c_maxVideoInput = 140;
    static constexpr uint32_t c_centred = 0x44;

    struct Point {
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const Point&) const = default;
    };

    explicit State(Model* owner);
    virtual ~State();
    // From the model objects' pool (ObjectPool): a project load makes them
    // by the hundred thousand.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    bool setParameterNoScale(int token, const char* text, const XmlAttributes* attributes);
    virtual bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale);
    virtual void executeCommand(CommandData& command);

    // Justification numbers 0..9 and their flags.
    static uint32_t justificationFlags(uint32_t number);
    static uint32_t justificationNumber(uint32_t flags);

    Model* getOwner() const { return m_owner; }
    void setStateNumber(uint32_t number) { m_stateNumber = number; }
    uint32_t getStateNumber() const { return m_stateNumber; }

    // Setters (each under the model mutex, then a refresh).
    void setBorderColor(GfRgb colour);
    void setFillColor(GfRgb colour);
    void setTextColor(GfRgb colour);
    void setEffectColor(GfRgb colour);
    void setTextEffect(uint8_t effect);
    void setFont(uint32_t font);
    void setOpacity(uint8_t opacity);
    void setSound(uint32_t sound);
    void setWordWrap(bool wrap);
    void setTextX(int32_t x);
    void setTextY(int32_t y);
    void setBitmapX(int32_t x);
    void setBitmapY(int32_t y);
    void setIconX(int32_t x);
    void setIconY(int32_t y);
    void setTextJustification(uint32_t number);
    void setBitmapJustification(uint32_t number);
    void setIconJustification(uint32_t number);
    void setMarqueeMode(uint32_t mode);
    void setMarqueeRepeat(bool repeat);
    void setDrawOrder(const std::array<uint8_t, 5>& order);
    void setBorderStyle(const GfString& name);
    void setVideoInput(uint32_t input);
    void setTouchPassThrough(bool passThrough);
    void setScaleBitmap(bool scale);
    void setScaleMask(bool scale);
    void setScaleX(bool scale);
    void setScaleY(bool scale);
    void setText(GfWideString text);
    void appendText(const GfWideString& text);
    void setBitmap(const GfString& name, bool fromCache);
    void setIcon(uint32_t number);
    void setMask(const GfString& name);
    void setGraphicFill(uint32_t index);
    void setStreamAddress(const GfString& address);
    // The marquee's writes: the shown position and flags only, the designed
    // ones stay.
    void setMarqueeTextPosition(int32_t x, int32_t y, uint32_t flags);

    bool setOnScreen(bool on, bool withMedia);
    void refreshImage(bool resized);
    bool hasLevelFormat();
    // Whether the bitmap (the mask), to be scaled, was loaded for another
    // size of the element and is to be rescaled; refWidth and refHeight set
    // how near a size must be to count as the same.
    bool imageNeedsRefresh(int refWidth, int refHeight);
    bool maskNeedsRefresh(int refWidth, int refHeight);
    // The layer's image read afresh from its file (not cached, the caller's);
    // null when no file of the layer's name loads.
    GfImage* refreshLayerFromDisk(Layer layer);
    void clearSnapshot();
    // The resource being deleted is forgotten by the layers bound to it.
    void releaseResource(URLInterface* resource);
    // Every layer leaves its resource: a fetch that completes from now on
    // no longer reaches this state (its button is going).
    void leaveResources();
    bool isDynamicImageOnly() const;
    // Every layer's placement is computed again before its next use.
    void markLayouts();
    GfString snapshotKey() const;

    // Layout of a layer for the drawing: laid out first when needed.
    Point getLayerPosition(Layer layer);
    GfRect getLayerSource(Layer layer);
    // Width and height the layer's image is drawn at, before the cut to the
    // element.
    std::array<int, 2> getLayerDrawnSize(Layer layer);
    // x and y scale of the bitmap or mask layer.
    std::array<GfFixed, 2> getLayerScale(Layer layer);

    // Readers (the caller holds the model mutex where it needs consistency).
    bool isRedrawNeeded() const { return m_redrawNeeded; }
    void setRedrawNeeded(bool needed) { m_redrawNeeded = needed; }
    int32_t getLayerKey(Layer layer) const { return m_layers[layer].key; }
    const GfString& getBitmapName() const { return m_layers[BitmapLayer].name; }
    const GfString& getMaskName() const { return m_layers[MaskLayer].name; }
    uint32_t getIconNumber() const { return m_iconNumber; }
    uint8_t getOpacity() const { return m_opacity; }
    const GfWideString& getText() const { return m_text; }
    GfRgb getFillColor() const { return m_fillColor; }
    GfRgb getTextColor() const { return m_textColor; }
    GfRgb getBorderColor() const { return m_borderColor; }
    GfRgb getVideoKeyColor() const { return m_videoKeyColor; }
    GfRgb getEffectColor() const { return m_effectColor; }
    // The fill as the queries and the copy report it: the key colour while a
    // video window is set.
    GfRgb getShownFillColor() const { return m_videoWindow ? m_videoKeyColor : m_fillColor; }
    Point getTextPosition() const { return m_textPosition; }
    Point getDesignedTextPosition() const { return m_designedText; }
    Point getDesignedBitmapPosition() const { return m_layers[BitmapLayer].designed; }
    Point getDesignedIconPosition() const { return m_layers[IconLayer].designed; }
    uint32_t getTextJustification() const { return m_textJustification; }
    uint32_t getDesignedTextJustification() const { return m_designedTextJustification; }
    uint32_t getBitmapJustification() const { return m_layers[BitmapLayer].justification; }
    uint32_t getIconJustification() const { return m_layers[IconLayer].justification; }
    bool getWordWrap() const { return m_wordWrap; }
    uint32_t getFont() const { return m_font; }
    uint8_t getTextEffect() const { return m_textEffect; }
    uint32_t getSound() const { return m_sound; }
    uint32_t getVideoWindow() const { return m_videoWindow; }
    uint32_t getGraphicFill() const { return m_graphicFill; }
    uint32_t getVideoInput() const { return m_videoInput; }
    bool getTouchPassThrough() const { return m_touchPassThrough; }
    const Border& getBorder() const { return m_border; }
    bool isOnScreen() const { return m_onScreen; }
    const std::array<uint8_t, 5>& getDrawOrder() const { return m_drawOrder; }
    uint32_t getMarqueeMode() const { return m_marqueeMode; }
    bool getMarqueeRepeat() const { return m_marqueeRepeat; }
    bool getScaleBitmap() const { return m_layers[BitmapLayer].scale; }
    bool getScaleMask() const { return m_layers[MaskLayer].scale; }
    bool getScaleX() const { return m_scaleX; }
    bool getScaleY() const { return m_scaleY; }
    const GfString& getStreamAddress() const { return m_streamAddress; }
    const GfString& getPreviousStreamAddress() const { return m_previousStreamAddress; }
    uint8_t getBitmapLoaded() const { return m_bitmapLoaded; }
    // The dynamic-image resource bound to the bitmap or icon layer, or null.
    std::shared_ptr<URLInterface> getLayerResource(Layer layer) const;
    GfRect& opaqueAreaCache() { return m_opaqueArea; }

private:
    struct LayerData {
        GfString name;
        int32_t key = 0;
        Point position;
        Point designed;
        uint32_t justification = c_centred;
        GfRect source;
        int drawnWidth = 0;
        int drawnHeight = 0;
        bool layoutNeeded = true;
        bool scale = false;
        GfFixed xScale = c_FixedOne;
        GfFixed yScale = c_FixedOne;
        // The dynamic-image resource the layer's name named, when no file
        // of that name was found.
        std::shared_ptr<URLInterface> resource;
    };

    // Subscribes to or leaves the bitmap and icon resources as the state
    // goes on or off screen.
    void followResources(bool was, bool on, bool withMedia);
    // The bitmap and icon keys of bound resources follow the image names the
    // resources give the state now.
    void followResourceNames();
    // Under the model mutex: for a state without dynamic-image resources to
    // follow and without a stream, the whole of refreshImage but the view's
    // redraw; true when it did that.
    bool refreshPlainLocked(bool resized);
    // The rest of a refresh after a setter stored under the model mutex.
    void finishRefresh(bool plain, bool resized);

    // Looks the layer's image up and stores its key; true on a hit.
    bool loadLayer(Layer layer, const GfString& name, bool fromCache);
    void layoutLayer(Layer layer);
    bool layerNeedsRefresh(Layer layer, int refWidth, int refHeight);
    void setLayerJustification(Layer layer, uint32_t number);
    void setLayerX(Layer layer, int32_t x);
    void setLayerY(Layer layer, int32_t y);
    void loadSound(const char* name);

    void executeSound(const char* name);
    void executeStream(const char* address);
    void leaveStream(MediaManagerInterface* media, const GfString& address);
    void executeCopy(const CommandData& command);
    void executeTextQuery(const CommandData& command, uint16_t eventId, uint16_t port);
    // The queries and the copy of the text; false for any other command.
    bool answerQuery(CommandData& command);
    void reply(uint16_t eventId, int32_t value, const GfString* text);

    Model* m_owner;
    bool m_redrawNeeded = true;
    std::array<LayerData, c_layerCount> m_layers;
    int32_t m_composedKey = 0;
    uint32_t m_iconNumber = 0;
    uint8_t m_opacity = 255;
    GfWideString m_text;
    uint8_t m_levelPlaceholder = 2;
    GfRgb m_fillColor = 0;
    GfRgb m_textColor = 0;
    GfRgb m_borderColor = 0;
    GfRgb m_videoKeyColor = 0;
    GfRgb m_effectColor = 0;
    Point m_textPosition;
    Point m_designedText;
    uint32_t m_textJustification = c_centred;
    uint32_t m_designedTextJustification = c_centred;
    bool m_wordWrap = false;
    uint32_t m_font = 0;
    uint8_t m_textEffect = 0;
    uint32_t m_sound = 0;
    GfRect m_opaqueArea;
    uint32_t m_videoWindow = 0;
    // The video fill index the window came from, for copies.
    uint32_t m_graphicFill = 0;
    uint32_t m_videoInput = 0;
    bool m_touchPassThrough = false;
    Border m_border;
    uint32_t m_stateNumber = 0;
    bool m_onScreen = false;
    std::array<uint8_t, 5> m_drawOrder { 1, 2, 3, 4, 5 };
    uint32_t m_marqueeMode = 0;
    bool m_marqueeRepeat = false;
    bool m_scaleX = false;
    bool m_scaleY = false;
    GfString m_streamAddress;
    GfString m_previousStreamAddress;
    void* m_screenView = nullptr;
    uint8_t m_bitmapLoaded = 0;
};
