# The layering check: every #include of every file under src/ is held against the map of cmake/Layers.cmake.
# An include of a layer the map does not allow, a refused system header, or a top folder of src/ that is
# in no layer stops the configure with one line per fault.
#
# Included by the top CMakeLists.txt (kb_check_layers runs at configure time), or as a script:
#   cmake -DKB_LAYER_ROOT=<tree with src/> [-DKB_LAYER_MAP=<map file>] -P cmake/LayerCheck.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(KB_LAYER_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
set(KB_LAYER_MAP_DEFAULT ${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# kb_layer(NAME USES layer... [SYSTEM prefix...]): one entry of the map.
macro(kb_layer name)
  cmake_parse_arguments(_L "" "" "USES;SYSTEM" ${ARGN})
  list(APPEND KB_LAYERS ${name})
  set(KB_LAYER_${name}_USES ${_L_USES})
  set(KB_LAYER_${name}_SYSTEM ${_L_SYSTEM})
endmacro()

# kb_check_layers(ROOT [MAP file]): fails (FATAL_ERROR) on the first run that finds a fault, listing all.
function(kb_check_layers root)
  cmake_parse_arguments(A "" "MAP" "" ${ARGN})
  if(NOT A_MAP)
    set(A_MAP ${KB_LAYER_MAP_DEFAULT})
  endif()
  set(KB_LAYERS)
  include(${A_MAP})
  foreach(layer IN LISTS KB_LAYERS)
    foreach(used IN LISTS KB_LAYER_${layer}_USES)
      if(NOT used IN_LIST KB_LAYERS)
        message(FATAL_ERROR "${A_MAP}: layer ${layer} uses ${used}, which is no layer")
      endif()
    endforeach()
  endforeach()

  set(faults)
  file(GLOB tops LIST_DIRECTORIES true RELATIVE ${root}/src ${root}/src/*)
  list(SORT tops)
  foreach(top IN LISTS tops)
    if(IS_DIRECTORY ${root}/src/${top} AND NOT top IN_LIST KB_LAYERS)
      list(APPEND faults "src/${top}/ is in no layer: add it to ${A_MAP}, or move it into a layer folder")
    endif()
  endforeach()

  file(GLOB_RECURSE files RELATIVE ${root}/src
       ${root}/src/*.h ${root}/src/*.hpp ${root}/src/*.cpp ${root}/src/*.cc ${root}/src/*.c ${root}/src/*.inc)
  list(SORT files)
  foreach(rel IN LISTS files)
    string(REGEX MATCH "^[^/]+" layer "${rel}")
    if(NOT layer IN_LIST KB_LAYERS)
      continue() # reported above (or a file straight under src/, which is in no layer either)
    endif()
    get_filename_component(dir ${root}/src/${rel} DIRECTORY)
    file(STRINGS ${root}/src/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(line MATCHES "include[ \t]*<([^>]+)>")
        set(sys "${CMAKE_MATCH_1}")
        foreach(prefix IN LISTS KB_LAYER_${layer}_SYSTEM)
          string(FIND "${sys}" "${prefix}" at)
          if(at EQUAL 0)
            list(APPEND faults "src/${rel} includes <${sys}>: layer ${layer} may not include ${prefix} headers")
          endif()
        endforeach()
        continue()
      endif()
      if(NOT line MATCHES "include[ \t]*\"([^\"]+)\"")
        continue()
      endif()
      set(inc "${CMAKE_MATCH_1}")
      # A path that climbs out of the file's folder is taken relative to it; any other path with a folder
      # is taken from src/ (a folder beside the file, as engine's sdl/, is in the file's own layer).
      if(inc MATCHES "^\\.\\./")
        get_filename_component(abs ${dir}/${inc} ABSOLUTE)
        file(RELATIVE_PATH inc ${root}/src ${abs})
      elseif(NOT inc MATCHES "/" OR EXISTS ${dir}/${inc})
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" target "${inc}")
      if(target STREQUAL layer OR NOT target IN_LIST KB_LAYERS)
        continue() # its own layer, or a generated header (BuildSettings.h, proto/...)
      endif()
      if(NOT target IN_LIST KB_LAYER_${layer}_USES)
        string(REPLACE ";" ", " uses "${KB_LAYER_${layer}_USES}")
        list(APPEND faults "src/${rel} includes ${inc}: layer ${layer} may include ${uses} only")
      endif()
    endforeach()
  endforeach()

  if(faults)
    list(LENGTH faults n)
    string(REPLACE ";" "\n  " text "${faults}")
    message(FATAL_ERROR "layering: ${n} include(s) break the layers of ${A_MAP} "
                        "(docs/ARCHITECTURE.md, section 1):\n  ${text}")
  endif()
endfunction()

# kb_layer_tests(): the ctest cases of the check (called from tests/CMakeLists.txt).
function(kb_layer_tests)
  add_test(NAME layers.real_tree
           COMMAND ${CMAKE_COMMAND} -DKB_LAYER_ROOT=${PROJECT_SOURCE_DIR} -P ${KB_LAYER_CHECK_SCRIPT})
  add_test(NAME layers.fixtures
           COMMAND ${CMAKE_COMMAND} -DKB_LAYER_SCRIPT=${KB_LAYER_CHECK_SCRIPT}
                   -DKB_LAYER_WORK=${CMAKE_CURRENT_BINARY_DIR}/layer-fixtures -P
                   ${PROJECT_SOURCE_DIR}/tests/LayerCheckTest.cmake)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT KB_LAYER_ROOT)
    message(FATAL_ERROR "usage: cmake -DKB_LAYER_ROOT=<tree with src/> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  if(KB_LAYER_MAP)
    kb_check_layers(${KB_LAYER_ROOT} MAP ${KB_LAYER_MAP})
  else()
    kb_check_layers(${KB_LAYER_ROOT})
  endif()
  message(STATUS "layering: the includes of ${KB_LAYER_ROOT}/src keep to the layers")
endif()
