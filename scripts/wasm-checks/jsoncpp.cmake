# key: emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 (); libjsoncpp 1.9.5
# What the configure checks of jsoncpp found for that compiler and source
# (written by TC_WEB_RECORD_CHECKS=1 bash scripts/web-libs.sh).
set(HAVE_CLOCALE "1" CACHE INTERNAL "")
set(HAVE_DECIMAL_POINT "1" CACHE INTERNAL "")
set(HAVE_LCONV_SIZE "TRUE" CACHE INTERNAL "")
set(HAVE_LOCALECONV "1" CACHE INTERNAL "")
set(HAVE_STDDEF_H "1" CACHE INTERNAL "")
set(HAVE_STDINT_H "1" CACHE INTERNAL "")
set(HAVE_SYS_TYPES_H "1" CACHE INTERNAL "")
set(LCONV_SIZE "9" CACHE INTERNAL "")
