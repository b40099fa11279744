# cmake -DCHECK=<CheckSources.cmake> -DWORK=<scratch folder> -P PlantedSources.cmake
#
# Runs the source-list check on small trees and fails unless every tree
# whose files are all named passes and every other one fails with a message
# naming the file and the CMakeLists.txt that should name it.

cmake_minimum_required(VERSION 3.22)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "Usage: cmake -DCHECK=<CheckSources.cmake> -DWORK=<folder> -P PlantedSources.cmake")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/PlantedCheck.cmake")

set(failed "")
set(count 0)

# plant(<name> <lists> <file> <expected>): a tree whose src/main names
# Window.h and Window.cpp, whose fuzz/CMakeLists.txt holds <lists>, with
# <file> planted; <expected> is "pass" or a regular expression that a line
# of the check's message must start with.
function(plant name lists planted expected)
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(tree "${WORK}/${id}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/src/main/CMakeLists.txt" "vlm_library(vlm_main\n  SOURCES Window.h Window.cpp\n  LIBS Qt6::Widgets)\n")
  file(WRITE "${tree}/src/main/Window.h" "#pragma once\n")
  file(WRITE "${tree}/src/main/Window.cpp" "#include \"main/Window.h\"\n")
  file(WRITE "${tree}/fuzz/CMakeLists.txt" "${lists}\n")
  file(WRITE "${tree}/${planted}" "// Planted.\n")
  judge_check("${CHECK}" "${tree}" "${expected}" "the check passes the unnamed ${planted}"
              "the check fails a tree whose files are all named" problem)
  if(problem)
    set(failed ${failed} "${name}: ${problem}" PARENT_SCOPE)
  endif()
  math(EXPR n "${count} + 1")
  set(count ${n} PARENT_SCOPE)
endfunction()

plant("named by its folder" "add_library(f STATIC Entry.cpp)" fuzz/Entry.cpp pass)
plant("named by its path from above" "set(s\n  targets/Chart.cpp)" fuzz/targets/Chart.cpp pass)
plant("in quotes" "add_library(f STATIC \"Entry.cpp\")" fuzz/Entry.cpp pass)
plant("a new header" "add_library(f STATIC Entry.cpp)" src/main/Dialog.h
  [[src/main/Dialog\.h is not named in src/main/CMakeLists\.txt: add "Dialog\.h" to the sources there\.]])
plant("only inside a longer name" "add_library(f STATIC MyEntry.cpp)" fuzz/Entry.cpp
  [[fuzz/Entry\.cpp is not named in fuzz/CMakeLists\.txt]])
plant("only in a comment" "# Entry.cpp\nadd_library(f STATIC Other.cpp)" fuzz/Entry.cpp
  [[fuzz/Entry\.cpp is not named in fuzz/CMakeLists\.txt]])
plant("without its folder" "set(s\n  Chart.cpp)" fuzz/targets/Chart.cpp
  [[fuzz/targets/Chart\.cpp is not named in fuzz/CMakeLists\.txt: add "targets/Chart\.cpp"]])
plant("no CMakeLists.txt" "add_library(f STATIC Entry.cpp)" bench/bench_new.cpp
  [[bench/bench_new\.cpp is in no folder with a CMakeLists\.txt]])

if(failed)
  string(JOIN "\n\n" text ${failed})
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${count} planted trees checked")
