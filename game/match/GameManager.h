// The game state is shared by every layer from the UI kit up, so it lives below them in
// game/state/; this path stays for the hosts and tests that include it here.
#pragma once

#include "game/state/GameManager.h"
