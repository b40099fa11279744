# cmake -DROOT=<tree> -P CheckSources.cmake
#
# Fails when a source file (.cpp, .h, .hpp) of <tree>/src, tools, tests,
# bench or fuzz is named in no CMakeLists.txt. The build names its files
# rather than globbing them, so that adding one reruns CMake and its
# automatic moc; a file that nobody named would be left out of the build
# (or, for a header with Q_OBJECT, out of the moc) without a word. A file
# belongs to the CMakeLists.txt of its own folder, or of the nearest folder
# above it that has one, which names it by its path from there
# ("targets/ChartFileTarget.cpp" in fuzz/CMakeLists.txt).

cmake_minimum_required(VERSION 3.22)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "Usage: cmake -DROOT=<tree> -P CheckSources.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(problems "")
set(files_checked 0)
foreach(top src tools tests bench fuzz)
  if(NOT IS_DIRECTORY "${ROOT}/${top}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${top}/*.cpp" "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.hpp")
  list(SORT sources)
  foreach(file ${sources})
    math(EXPR files_checked "${files_checked} + 1")
    # The nearest CMakeLists.txt at or above the file's folder, within top.
    get_filename_component(dir "${file}" DIRECTORY)
    set(owner "")
    while(dir)
      if(EXISTS "${ROOT}/${dir}/CMakeLists.txt")
        set(owner "${dir}")
        break()
      endif()
      if(dir STREQUAL top)
        break()
      endif()
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
    if(NOT owner)
      list(APPEND problems "${file} is in no folder with a CMakeLists.txt: name it in one.")
      continue()
    endif()
    file(RELATIVE_PATH name "${ROOT}/${owner}" "${ROOT}/${file}")
    file(READ "${ROOT}/${owner}/CMakeLists.txt" lists)
    string(REGEX REPLACE "#[^\n]*" "" lists "${lists}")
    string(REGEX REPLACE "[][.+*?^$()|\\\\]" "\\\\\\0" pattern "${name}")
    if(NOT lists MATCHES "(^|[ \t\n(\"])${pattern}($|[ \t\n)\"])")
      list(APPEND problems "${file} is not named in ${owner}/CMakeLists.txt: add \"${name}\" to the sources there.")
    endif()
  endforeach()
endforeach()

if(problems)
  string(JOIN "\n" text ${problems})
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${files_checked} source files, each named in its CMakeLists.txt")
