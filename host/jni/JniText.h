// Texts across the JNI boundary. The game speaks standard UTF-8; Java strings are UTF-16,
// and JNI's own "UTF" calls use a modified UTF-8 that mangles characters beyond the basic
// plane (emoji in a player's name) and that Android's checked JNI aborts on. So the bridge
// converts through UTF-16 itself; malformed input becomes U+FFFD rather than failing.
#pragma once

#include <cstddef>
#include <string>

namespace host::jnitext {

std::u16string utf16FromUtf8(const char* text);
std::string utf8FromUtf16(const char16_t* text, std::size_t length);

}  // namespace host::jnitext
