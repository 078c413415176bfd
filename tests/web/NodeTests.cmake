# The unit tests as wasm under node, so the browser's compiler, C++ library and SDL pass the
# same checks as the desktop's. The tests read the source tree, the content and their
# temporary folders through node's own file system (NODERAWFS); scene tests draw on the
# headless platform's plain surface, as on the desktop.
#
# Which tests run here follows two rules, so a new test needs no entry:
# - a test folder is built when every library its CMakeLists.txt links the tests with is
#   built for the page too (plus the stage tools' plain library, added below), and its own
#   pkg-config packages are among the wasm libraries; one that needs the content tools, the
#   match service, ENet or a JVM stays on the desktop;
# - a case that starts a second thread, another process or a socket ends there, skipped
#   (node/WithoutProcesses.h): a page has none of them.
# Configuring prints the folders left out; each test's log names the skipped cases and why.
pkg_check_modules(WASM_GTEST REQUIRED IMPORTED_TARGET gtest gmock gtest_main)
find_program(TC_NODE node REQUIRED)

# The names the desktop's test folders link GoogleTest by.
foreach(part gtest gmock gtest_main)
  add_library(GTest::${part} INTERFACE IMPORTED)
  target_link_libraries(GTest::${part} INTERFACE PkgConfig::WASM_GTEST)
endforeach()
add_subdirectory("${PROJECT_SOURCE_DIR}/tests/harness" "${CMAKE_BINARY_DIR}/tests/harness")
# The stage tools' library is plain C++ over the puzzle rules; the rules' tests check the
# game against it.
file(GLOB node_stage_tool_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/stages/lib/*.cpp")
add_library(tc_stage_tools STATIC ${node_stage_tool_sources})
target_include_directories(tc_stage_tools PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(tc_stage_tools PUBLIC tc_puzzle_rules tc_stage_format tc_core tc_core_png)
# The tools and their tests report a bad input by throwing; the page itself catches none.
target_compile_options(tc_stage_tools PRIVATE -fexceptions)

set(node_dir "${CMAKE_CURRENT_LIST_DIR}/node")
add_library(tc_node_without_processes STATIC "${node_dir}/WithoutProcesses.cpp")
target_link_libraries(tc_node_without_processes PRIVATE PkgConfig::WASM_GTEST)

# What every test source is compiled with. The stand-ins come first of all, as a precompiled
# header together with the GoogleTest, GoogleMock and standard headers every test file reads:
# parsing those was a third of a test file's compile, in every one of them. The header is
# compiled once (tc_node_test_pch) and fits the others because they all share these
# definitions and options; like the programs' own code it is compiled position-independent
# for an executable, not for a library.
function(tc_node_test_settings target)
  # The programs the process tests start: the page's own stands for them, since those cases
  # end where they would start it.
  target_compile_definitions(${target} PRIVATE
    TC_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TC_TEST_ASSET_DIR="${TC_WEB_CONTENT_DIR}"
    TC_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}" TC_TILECRAFTER_BIN="$<TARGET_FILE:tilecrafter>"
    TC_TILECRAFTER="$<TARGET_FILE:tilecrafter>" TC_STORE_CHILD="$<TARGET_FILE:tilecrafter>"
    TC_ACHIEVEMENT_IDS="${TC_ACHIEVEMENT_IDS}" TC_SANITIZED_BUILD=0)
  # The tests need no optimiser, and the web step must stay quick on a small machine.
  target_compile_options(${target} PRIVATE -O1 -fexceptions)
  get_target_property(kind ${target} TYPE)
  if(NOT kind STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE
      $<$<BOOL:${CMAKE_POSITION_INDEPENDENT_CODE}>:${CMAKE_CXX_COMPILE_OPTIONS_PIE}>)
  endif()
  target_link_libraries(${target} PRIVATE PkgConfig::WASM_GTEST)
  if(target STREQUAL "tc_node_test_pch")
    target_precompile_headers(${target} PRIVATE "${node_dir}/WithoutProcesses.h" <gtest/gtest.h>
      <gmock/gmock.h> <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory>
      <set> <string> <vector>)
  else()
    target_precompile_headers(${target} REUSE_FROM tc_node_test_pch)
  endif()
endfunction()
file(WRITE "${CMAKE_BINARY_DIR}/node_test_pch.cpp" "")
add_library(tc_node_test_pch OBJECT "${CMAKE_BINARY_DIR}/node_test_pch.cpp")
tc_node_test_settings(tc_node_test_pch)
# The set-up every program shares, and the app's links for those of the whole game, compiled
# once for all of them.
add_library(tc_node_test_environment OBJECT
  "${PROJECT_SOURCE_DIR}/tests/support/HeadlessEnvironment.cpp")
target_link_libraries(tc_node_test_environment PRIVATE tc_core)
tc_node_test_settings(tc_node_test_environment)
add_library(tc_node_test_app_links OBJECT "${PROJECT_SOURCE_DIR}/tests/support/AppLinks.cpp")
target_link_libraries(tc_node_test_app_links PRIVATE tc_game)
tc_node_test_settings(tc_node_test_app_links)

# What the rules above cannot see: SDL starts the dummy sound device's thread inside itself,
# and that case needs the device to open; the kept-picture cases draw in a window's
# accelerated renderer, which node has not.
set(node_filters "engine_services_tests=-AudioEngineNoDevice.EveryCallIsAQuietNoOp"
                 "engine_render_tests=-KeptPicture.*")
# The programs that run longest start first, so that on two cores the others fill the time
# beside them instead of after them (CTest has no times of its own on a fresh clone).
set(node_long_programs localization_tests stage_list_tests main_menu_tests)
set(node_skip_status 77)  # TC_NODE_SKIP_STATUS in node/WithoutProcesses.h
set(node_left_out "")
file(GLOB test_folders LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/tests/*")
list(SORT test_folders)
foreach(folder IN LISTS test_folders)
  if(NOT EXISTS "${folder}/CMakeLists.txt")
    continue()
  endif()
  get_filename_component(folder_name "${folder}" NAME)
  file(READ "${folder}/CMakeLists.txt" folder_cmake)
  # The call may run over several lines; its arguments end at the first ')'.
  if(NOT folder_cmake MATCHES "tc_add_test_folder\\(([^)]*)\\)")
    continue()
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" ";" call "${CMAKE_MATCH_1}")
  list(FILTER call EXCLUDE REGEX "^$")
  list(POP_FRONT call name dot)
  # Libraries linked on a line of their own count too.
  string(REGEX MATCHALL "target_link_libraries\\(${name}[^)]*\\)" more "${folder_cmake}")
  foreach(line IN LISTS more)
    string(REGEX REPLACE "^target_link_libraries\\(${name}|\\)$" "" line "${line}")
    string(REGEX REPLACE "[ \t\r\n]+" ";" line "${line}")
    list(FILTER line EXCLUDE REGEX "^(|PRIVATE|PUBLIC|INTERFACE)$")
    list(APPEND call ${line})
  endforeach()
  # The folder's own pkg-config packages, looked for among the wasm libraries.
  string(REGEX MATCHALL "pkg_check_modules\\([^)]*\\)" packages "${folder_cmake}")
  foreach(line IN LISTS packages)
    string(REGEX REPLACE "^pkg_check_modules\\(|\\)$" "" line "${line}")
    string(REGEX REPLACE "[ \t\r\n]+" ";" line "${line}")
    list(FILTER line EXCLUDE REGEX "^(|REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL)$")
    list(POP_FRONT line prefix)
    if(NOT TARGET PkgConfig::${prefix})
      pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${line})
    endif()
  endforeach()
  set(missing "")
  foreach(lib IN LISTS call)
    if(NOT TARGET "${lib}")
      list(APPEND missing "${lib}")
    endif()
  endforeach()
  if(missing OR NOT dot STREQUAL ".")
    list(APPEND node_left_out "${folder_name} (needs ${missing})")
    continue()
  endif()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${call} tc_core tc_node_without_processes
                        tc_node_test_environment)
  if("tc_game" IN_LIST call)
    target_link_libraries(${name} PRIVATE tc_node_test_app_links)
  endif()
  tc_node_test_settings(${name})
  # Node 20 has a fetch that cannot read files: the wasm is compiled from disk at once.
  target_link_options(${name} PRIVATE "-sNODERAWFS=1" "-sENVIRONMENT=node"
    "-sWASM_ASYNC_COMPILATION=0" "-O1" "-fexceptions" "-sFETCH=1" "-sALLOW_MEMORY_GROWTH=1" "-sEXIT_RUNTIME=1"
    "--pre-js=${node_dir}/environment.pre.js")
  set_target_properties(${name} PROPERTIES LINK_DEPENDS "${node_dir}/environment.pre.js")
  set(filter "")
  foreach(entry IN LISTS node_filters)
    if(entry MATCHES "^${name}=-(.*)$")
      set(filter "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  # The whole program in one test, started again only past a case that ended skipped
  # (node/run_program.mjs): a node start and a wasm compile for every case cost more than a
  # third of the node tests' time.
  add_test(NAME node.${name}
    COMMAND "${TC_NODE}" "${node_dir}/run_program.mjs" ${node_skip_status}
            "$<TARGET_FILE:${name}>" "${filter}")
  set_tests_properties(node.${name} PROPERTIES
    ENVIRONMENT "TILECRAFTER_ASSETS=${TC_WEB_CONTENT_DIR}" TIMEOUT 1200)
  if(name IN_LIST node_long_programs)
    set_tests_properties(node.${name} PROPERTIES COST 1000)
  endif()
endforeach()
list(JOIN node_left_out "; " node_left_out)
message(STATUS "node tests: left on the desktop: ${node_left_out}")
