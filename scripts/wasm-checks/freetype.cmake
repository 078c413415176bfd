# key: emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 (); freetype 2.12.1+dfsg
# What the configure checks of freetype found for that compiler and source
# (written by TC_WEB_RECORD_CHECKS=1 bash scripts/web-libs.sh).
set(HAVE_FCNTL_H "1" CACHE INTERNAL "")
set(HAVE_UNISTD_H "1" CACHE INTERNAL "")
