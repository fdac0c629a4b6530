// ILayer: the scriptable layer interface (image, mask, hit and drag settings, events).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "base/rect.h"
#include "display/display_object.h"
#include "display/layer_event.h"
#include "gfx/surface.h"

namespace korvane {

class ILayer : public virtual IDisplayObject {
public:
    using EVENT_TYPE = EEventType;

    virtual std::shared_ptr<ISurface> GetImage() const = 0;
    virtual std::shared_ptr<ISurface> GetMask() const = 0;
    virtual uint32_t GetColourKey() const = 0;
    // The integer pair transitions keep on a layer: (vague, step) of a
    // rule mask; vague −1 means the mask is a plain alpha mask.
    virtual std::pair<int, int> GetIntegerPair() const = 0;
    // Minimum pixel alpha a click needs; 0 = any pixel of the image hits.
    virtual int GetClickableThreshold() const = 0;
    virtual bool GetDraggable() const = 0;
    // Bounds of left/top while dragging (inclusive corners); all 0 = none.
    virtual TRect<float> GetDragArea() const = 0;
    virtual const SLayerEventHandler* GetEventHandler(int type) const = 0;  // null: none
    virtual bool IsEventEnabled(int type) const = 0;

    virtual void SetImage(std::shared_ptr<ISurface> image) = 0;
    // Accepted only for a 32-bit image and an 8-bit mask of the same size;
    // returns true when refused. Null always clears the mask.
    virtual bool SetMask(std::shared_ptr<ISurface> mask) = 0;
    virtual void SetColourKey(uint32_t key) = 0;
    virtual void SetIntegerPair(std::pair<int, int> pair) = 0;
    virtual void SetClickableThreshold(int threshold) = 0;
    virtual void SetDraggable(bool draggable) = 0;
    virtual void SetDragArea(const TRect<float>& area) = 0;
    // An empty handler (no callable) clears it.
    virtual void SetEventHandler(int type, SLayerEventHandler handler) = 0;
    virtual void SetEventEnabled(int type, bool enabled) = 0;
    // Starts dragging as if the layer had just been pressed (draggable
    // layers only): fires "dragin", records cursor and position.
    virtual void BeginDrag() = 0;
};

// The drag area "all zero" value (TRect's own default marks empty rectangles).
inline constexpr TRect<float> kNoDragArea{0, 0, 0, 0, 0, 0};

}  // namespace korvane
