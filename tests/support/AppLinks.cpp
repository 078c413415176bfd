// Linked into every test program of the whole game: screens built without the launch lead
// on to the screens the program's would, and the host's screen work runs, because the
// app's links are in place before the first case, as the launch puts them in the program.
#include "game/app/AppLinks.h"

namespace {

const bool appLinked = (tc::installAppLinks(), true);

}  // namespace
