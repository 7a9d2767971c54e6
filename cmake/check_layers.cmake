# cmake -DSOURCE_DIR=<checkout> -P check_layers.cmake
# Fails when a file of src/ or tools/ includes a header of a layer above its
# own (the order is in layers.cmake). Every offending include is listed with
# the file that holds it.
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
set(top_rank 100)
list(LENGTH TW_LAYERS n_layers)

# The rank of a path below src/: its folder's place in TW_LAYERS, the top
# for the files directly in src/, -1 for a folder not in the list.
function(tw_rank path out)
  if(path MATCHES "^([^/]+)/")
    list(FIND TW_LAYERS "${CMAKE_MATCH_1}" rank)
  else()
    set(rank ${top_rank})
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cc ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cc)
set(errors "")
foreach(f ${files})
  if(f MATCHES "^src/(.*)$")
    set(name "${CMAKE_MATCH_1}")
    tw_rank("${name}" own)
    if(own EQUAL -1)
      string(APPEND errors "${f}: folder not in the layer order of cmake/layers.cmake\n")
      continue()
    endif()
  else()
    # The tools stand above everything in src/.
    math(EXPR own "${top_rank} + 1")
  endif()
  file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(inc "${CMAKE_MATCH_1}")
    # A bare name found beside the including file is of the same layer.
    get_filename_component(dir "${f}" DIRECTORY)
    if(NOT inc MATCHES "/" AND EXISTS ${SOURCE_DIR}/${dir}/${inc})
      continue()
    endif()
    tw_rank("${inc}" theirs)
    if(theirs GREATER own)
      string(APPEND errors "${f}: #include \"${inc}\" reaches up from ${dir}/ to a higher layer\n")
    endif()
  endforeach()
endforeach()
if(errors)
  string(REPLACE ";" " < " order "${TW_LAYERS}")
  message(FATAL_ERROR "Includes must point down the layers (${order} < init, main < tools):\n${errors}")
endif()
