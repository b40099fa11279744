# cmake -DCHECK=<CheckIncludes.cmake> -DWORK=<scratch folder> -P PlantedTrees.cmake
#
# Runs the include check on small trees, each with one planted file, and
# fails unless every tree that keeps the layers passes and every other one
# fails with a message naming the file, its line, the include and the layers.

cmake_minimum_required(VERSION 3.22)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "Usage: cmake -DCHECK=<CheckIncludes.cmake> -DWORK=<folder> -P PlantedTrees.cmake")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/PlantedCheck.cmake")

set(failed "")
set(count 0)

# plant(<name> <file> <line> <expected>): a tree with a header in every
# layer and <file> whose third line is <line>; the check passes it when
# <expected> is "pass", else fails with a message line that starts with what
# the regular expression <expected> matches.
function(plant name planted line expected)
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(tree "${WORK}/${id}")
  file(REMOVE_RECURSE "${tree}")
  foreach(dir src/platform src/serial src/protocol src/chart src/main src/editors src/settings src/program
              tools/boardsim)
    file(WRITE "${tree}/${dir}/Layer.h" "#pragma once\n#include <cstdint>\n")
  endforeach()
  file(WRITE "${tree}/src/chart/Chart.h" "#pragma once\n#include \"protocol/Commands.h\"\n")
  file(WRITE "${tree}/${planted}" "// Planted.\n#pragma once\n${line}\nint planted();\n")

  judge_check("${CHECK}" "${tree}" "${expected}" "the check passes ${planted} with ${line}"
              "the check fails a tree that keeps the layers" problem)
  set(said "${problem_SAID}")
  if(problem)
    set(failed ${failed} "${name}: ${problem}" PARENT_SCOPE)
  endif()
  if(name STREQUAL "chart to main")
    message(STATUS "On a planted upward include the check says:\n${said}")
  endif()
  math(EXPR n "${count} + 1")
  set(count ${n} PARENT_SCOPE)
endfunction()

plant("downward" src/settings/Planted.h [[#include "protocol/Commands.h"]] pass)
plant("own folder" src/chart/Planted.cpp [[#include "Chart.h"]] pass)
plant("system header" src/serial/Planted.cpp [[#include <sys/ioctl.h>]] pass)
plant("lowest from the top" src/program/Planted.cpp [[#include <platform/IniFile.h>]] pass)
plant("commented out" src/protocol/Planted.h [[// #include "main/MainWindow.h"]] pass)
plant("simulator on its own" tools/boardsim/Planted.cpp [[#include "boardsim/BoardSim.h"]] pass)

plant("chart to main" src/chart/Planted.h [[#include "main/MainWindow.h"]]
  [[src/chart/Planted\.h:3: #include "main/MainWindow\.h" points up from chart to main, but chart \(src/chart\) may include only chart, protocol, serial, platform\.]])
plant("protocol to chart, angle brackets" src/protocol/Planted.cpp [[#include <chart/Chart.h>]]
  [[src/protocol/Planted\.cpp:3: #include <chart/Chart\.h> points up from protocol to chart, but protocol \(src/protocol\) may include only protocol, serial, platform\.]])
plant("main to editors, indented" src/main/Planted.cpp [[  #  include "editors/PrmDlg.h"]]
  [[src/main/Planted\.cpp:3: #include "editors/PrmDlg\.h" points up from main to editors, but main \(src/main\) may include only main, chart, protocol, serial, platform\.]])
plant("editors to settings, relative" src/editors/Planted.cpp [[#include "../settings/AdDlg.h"]]
  [[src/editors/Planted\.cpp:3: #include "\.\./settings/AdDlg\.h" points up from editors to settings, but editors \(src/editors\) may include only editors, main, chart, protocol, serial, platform\.]])
plant("settings to program, from a subfolder" src/settings/sub/Planted.h [[#include "program/ProgramForms.h"]]
  [[src/settings/sub/Planted\.h:3: #include "program/ProgramForms\.h" points up from settings to program, but settings \(src/settings\) may include only settings, editors, main, chart, protocol, serial, platform\.]])
plant("serial to platform" src/serial/Planted.cpp [[#include "platform/IniFile.h"]]
  [[src/serial/Planted\.cpp:3: #include "platform/IniFile\.h" points from serial to platform, but serial \(src/serial\) may include only serial\.]])
plant("platform to serial" src/platform/Planted.h [[#include "serial/SerialPort.h"]]
  [[src/platform/Planted\.h:3: #include "serial/SerialPort\.h" points from platform to serial, but platform \(src/platform\) may include only platform\.]])
plant("product to the simulator" src/main/Planted.cpp [[#include "boardsim/BoardSim.h"]]
  [[src/main/Planted\.cpp:3: #include "boardsim/BoardSim\.h" points from main to boardsim, but main \(src/main\) may include only main, chart, protocol, serial, platform\.]])
plant("simulator to the product" tools/boardsim/Planted.cpp [[#include "../../src/protocol/Commands.h"]]
  [[tools/boardsim/Planted\.cpp:3: #include "\.\./\.\./src/protocol/Commands\.h" points from boardsim to protocol, but boardsim \(tools/boardsim\) may include only boardsim\.]])
plant("folder without a layer" src/extra/Planted.h [[#include "platform/IniFile.h"]]
  [[src/extra has no place in the layers]])

if(failed)
  string(JOIN "\n\n" text ${failed})
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${count} planted trees checked")
