# kb_library(NAME SOURCES ... LINKS ...): one library target per source folder.
function(kb_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_LINKS} PRIVATE kb_warnings)
endfunction()

# kb_test(NAME SOURCES ... LINKS ... [SLOW filter] [COST n]): one GoogleTest executable registered with ctest.
# SLOW is a GoogleTest filter of the cases that carry the ctest label "slow" (left out of `make test`,
# run by `make test-slow`). COST gives the cases ctest's COST property: a clean build folder has no
# timings of an earlier run, so cases that start the real program say here that they are long, and
# `ctest -j` starts them before the quick ones instead of last.
function(kb_test name)
  cmake_parse_arguments(A "" "SLOW;COST" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests
                             ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${A_LINKS} kb_defs GTest::gtest GTest::gmock kb_warnings)
  # tests/TestMain.cpp exports these as the environment variables KB_SOURCE_DIR and KB_BUILD_DIR.
  target_compile_definitions(${name} PRIVATE KB_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KB_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  set(cost)
  set(costProperties)
  if(A_COST)
    set(cost COST ${A_COST})
    set(costProperties PROPERTIES COST ${A_COST})
  endif()
  if(A_SLOW)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
                         TEST_FILTER "-${A_SLOW}" ${costProperties})
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
                         TEST_FILTER "${A_SLOW}" PROPERTIES LABELS slow ${cost})
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60 ${costProperties})
  endif()
endfunction()

# kb_bench(NAME SOURCES ... LINKS ...): one Google Benchmark executable.
function(kb_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench
                             ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${A_LINKS} benchmark::benchmark benchmark::benchmark_main kb_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# kb_bundle_add(BUNDLE name FILES f1 f2 ... [LISTS l1 ...] [DEPENDS targets...]): puts files into an
# asset bundle. Any folder may call it; assets/CMakeLists.txt (added after src/ and tools/) reads the
# lists and runs the bundler. The entry name inside the bundle is the file's name. LISTS are text files
# made at build time that name further files, one path a line (outputs whose number only the build knows).
function(kb_bundle_add)
  cmake_parse_arguments(A "" "BUNDLE" "FILES;LISTS;DEPENDS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KB_BUNDLES ${A_BUNDLE})
  set_property(GLOBAL APPEND PROPERTY KB_BUNDLE_FILES_${A_BUNDLE} ${A_FILES})
  set_property(GLOBAL APPEND PROPERTY KB_BUNDLE_LISTS_${A_BUNDLE} ${A_LISTS})
  if(A_DEPENDS)
    set_property(GLOBAL APPEND PROPERTY KB_BUNDLE_DEPENDS_${A_BUNDLE} ${A_DEPENDS})
  endif()
endfunction()

# kb_add_subfolders([NO_BUILD folder ...]): adds every subfolder of the current source folder, so a
# new tool, bench or fuzz area needs no list edit. A subfolder without a CMakeLists.txt stops the
# configure unless it is named in NO_BUILD (scripts, data): nothing is skipped silently.
function(kb_add_subfolders)
  cmake_parse_arguments(A "" "" "NO_BUILD" ${ARGN})
  file(GLOB _dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS _dirs)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} OR dir IN_LIST A_NO_BUILD)
      continue()
    endif()
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt: add one, or name the "
                          "folder in NO_BUILD of kb_add_subfolders in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# kb_find_font(VAR "Family[:style=...]" PACKAGE): the file of an installed font, asked of fontconfig
# (fc-match) at configure time, into the cache variable VAR (set it by hand to use another file). Stops
# the configure when fontconfig's best match is another family (the font is not installed).
function(kb_find_font var pattern package)
  if(${var} AND EXISTS "${${var}}")
    return()
  endif()
  find_program(KB_FC_MATCH fc-match)
  if(NOT KB_FC_MATCH)
    message(FATAL_ERROR "fc-match is missing: run scripts/install-deps.sh (fontconfig)")
  endif()
  execute_process(COMMAND ${KB_FC_MATCH} -f "%{file}|%{family}" "${pattern}"
                  OUTPUT_VARIABLE _match RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE ":.*" "" _family "${pattern}")
  string(REPLACE "|" ";" _parts "${_match}")
  list(LENGTH _parts _n)
  set(_file "")
  if(_rc EQUAL 0 AND _n EQUAL 2)
    list(GET _parts 0 _file)
    list(GET _parts 1 _families)
    string(REPLACE "," ";" _families "${_families}")
    if(NOT _family IN_LIST _families)
      set(_file "")
    endif()
  endif()
  if(NOT _file OR NOT EXISTS "${_file}")
    message(FATAL_ERROR "font \"${_family}\" not found by fontconfig (best match: \"${_match}\"): "
                        "run scripts/install-deps.sh (${package}), or set ${var} to the font file")
  endif()
  set(${var} "${_file}" CACHE FILEPATH "Font file of ${_family} (found by fontconfig)" FORCE)
  message(STATUS "Font ${_family}: ${_file}")
endfunction()
