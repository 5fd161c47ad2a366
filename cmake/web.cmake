# The web build's settings (VELLORUM_WEB, configured with emcmake: make web):
# Emscripten's compiler, libxmp compiled from Debian's source package, which
# scripts/install-deps.sh web fetches, and where the page is put together.
# Nothing is downloaded at build time.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "The web build is built with Emscripten: run 'make web'")
endif()
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  message(STATUS "The web build's flags are set for Release; this is ${CMAKE_BUILD_TYPE}")
endif()
set(CMAKE_C_FLAGS_RELEASE "-O2")
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
add_compile_options(-fexceptions)
set(VELLORUM_WEB_OUTPUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page is put together")

file(GLOB XMP_SOURCES_FOUND LIST_DIRECTORIES true /usr/src/vellorum/libxmp-*)
list(FILTER XMP_SOURCES_FOUND EXCLUDE REGEX "\\.(dsc|gz|xz)$")
list(SORT XMP_SOURCES_FOUND)
list(POP_BACK XMP_SOURCES_FOUND XMP_SOURCE_FOUND)
set(LIBXMP_SOURCE "${XMP_SOURCE_FOUND}" CACHE PATH "libxmp's unpacked Debian source package")
if(NOT EXISTS ${LIBXMP_SOURCE}/configure)
  message(FATAL_ERROR "No libxmp source at '${LIBXMP_SOURCE}': run 'scripts/install-deps.sh web'")
endif()

# libxmp as a static library, built in a copy of the source (its configure
# writes into the tree). Only the tracker module loaders end up linked
# (platform/music_formats.c, which needs the library's private src/).
include(ExternalProject)
set(XMP_PREFIX ${CMAKE_BINARY_DIR}/libxmp)
set(XMP_LIBRARY ${XMP_PREFIX}/src/libxmp/lib/libxmp.a)
ExternalProject_Add(libxmp
  PREFIX ${XMP_PREFIX}
  DOWNLOAD_COMMAND ${CMAKE_COMMAND} -E copy_directory ${LIBXMP_SOURCE} <SOURCE_DIR>
  CONFIGURE_COMMAND emconfigure ./configure --host=wasm32-unknown-emscripten
                    --disable-shared --enable-static --disable-depackers --disable-prowizard
                    "CFLAGS=-O2"
  BUILD_COMMAND emmake make
  INSTALL_COMMAND ""
  BUILD_IN_SOURCE 1
  BUILD_BYPRODUCTS ${XMP_LIBRARY})
add_library(xmp STATIC IMPORTED)
set_target_properties(xmp PROPERTIES
  IMPORTED_LOCATION ${XMP_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LIBXMP_SOURCE}/include)
add_dependencies(xmp libxmp)
set(LIBXMP_PRIVATE_INCLUDE ${LIBXMP_SOURCE}/src ${LIBXMP_SOURCE}/include)
set(VELLORUM_XMP xmp)
set(VELLORUM_THREADS "")
