# The layering check (cmake/LayerCheck.cmake) on small trees written here, one per case: a clean tree
# passes, and each kind of fault fails with its own line. Run by ctest as "layers.fixtures":
#   cmake -DKB_LAYER_SCRIPT=cmake/LayerCheck.cmake -DKB_LAYER_WORK=<scratch folder> -P tests/LayerCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT KB_LAYER_SCRIPT OR NOT KB_LAYER_WORK)
  message(FATAL_ERROR "KB_LAYER_SCRIPT and KB_LAYER_WORK are needed")
endif()

# A clean tree: every layer includes only what the map allows, a relative sub-folder include and SDL
# where the platform layer may use it.
set(clean_files
  "util/Log.h|#include <string>"
  "defs/Types.h|#include \"util/Log.h\""
  "rules/game/Board.h|#include <vector>\n#include \"defs/Types.h\"\n#include \"rules/lang/Text.h\""
  "rules/lang/Text.h|#include \"util/Log.h\""
  "platform/engine/Engine.cpp|#include <SDL.h>\n#include \"sdl/Backend.h\"\n#include \"defs/Types.h\""
  "platform/engine/sdl/Backend.h|#include \"platform/engine/Engine.h\""
  "platform/engine/Engine.h|"
  "managers/ads/Ads.cpp|#include \"platform/engine/Engine.h\"\n#include \"rules/game/Board.h\""
  "shell/Window.h|#include \"managers/ads/Ads.h\""
  "screens/game/GameWindow.cpp|#include \"shell/Window.h\"\n#include \"BuildSettings.h\"\n#include \"proto/x.pb.h\""
  "startup/Startup.cpp|#include \"screens/game/GameWindow.h\"")

# case name | extra file (path|text) | expected line of the failure (empty: the tree passes)
set(cases
  "clean|||"
  "upward include|rules/game/Turn.cpp|#include \"screens/game/GameWindow.h\"|src/rules/game/Turn.cpp includes screens/game/GameWindow.h: layer rules may include util, defs only"
  "upward include by a climbing path|rules/game/Turn.cpp|#include \"../../shell/Window.h\"|src/rules/game/Turn.cpp includes shell/Window.h: layer rules"
  "sideways between layers that are not stacked|platform/ui/Text.cpp|#include \"rules/lang/Text.h\"|src/platform/ui/Text.cpp includes rules/lang/Text.h: layer platform may include util, defs only"
  "lower layer including start-up|managers/ads/Boot.h|  #  include \"startup/Startup.h\"|src/managers/ads/Boot.h includes startup/Startup.h"
  "refused system header|rules/game/Sound.cpp|#include <SDL_mixer.h>|src/rules/game/Sound.cpp includes <SDL_mixer.h>: layer rules may not include SDL headers"
  "folder in no layer|extras/Board.h|#include \"defs/Types.h\"|src/extras/ is in no layer")

set(failed 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(LENGTH parts n)
  list(GET parts 0 name)
  set(extra_path "")
  set(extra_text "")
  set(expect "")
  if(n GREATER 3)
    list(GET parts 1 extra_path)
    list(GET parts 2 extra_text)
    list(GET parts 3 expect)
  endif()
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(root ${KB_LAYER_WORK}/${id})
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS clean_files)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} path)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${entry}" ${from} -1 text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE ${root}/src/${path} "#pragma once\n${text}\n")
  endforeach()
  if(extra_path)
    file(WRITE ${root}/src/${extra_path} "${extra_text}\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DKB_LAYER_ROOT=${root} -P ${KB_LAYER_SCRIPT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\n" " " said "${out}${err}")
  string(REGEX REPLACE "[ \t]+" " " said "${said}")
  if(expect STREQUAL "")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "${name}: the clean tree was refused:\n${out}${err}")
      set(failed 1)
    endif()
  else()
    string(FIND "${said}" "${expect}" at)
    if(rc EQUAL 0)
      message(SEND_ERROR "${name}: passed, but the tree breaks the layers")
      set(failed 1)
    elseif(at LESS 0)
      message(SEND_ERROR "${name}: refused without the line \"${expect}\":\n${out}${err}")
      set(failed 1)
    endif()
  endif()
  file(REMOVE_RECURSE ${root})
endforeach()
file(REMOVE_RECURSE ${KB_LAYER_WORK})
if(failed)
  message(FATAL_ERROR "layering check: a case failed")
endif()
message(STATUS "layering check: every case as expected")
