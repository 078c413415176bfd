// The app's own package name in the stores, which the review links ask the host to open.
// It belongs to the deployment: the build setting TC_STORE_PACKAGE.
#pragma once

namespace tc {

const char* appStorePackage();

}  // namespace tc
