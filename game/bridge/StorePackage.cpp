/*
 * Gives the package name set at build time, or the default above.
 */
#include "game/bridge/StorePackage.h"

#ifndef TC_STORE_PACKAGE
#define TC_STORE_PACKAGE "com.vantoro.tilecrafter"
#endif

namespace tc {

const char* appStorePackage() {
    return TC_STORE_PACKAGE;
}

}  // namespace tc
