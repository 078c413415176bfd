// Placeholder so the screens that open this one build before it is written; replaced by
// the real screen.
#include "game/menus/ItemGuidePopup.h"

namespace tc {

ItemGuidePopup* ItemGuidePopup::create() {
    return eng::createAutoreleased<ItemGuidePopup>();
}

}  // namespace tc
