# Installing the game: the program in bin/, its content in share/tilecrafter (found by the
# program relative to itself), the desktop entry, the AppStream data and the icons, and the
# Debian package CPack builds from the same rules (scripts/package.sh).
include(GNUInstallDirs)

set(TC_APP_ID "com.vantoro.tilecrafter")
set(TC_PACKAGE_MAINTAINER "Vantoro <tilecrafter@vantoro.com>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")
set(pkg_src "${CMAKE_CURRENT_LIST_DIR}")
set(pkg_out "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${pkg_out}")

# games/, as Debian keeps its games; the program finds ../share/tilecrafter from there.
install(TARGETS tilecrafter RUNTIME DESTINATION games)
# The asset folder is also the build folder of assets/: only the content goes.
install(DIRECTORY "${TC_ASSET_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/tilecrafter"
  PATTERN "CMakeFiles" EXCLUDE
  PATTERN "*.cmake" EXCLUDE
  PATTERN "*.stamp" EXCLUDE
  PATTERN "art" EXCLUDE
  PATTERN "stages" EXCLUDE)

install(FILES "${pkg_src}/${TC_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
configure_file("${pkg_src}/${TC_APP_ID}.metainfo.xml" "${pkg_out}/${TC_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${pkg_out}/${TC_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The icon, drawn from the game's own SVG art in the sizes desktops look for.
set(icon_svg "${PROJECT_SOURCE_DIR}/assets/art/files/etc/icon.svg")
find_program(TC_RSVG_CONVERT rsvg-convert)
set(icon_files "")
if(TC_RSVG_CONVERT)
  foreach(size 16 24 32 48 64 128 256 512)
    set(icon "${pkg_out}/icons/${size}x${size}/${TC_APP_ID}.png")
    add_custom_command(OUTPUT "${icon}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${pkg_out}/icons/${size}x${size}"
      COMMAND "${TC_RSVG_CONVERT}" -w ${size} -h ${size} "${icon_svg}" -o "${icon}"
      DEPENDS "${icon_svg}"
      COMMENT "Drawing the ${size} px icon"
      VERBATIM)
    list(APPEND icon_files "${icon}")
    install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
else()
  message(WARNING "packaging: rsvg-convert not found; only the scalable icon is installed")
endif()
install(FILES "${icon_svg}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME "${TC_APP_ID}.svg")

# Debian wants its copyright and a compressed changelog beside every package.
configure_file("${pkg_src}/changelog" "${pkg_out}/changelog" @ONLY)
add_custom_command(OUTPUT "${pkg_out}/changelog.gz"
  COMMAND gzip -9 -n -c "${pkg_out}/changelog" > "${pkg_out}/changelog.gz"
  DEPENDS "${pkg_out}/changelog"
  COMMENT "Compressing the changelog")
install(FILES "${pkg_src}/copyright" "${pkg_out}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
add_custom_command(OUTPUT "${pkg_out}/tilecrafter.6.gz"
  COMMAND gzip -9 -n -c "${pkg_src}/tilecrafter.6" > "${pkg_out}/tilecrafter.6.gz"
  DEPENDS "${pkg_src}/tilecrafter.6"
  COMMENT "Compressing the manual page")
install(FILES "${pkg_out}/tilecrafter.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
add_custom_target(tc_package_files ALL DEPENDS ${icon_files} "${pkg_out}/changelog.gz"
  "${pkg_out}/tilecrafter.6.gz")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tilecrafter")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TC_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tile-fitting puzzle game")
set(CPACK_PACKAGE_DESCRIPTION
  "Drag the pieces onto the board until every cell is covered exactly once.\nSix modes and 3,000 stages, hints, a daily reward and a race against\nanother player on the network; playable with the mouse or the keyboard.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries come from dpkg-shlibdeps on the one program (CPack's own scan runs `file`
# on each of the thousands of stage files and takes minutes); the fonts the game shapes
# every script with are the system's Noto faces.
set(TC_PACKAGE_FONTS "fonts-noto-core, fonts-noto-cjk")
file(GENERATE OUTPUT "${pkg_out}/CPackProject.cmake" CONTENT "
if(CPACK_GENERATOR STREQUAL \"DEB\")
  set(shlib_dir \"\${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps\")
  file(MAKE_DIRECTORY \"\${shlib_dir}/debian\")
  file(WRITE \"\${shlib_dir}/debian/control\" \"\")
  execute_process(COMMAND dpkg-shlibdeps -O \"$<TARGET_FILE:tilecrafter>\"
    WORKING_DIRECTORY \"\${shlib_dir}\" OUTPUT_VARIABLE shlibs RESULT_VARIABLE shlibs_rc
    ERROR_VARIABLE shlibs_err)
  if(NOT shlibs_rc EQUAL 0 OR NOT shlibs MATCHES \"shlibs:Depends=([^\\n]*)\")
    message(FATAL_ERROR \"dpkg-shlibdeps failed: \${shlibs_err}\")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS \"\${CMAKE_MATCH_1}, ${TC_PACKAGE_FONTS}\")
endif()
")
set(CPACK_PROJECT_CONFIG_FILE "${pkg_out}/CPackProject.cmake")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)

# The package, built and checked from this build folder (the sanitizer build's program is
# not what anybody installs).
if(TC_BUILD_TESTS AND NOT TC_SANITIZE)
  add_test(NAME package.unpacked_install
    COMMAND bash "${pkg_src}/check_package.sh" "${CMAKE_BINARY_DIR}")
  # COST: its seconds in earlier runs, so that CTest starts it early on a fresh clone.
  set_tests_properties(package.unpacked_install PROPERTIES TIMEOUT 600 COST 49)
endif()
