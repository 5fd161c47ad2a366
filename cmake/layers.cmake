# The layers and what each may see. Every layer compiles with exactly one
# include root of its own under build/layers/, holding links into the source
# tree: a whole folder, or single headers of a folder it may see only in part.
# An include that crosses the wrong way finds no file and does not compile.
#
#   program   shell/ photo/ textpages/, and of the rest only
#             platform/{bios,diag,dos,music,vga,vga_ports}.h (the stand-in PC
#             as a DOS program meets it) and dataset/{data,tables,photo_record}.h
#             (its data segment)
#   platform  platform/ lib/ (and libxmp, inside the sound card)
#   dataset   dataset/ lib/
#   host      host/ platform/ lib/, dataset/{loader,data_set,photo_record}.h
#             (the loader's side of the data set) and shell/program.h;
#             dataset/data.h is there only because data_set.h includes it
#   lib       lib/
#
# A target's headers reach no one through a link: every layered target has
# its root as a private include path and nothing in its interface. Tests,
# benchmarks, tools and generators stand outside the layers and include from
# the source root or the roots they name.
#
# The native, web and fuzz builds are the same project (VELLORUM_WEB,
# VELLORUM_FUZZ) and declare their layered targets with the one function
# below, which also lists every target's sources for each build. The layer
# check (tests/layers/check) runs in every build over that build's list: the
# roots hold exactly the rule, each source compiles with its layer's root and
# no other include path into the tree, and every include of every source and
# every header of the layers' folders keeps the rule in whatever form it is
# written. tests/layers runs the same check on every build's list.

set(VELLORUM_LAYERS ${CMAKE_BINARY_DIR}/layers)
set(VELLORUM_ALL_BUILDS native web fuzz)

# vellorum_layer_root(<layer> FOLDERS <folder>... FILES <header>...)
# Made again at every configure, so a link taken out of the rule goes too.
function(vellorum_layer_root layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;FILES")
  set(root ${VELLORUM_LAYERS}/${layer})
  file(REMOVE_RECURSE ${root}) # removes the links, never what they point at
  file(MAKE_DIRECTORY ${root})
  foreach(entry ${arg_FOLDERS} ${arg_FILES})
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  set(VELLORUM_${layer}_ROOT ${root} PARENT_SCOPE)
endfunction()

vellorum_layer_root(program
  FOLDERS shell photo textpages
  FILES platform/bios.h platform/diag.h platform/dos.h platform/music.h platform/vga.h
        platform/vga_ports.h dataset/data.h dataset/photo_record.h dataset/tables.h)
vellorum_layer_root(platform FOLDERS platform lib)
vellorum_layer_root(dataset FOLDERS dataset lib)
vellorum_layer_root(host
  FOLDERS host platform lib
  FILES shell/program.h dataset/loader.h dataset/data_set.h dataset/photo_record.h dataset/data.h)
vellorum_layer_root(lib FOLDERS lib)

# vellorum_layer_target(<target> <layer> STATIC|OBJECT|EXECUTABLE
#                       BUILDS <build>... SOURCES <source>...)
# Lists the sources as <layer>'s in each build named and, in those builds,
# makes the target with the layer's root as its one include path.
function(vellorum_layer_target target layer kind)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "BUILDS;SOURCES")
  set(sources)
  foreach(source ${arg_SOURCES})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    list(APPEND sources ${source})
  endforeach()
  foreach(build ${arg_BUILDS})
    if(NOT build IN_LIST VELLORUM_ALL_BUILDS)
      message(FATAL_ERROR "${target}: no build called '${build}'")
    endif()
    foreach(source ${sources})
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${source}" generated)
      if(generated)
        set_property(GLOBAL APPEND PROPERTY VELLORUM_LAYER_SOURCES_${build} "${layer}\t${source}\tgenerated")
      else()
        set_property(GLOBAL APPEND PROPERTY VELLORUM_LAYER_SOURCES_${build} "${layer}\t${source}")
      endif()
    endforeach()
  endforeach()
  if(NOT VELLORUM_BUILD IN_LIST arg_BUILDS)
    return()
  endif()
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${target} ${sources})
  else()
    add_library(${target} ${kind} ${sources})
  endif()
  target_include_directories(${target} PRIVATE ${VELLORUM_LAYERS}/${layer})
endfunction()

# The checker. The web and fuzz builds run the native build's.
if(VELLORUM_BUILD STREQUAL "native")
  set(layer_check_dir ${CMAKE_SOURCE_DIR}/tests/layers/check)
  add_library(layer_rule STATIC ${layer_check_dir}/layer_rule.cpp)
  target_include_directories(layer_rule PUBLIC ${layer_check_dir})
  add_executable(layer_check ${layer_check_dir}/layer_check.cpp)
  target_link_libraries(layer_check PRIVATE layer_rule)
  set(VELLORUM_LAYER_CHECK layer_check)
else()
  set(VELLORUM_LAYER_CHECK native::layer_check)
endif()

# Called once every target is declared: writes every build's list of layered
# sources (layer, tab, file, and a tab and "generated" for one the build
# writes) and checks this build's as part of building it.
function(vellorum_layer_check)
  foreach(build ${VELLORUM_ALL_BUILDS})
    get_property(entries GLOBAL PROPERTY VELLORUM_LAYER_SOURCES_${build})
    list(JOIN entries "\n" text)
    file(CONFIGURE OUTPUT ${VELLORUM_LAYERS}/sources-${build}.txt CONTENT "${text}\n" @ONLY)
  endforeach()
  # Run again when a file of the layers' folders changes (the check reads
  # them all, this build's sources or not). The generated sources are
  # written during the build, so their includes wait for tests/layers.
  set(patterns)
  foreach(folder shell photo textpages platform dataset host lib)
    list(APPEND patterns ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.c
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
  file(GLOB_RECURSE layer_files CONFIGURE_DEPENDS ${patterns})
  set(stamp ${VELLORUM_LAYERS}/checked-${VELLORUM_BUILD})
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${VELLORUM_LAYER_CHECK} ${CMAKE_SOURCE_DIR} ${VELLORUM_LAYERS}
            ${VELLORUM_LAYERS}/sources-${VELLORUM_BUILD}.txt ${CMAKE_BINARY_DIR}/compile_commands.json
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${VELLORUM_LAYER_CHECK} ${layer_files} ${VELLORUM_LAYERS}/sources-${VELLORUM_BUILD}.txt
            ${CMAKE_BINARY_DIR}/compile_commands.json
    COMMENT "Checking the layers of the ${VELLORUM_BUILD} build"
    VERBATIM)
  add_custom_target(layer_rule_check ALL DEPENDS ${stamp})
endfunction()
