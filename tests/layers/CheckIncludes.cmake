# cmake -DROOT=<tree> -P CheckIncludes.cmake
#
# Fails when a source file of <tree>/src or <tree>/tools includes a header of
# a layer it may not use. The product's libraries depend one way:
#
#   program -> settings -> editors -> main -> chart -> protocol -> serial
#                                                              -> platform
#
# Each may include its own headers and those of every library below it;
# serial and platform are both lowest and include neither each other nor
# anything above. The board simulator (tools/boardsim) includes only its own
# headers, and no product library includes it: it checks the protocol on its
# own. A folder of src/ or tools/ that is missing from the table below fails
# too, so that a new library gets its place in the order.
#
# An include names a layer by its first folder ("main/MainWindow.h", as the
# include path resolves it) or by a relative path ("../main/MainWindow.h").
# An include without a folder names a file of the including folder.

cmake_minimum_required(VERSION 3.22)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "Usage: cmake -DROOT=<tree with src/ and tools/> -P CheckIncludes.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# Lowest first; a layer may include the layers listed after its name.
set(order platform serial protocol chart main editors settings program)
set(may_platform platform)
set(may_serial serial)
set(may_protocol protocol serial platform)
set(may_chart chart protocol serial platform)
set(may_main main chart protocol serial platform)
set(may_editors editors main chart protocol serial platform)
set(may_settings settings editors main chart protocol serial platform)
set(may_program program settings editors main chart protocol serial platform)
set(may_boardsim boardsim)
# How high each stands: an include of a higher layer points up.
set(height_platform 0)
set(height_serial 0)
set(height_protocol 1)
set(height_chart 2)
set(height_main 3)
set(height_editors 4)
set(height_settings 5)
set(height_program 6)

# Folder of a layer, relative to ROOT.
foreach(layer ${order})
  set(dir_${layer} "src/${layer}")
endforeach()
set(dir_boardsim "tools/boardsim")
set(layers ${order} boardsim)

# layer_of(<out> <path relative to ROOT>): the layer whose folder holds it,
# or empty.
function(layer_of out rel)
  set(found "")
  foreach(layer ${layers})
    if(rel MATCHES "^${dir_${layer}}/")
      set(found ${layer})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(problems "")
set(files_checked 0)
set(includes_checked 0)

# Every folder of src/ and tools/ has a layer.
foreach(top src tools)
  file(GLOB subdirs LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/${top}/*")
  foreach(sub ${subdirs})
    if(IS_DIRECTORY "${ROOT}/${sub}")
      layer_of(layer "${sub}/")
      if(NOT layer)
        list(APPEND problems "${sub} has no place in the layers: give it one in tests/layers/CheckIncludes.cmake.")
      endif()
    endif()
  endforeach()
endforeach()

foreach(layer ${layers})
  set(dir "${ROOT}/${dir_${layer}}")
  if(NOT IS_DIRECTORY "${dir}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp" "${dir}/*.cc")
  list(SORT sources)
  foreach(file ${sources})
    math(EXPR files_checked "${files_checked} + 1")
    get_filename_component(file_dir "${ROOT}/${file}" DIRECTORY)
    file(STRINGS "${ROOT}/${file}" lines ENCODING UTF-8 REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*(<([^>]+)>|\"([^\"]+)\")")
        continue()
      endif()
      set(written "${CMAKE_MATCH_1}")
      set(target "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
      math(EXPR includes_checked "${includes_checked} + 1")
      set(reached "")
      if(target MATCHES "^\\.\\.?/")
        get_filename_component(abs "${file_dir}/${target}" ABSOLUTE)
        file(RELATIVE_PATH rel "${ROOT}" "${abs}")
        layer_of(reached "${rel}")
      elseif(target MATCHES "^([^/]+)/")
        list(FIND layers "${CMAKE_MATCH_1}" at)
        if(at GREATER_EQUAL 0)
          set(reached "${CMAKE_MATCH_1}")
        endif()
      endif()
      if(NOT reached OR reached IN_LIST may_${layer})
        continue()
      endif()
      # The line of the include, for the message.
      file(READ "${ROOT}/${file}" content)
      string(FIND "\n${content}" "\n${line}" at)
      string(SUBSTRING "${content}" 0 ${at} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks number)
      math(EXPR number "${number} + 1")
      if(DEFINED height_${layer} AND DEFINED height_${reached} AND height_${reached} GREATER height_${layer})
        set(how "points up from ${layer} to ${reached}")
      else()
        set(how "points from ${layer} to ${reached}")
      endif()
      string(JOIN ", " may ${may_${layer}})
      list(APPEND problems
        "${file}:${number}: #include ${written} ${how}, but ${layer} (${dir_${layer}}) may include only ${may}.")
    endforeach()
  endforeach()
endforeach()

# One line per problem, as it is: an error's text would be wrapped.
foreach(problem IN LISTS problems)
  message(NOTICE "${problem}")
endforeach()
if(problems)
  list(LENGTH problems count)
  message(FATAL_ERROR
    "${count} problem(s) with the layers, listed above. The product's libraries depend one way, "
    "program -> settings -> editors -> main -> chart -> protocol -> serial and platform, each including "
    "its own headers and those below it. The board simulator, tools/boardsim, includes only its own.")
endif()
message(STATUS "Layers hold: ${includes_checked} includes in ${files_checked} files")
