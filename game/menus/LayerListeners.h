// The touch and key listeners of a layer that hears input while it is on screen: bound to
// the layer's own hooks at its place in the scene graph, removed when it leaves.
#pragma once

namespace eng {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Layer;
}  // namespace eng

namespace tc {

class LayerListeners {
public:
    LayerListeners() = default;
    ~LayerListeners() { remove(); }
    LayerListeners(const LayerListeners&) = delete;
    LayerListeners& operator=(const LayerListeners&) = delete;

    // One touch at a time; `swallow` keeps a claimed touch from the layers behind. Adding
    // again while added changes nothing.
    void add(eng::Layer* layer, bool swallow, bool keys);
    void remove();

private:
    eng::EventListenerTouchOneByOne* touch_ = nullptr;
    eng::EventListenerKeyboard* keys_ = nullptr;
};

}  // namespace tc
