# cmake -DCHECK=<CheckSources.cmake> -DWORK=<scratch folder> -P PlantedSources.cmake
#
# Runs the source-list check on small trees and fails unless every tree
# whose files are all named, and whose CMakeLists.txt are all added, passes
# and every other one fails with a message naming the file and the
# CMakeLists.txt that should name or add it.

cmake_minimum_required(VERSION 3.22)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "Usage: cmake -DCHECK=<CheckSources.cmake> -DWORK=<folder> -P PlantedSources.cmake")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/PlantedCheck.cmake")

set(failed "")
set(count 0)

# base_tree(<tree>): a tree whose src/main names Window.h and Window.cpp.
function(base_tree tree)
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/src/main/CMakeLists.txt" "vlm_library(vlm_main\n  SOURCES Window.h Window.cpp\n  LIBS Qt6::Widgets)\n")
  file(WRITE "${tree}/src/main/Window.h" "#pragma once\n")
  file(WRITE "${tree}/src/main/Window.cpp" "#include \"main/Window.h\"\n")
endfunction()

# plant(<name> <lists> <file> <expected>): the base tree with a fuzz folder,
# both added by the top CMakeLists.txt, whose fuzz/CMakeLists.txt holds
# <lists>, with <file> planted; <expected> is "pass" or a regular
# expression that a line of the check's message must start with.
function(plant name lists planted expected)
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(tree "${WORK}/${id}")
  base_tree("${tree}")
  file(WRITE "${tree}/CMakeLists.txt" "foreach(dir src/main fuzz)\n  add_subdirectory(\${dir})\nendforeach()\n")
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

# plant_folder(<name> <top lists> <tests lists> <expected>): the base tree
# with a test folder tests/newlib whose CMakeLists.txt names its test; the
# top CMakeLists.txt holds <top lists>, tests/CMakeLists.txt <tests lists>
# unless that is empty, and tests/support has a CMakeLists.txt of its own.
function(plant_folder name top_lists tests_lists expected)
  string(MAKE_C_IDENTIFIER "folder ${name}" id)
  set(tree "${WORK}/${id}")
  base_tree("${tree}")
  file(WRITE "${tree}/CMakeLists.txt" "${top_lists}\n")
  if(tests_lists)
    file(WRITE "${tree}/tests/CMakeLists.txt" "${tests_lists}\n")
  endif()
  file(WRITE "${tree}/tests/support/CMakeLists.txt" "add_library(support INTERFACE)\n")
  file(WRITE "${tree}/tests/newlib/CMakeLists.txt" "vlm_add_test(test_newlib SOURCES test_newlib.cpp)\n")
  file(WRITE "${tree}/tests/newlib/test_newlib.cpp" "// Planted: fails when it runs.\n")
  judge_check("${CHECK}" "${tree}" "${expected}" "the check passes a CMakeLists.txt that the build never reads"
              "the check fails a tree whose CMakeLists.txt are all added" problem)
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

set(main_and "add_subdirectory(src/main)\n")
plant_folder("added by its folder's name in a foreach"
  "foreach(dir src/main tests/support tests/newlib)\n  add_subdirectory(\${dir})\nendforeach()" "" pass)
plant_folder("added through a nested folder"
  "${main_and}ADD_SUBDIRECTORY(\"tests\")" "add_subdirectory(support)\nadd_subdirectory(\${CMAKE_CURRENT_SOURCE_DIR}/newlib)" pass)
plant_folder("added in a foreach with a prefix"
  "${main_and}foreach(dir IN ITEMS support newlib)\n  add_subdirectory(tests/\${dir} tests-\${dir})\nendforeach()" "" pass)
plant_folder("added by no parent"
  "${main_and}add_subdirectory(tests/support)" ""
  [[tests/newlib/CMakeLists\.txt is added by no add_subdirectory: the build leaves tests/newlib out, its targets and tests with it\. +Add it in CMakeLists\.txt\.]])
plant_folder("left out of the foreach"
  "${main_and}foreach(dir support)\n  add_subdirectory(tests/\${dir})\nendforeach()" ""
  [[tests/newlib/CMakeLists\.txt is added by no add_subdirectory]])
plant_folder("added by a folder that nobody adds"
  "${main_and}add_subdirectory(tests/support)" "add_subdirectory(newlib)"
  [[tests/CMakeLists\.txt is added by no add_subdirectory: the build leaves tests out, its targets and tests with it\. +Add it in CMakeLists\.txt\.]])
plant_folder("added only in a comment"
  "${main_and}add_subdirectory(tests/support) # add_subdirectory(tests/newlib)" ""
  [[tests/newlib/CMakeLists\.txt is added by no add_subdirectory]])
plant_folder("added through a list the check does not follow"
  "${main_and}set(dirs support newlib)\nforeach(dir \${dirs})\n  add_subdirectory(tests/\${dir})\nendforeach()" ""
  [[This check does not follow CMakeLists\.txt: add_subdirectory\(tests/\$\{dir\}\)]])

if(failed)
  string(JOIN "\n\n" text ${failed})
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${count} planted trees checked")
