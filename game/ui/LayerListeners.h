// The touch and key listeners of a layer that hears input while it is on screen, bound to
// the layer's own hooks: touches one at a time at its place in the scene graph, keys at the
// scene-graph order, a fixed priority or not at all. The touch-object kit, the button layers
// and the stage list all hold one.
#pragma once

#include <climits>

namespace eng {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Layer;
}  // namespace eng

namespace tc {

class LayerListeners {
public:
    static constexpr int kKeysAtSceneGraphPriority = 0;
    static constexpr int kNoKeys = INT_MIN;

    LayerListeners() = default;
    ~LayerListeners() { remove(); }
    LayerListeners(const LayerListeners&) = delete;
    LayerListeners& operator=(const LayerListeners&) = delete;

    // `swallow` keeps a claimed touch from the layers behind; `keyPriority` is
    // kKeysAtSceneGraphPriority, kNoKeys or a fixed priority. Adding again while added
    // changes nothing.
    void add(eng::Layer* layer, bool swallow, int keyPriority);
    void remove();

    bool hasTouch() const { return touch_ != nullptr; }
    bool hasKeys() const { return keys_ != nullptr; }
    void setTouchEnabled(bool enabled);

private:
    eng::EventListenerTouchOneByOne* touch_ = nullptr;
    eng::EventListenerKeyboard* keys_ = nullptr;
};

}  // namespace tc
