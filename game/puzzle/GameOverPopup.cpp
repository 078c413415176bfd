// Placeholder so the screens that open this one build before it is written; replaced by
// the real screen.
#include "game/puzzle/GameOverPopup.h"

namespace tc {

GameOverPopup* GameOverPopup::create() {
    return eng::createAutoreleased<GameOverPopup>();
}

}  // namespace tc
