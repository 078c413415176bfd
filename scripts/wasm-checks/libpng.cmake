# key: emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 (); libpng1.6 1.6.39
# What the configure checks of libpng found for that compiler and source
# (written by TC_WEB_RECORD_CHECKS=1 bash scripts/web-libs.sh).
set(HAVE_LD_VERSION_SCRIPT "1" CACHE INTERNAL "")
