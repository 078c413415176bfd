// Placeholder so the screens that open this one build before it is written; replaced by
// the real screen.
#include "game/match/GameStartPopup.h"

namespace tc {

GameStartPopup* GameStartPopup::create() {
    return eng::createAutoreleased<GameStartPopup>();
}

}  // namespace tc
