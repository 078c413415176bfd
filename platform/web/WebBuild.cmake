# The page: the program linked for the browser, its content packed into one file system
# image, the fonts cut to what the text tables use, and every file also gzipped beside
# itself for the server (platform/web/serve.py). Everything the page needs lands in
# ${CMAKE_BINARY_DIR}/site.
set(TC_WEB_CONTENT_DIR "${PROJECT_SOURCE_DIR}/build/release/assets" CACHE PATH
    "The built content (a native build's assets folder) the page packs")
set(web_dir "${PROJECT_SOURCE_DIR}/platform/web")
set(site "${CMAKE_BINARY_DIR}/site")
set(stage "${CMAKE_BINARY_DIR}/web-content")
file(MAKE_DIRECTORY "${site}")

# fonttools comes with Debian's own Python, which may not be the first python3 on PATH.
find_program(TC_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TC_FONT_PYTHON)
  find_program(TC_FONT_PYTHON NAMES python3 REQUIRED)
endif()
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(packager "$ENV{EMSCRIPTEN}/tools/file_packager.py")
if(NOT EXISTS "${packager}")
  set(packager "/usr/share/emscripten/tools/file_packager.py")
endif()

# The program. No ASYNCIFY and no threads: the frame loop is the browser's callback.
target_link_options(tilecrafter PRIVATE
  "-sALLOW_MEMORY_GROWTH=1" "-sINITIAL_MEMORY=67108864" "-sTOTAL_STACK=1048576"
  "-sFETCH=1" "-sFORCE_FILESYSTEM=1" "-lidbfs.js"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[tc_web_runtime_deps]" "--js-library=${web_dir}/library.js"
  "-sEXPORTED_RUNTIME_METHODS=[callMain]"
  "--pre-js=${web_dir}/pre.js" "--pre-js=${web_dir}/sound.js")
set_target_properties(tilecrafter PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${site}"
  LINK_DEPENDS "${web_dir}/pre.js;${web_dir}/sound.js;${web_dir}/library.js")

# The content: the native build's assets without the desktop-only extras, plus the cut fonts.
file(GLOB web_tables "${PROJECT_SOURCE_DIR}/assets/txt/*.txt")
set(fonts_stamp "${CMAKE_BINARY_DIR}/web-fonts.stamp")
add_custom_command(OUTPUT "${fonts_stamp}"
  COMMAND "${TC_FONT_PYTHON}" "${web_dir}/subset_fonts.py" "${PROJECT_SOURCE_DIR}/assets/txt"
          "${CMAKE_BINARY_DIR}/web-fonts"
  COMMAND ${CMAKE_COMMAND} -E touch "${fonts_stamp}"
  DEPENDS "${web_dir}/subset_fonts.py" ${web_tables}
  COMMENT "Cutting the fonts to the text tables' characters"
  VERBATIM)
# The native build's content folder is another build's output, so its changes cannot be
# followed file by file: it is packed again at every build (a few seconds).
add_custom_target(tc_web_content ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${TC_WEB_CONTENT_DIR}" "${stage}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}/showcase"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_BINARY_DIR}/web-fonts" "${stage}/fonts"
  COMMAND "${Python3_EXECUTABLE}" "${packager}" "${site}/tilecrafter.data"
          "--preload" "${stage}@/assets" "--js-output=${site}/tilecrafter-data.js"
          "--no-node"
  COMMAND ${CMAKE_COMMAND} -E copy "${web_dir}/index.html" "${site}/index.html"
  BYPRODUCTS "${site}/tilecrafter.data" "${site}/tilecrafter-data.js" "${site}/index.html"
  DEPENDS "${fonts_stamp}"
  COMMENT "Packing the content for the page"
  VERBATIM)

# Gzipped copies beside the files, so the server sends them as they are.
add_custom_target(tc_web_site ALL
  COMMAND "${Python3_EXECUTABLE}" "${web_dir}/serve.py" --compress "${site}"
  COMMENT "Compressing the page's files"
  VERBATIM)
add_dependencies(tc_web_site tilecrafter tc_web_content)

# The unit tests as wasm under node, as far as a page could run them.
option(TC_WEB_NODE_TESTS "Build the unit tests for node" ON)
if(TC_WEB_NODE_TESTS)
  enable_testing()
  include("${PROJECT_SOURCE_DIR}/tests/web/NodeTests.cmake")
endif()
