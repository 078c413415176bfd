// Placeholder so the screens that open this one build before it is written; replaced by
// the real screen.
#include "game/menus/ReviewRecommandPopup.h"

namespace tc {

ReviewRecommandPopup* ReviewRecommandPopup::create() {
    return eng::createAutoreleased<ReviewRecommandPopup>();
}

}  // namespace tc
