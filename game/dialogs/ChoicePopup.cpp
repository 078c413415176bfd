// Placeholder so the screens that open this one build before it is written; replaced by
// the real screen.
#include "game/dialogs/ChoicePopup.h"

namespace tc {

ChoicePopup* ChoicePopup::create() {
    return eng::createAutoreleased<ChoicePopup>();
}

void ChoicePopup::setType(PopupType) {}

}  // namespace tc
