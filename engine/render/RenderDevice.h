// What a frame's draw list is submitted to: the SDL renderer of a window or of an offscreen
// surface. Kept abstract so the draw list and its tests need no device at all.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/render/Renderer.h"

namespace eng {

class Texture;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual void beginFrame(const Color4B& clearColor) = 0;
    // Starts a frame that redraws only `designArea` of the picture the device kept from its
    // last frame: what follows until endFrame is clipped there (and within any scissor).
    // False when the device keeps no picture to draw into; the caller then begins a whole
    // frame instead.
    virtual bool beginFrameIn(const Color4B& clearColor, const Rect& designArea) {
        (void)clearColor;
        (void)designArea;
        return false;
    }
    // After drawing a frame begun with beginFrameIn: the part could not be drawn exactly as a
    // whole frame draws it, so the caller begins a whole frame and draws it all again
    // before endFrame.
    virtual bool partialFrameSpoilt() const { return false; }
    // Null turns clipping off; otherwise a rectangle in design units.
    virtual void setScissor(const Rect* designRect) = 0;
    // One draw call. Vertices are in design units; the device maps them to pixels.
    virtual void drawTriangles(Texture* texture, BlendMode blend, const Vertex* vertices,
                               int vertexCount, const int* indices, int indexCount) = 0;
    virtual void endFrame() = 0;
};

}  // namespace eng
