// Placeholder so the screens that open this one build before it is written; replaced by
// the real screen.
#include "game/menus/FacebookPagePopup.h"

namespace tc {

FacebookPagePopup* FacebookPagePopup::create() {
    return eng::createAutoreleased<FacebookPagePopup>();
}

}  // namespace tc
