# Installing and packaging: `cmake --install` lays out the programs, the
# sample report with its module, the manual pages, the desktop entry and its
# icon after the GNU directory variables; `cpack -G DEB` (make deb) wraps the
# same tree into a Debian package that installs under /usr.
#
# Nothing here hard-wires the installation prefix into the programs: the
# package is installed under /usr whatever prefix the build tree was set up
# with, so vellorum finds the sample report relative to its own executable
# (VELLORUM_DATADIR_FROM_BINDIR), and the desktop entry is written at install
# time, when the real prefix is known.

include(GNUInstallDirs)

set(VELLORUM_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/vellorum)
file(RELATIVE_PATH VELLORUM_DATADIR_FROM_BINDIR
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${VELLORUM_DATA_SUBDIR})

# Where the sample report and the web player are installed, for the hint that
# vellorum gives when it finds no photo file and for vlt web, which finds the
# player there: tried beside the executable first, then at the configured
# prefix.
foreach(target host_lib vlt)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE
      VELLORUM_DATADIR="${CMAKE_INSTALL_FULL_DATADIR}/vellorum"
      VELLORUM_DATADIR_FROM_BINDIR="${VELLORUM_DATADIR_FROM_BINDIR}")
  endif()
endforeach()

# The programs install themselves (host/ and tools/vlt/). Check that they do,
# so that a package without them is not built quietly.
foreach(program vellorum vlt)
  if(TARGET ${program})
    get_target_property(program_type ${program} TYPE)
    if(NOT program_type STREQUAL "EXECUTABLE")
      message(WARNING "packaging: ${program} is not an executable target")
    endif()
  else()
    message(WARNING "packaging: no target ${program}; the package will lack it")
  endif()
endforeach()

# The sample report and module, generated into the build tree.
install(FILES ${VELLORUM_SAMPLE_DIR}/report.vlt ${VELLORUM_SAMPLE_DIR}/amu-liz.mod
        DESTINATION ${VELLORUM_DATA_SUBDIR})

# The web player and the sample published with it (make web, which make deb
# runs first, builds them into build/web), for vlt web.
install(DIRECTORY ${CMAKE_BINARY_DIR}/web/ DESTINATION ${VELLORUM_DATA_SUBDIR}/web OPTIONAL)

# Manual pages, compressed as Debian ships them (man reads both).
find_program(VELLORUM_GZIP gzip)
set(man_outputs)
foreach(page vellorum.6 vlt.1)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  if(VELLORUM_GZIP)
    set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "'${VELLORUM_GZIP}' -9nc '${source}' > '${output}'"
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND man_outputs ${output})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  else()
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endif()
endforeach()
if(man_outputs)
  add_custom_target(man_pages ALL DEPENDS ${man_outputs})
endif()

# The desktop entry names the installed sample folder, so it is written when
# installing (CPack installs with DESTDIR and the package's own prefix).
install(CODE "
  set(VELLORUM_INSTALLED_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${VELLORUM_DATA_SUBDIR}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/vellorum.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/install-time/vellorum.desktop\" @ONLY)
  file(INSTALL \"${CMAKE_BINARY_DIR}/install-time/vellorum.desktop\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")

# The icon, drawn from the menu background by generators/icon at build time.
if(TARGET icons)
  foreach(size ${VELLORUM_ICON_SIZES})
    install(FILES ${VELLORUM_ICON_DIR}/${size}x${size}/apps/vellorum.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/fidelity.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)

# The copyright file and the changelog, where Debian keeps them; the
# changelog's latest entry names the version being built.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/deb/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vellorum \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/deb/changelog begins '${changelog_top}': "
                      "give version ${PROJECT_VERSION} an entry at its top")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/cmake/deb/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(VELLORUM_GZIP)
  set(changelog_gz ${CMAKE_BINARY_DIR}/deb/changelog.gz)
  add_custom_command(
    OUTPUT ${changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/deb
    COMMAND sh -c "'${VELLORUM_GZIP}' -9nc '${CMAKE_SOURCE_DIR}/cmake/deb/changelog' > '${changelog_gz}'"
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/deb/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${changelog_gz})
  install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/deb/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellorum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vellorum developers")
set(CPACK_PACKAGE_CONTACT "Vellorum developers <vellorum@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo report of a 1995 demo-party weekend")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A viewer of photo reports and a tool that makes them from pictures:
# graphics, as Debian files photo viewers (games would put the programs in
# /usr/games, off root's PATH).
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (SDL2, libxmp, libpng, libimagequant, libjpeg, Cairo,
# Pango, the C and C++ libraries) are found by dpkg-shlibdeps from the
# binaries themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# vlt letters the art it draws in DejaVu Sans, read from its files.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The long description; CPack puts the summary above it as the first line.
set(CPACK_PACKAGE_DESCRIPTION
  "Vellorum is a keyboard-driven photo report of the fictional demo-party
weekend VORN / QUARTINE 1995, written as a DOS program of its time for a
small stand-in PC of its own: a main menu on a 640x480 sixteen-colour
screen, slide shows with mosaic dissolves and colour fades on a 320x240
256-colour screen, text pages with a turning wireframe cube, and MOD music.
It runs in an SDL2 window with sound or headless. The package includes a
sample report and tune, and vlt, a tool that builds photo files from your
own pictures.")
include(CPack)
