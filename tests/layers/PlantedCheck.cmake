# Shared by the planted-tree scripts: runs a check script on one planted
# tree and judges what it did.
#
# judge_check(<check> <tree> <expected> <wrong pass> <wrong fail> <out>):
# runs "cmake -DROOT=<tree> -P <check>". With <expected> "pass" the check
# must pass; otherwise it must fail with a message line (or the wrapped
# text of a fatal error) that starts with what the regular expression
# <expected> matches. <out> is set to "" when the check did as expected,
# else to why not (<wrong pass> or <wrong fail> where the verdict is wrong)
# followed by what the check said; <out>_SAID to what the check said.
function(judge_check check tree expected wrong_pass wrong_fail out)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${tree}" -P "${check}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  # CMake indents the lines of a fatal error's text by two blanks.
  string(REGEX REPLACE "\n  " " " said "${stdout}${stderr}")
  set(problem "")
  if(expected STREQUAL "pass")
    if(NOT rc EQUAL 0)
      set(problem "${wrong_fail}")
    endif()
  elseif(rc EQUAL 0)
    set(problem "${wrong_pass}")
  elseif(NOT said MATCHES "(^|\n| )${expected}")
    set(problem "no line of the check's message starts with \"${expected}\"")
  endif()
  if(problem)
    set(problem "${problem}:\n${said}")
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
  set(${out}_SAID "${said}" PARENT_SCOPE)
endfunction()
