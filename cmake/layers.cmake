# The three layers and the data set, each with an include root of its own.
# A root holds only its layer's folders (links into the source tree), so a
# target sees the headers of its own layer and of the layers it links, and an
# include that crosses the wrong way does not compile:
#   program (shell, photo, textpages) -> platform, data
#   platform                          -> nothing of ours
#   host                              -> platform, data
# and each may use the small libraries in lib/, which stand on nothing of ours.
# Tests, benchmarks and tools include from the source root and see them all.
# tests/layers checks the same rule on the sources themselves.
function(vellorum_layer_root layer)
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(VELLORUM_${layer}_ROOT ${root} PARENT_SCOPE)
endfunction()

vellorum_layer_root(program shell photo textpages)
vellorum_layer_root(platform platform)
vellorum_layer_root(dataset dataset)
vellorum_layer_root(host host)
vellorum_layer_root(lib lib)
