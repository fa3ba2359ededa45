# One ctest test made of several test programs (cmake -P enchainer.cmake -- COMMAND
# [-- COMMAND]...): each command (a program and its arguments, after the cross build's
# emulator if there is one) run in turn with ctest's environment and output, every one
# even after a failure; the test fails if one did, naming it.
cmake_minimum_required(VERSION 3.22)
set(echecs "")
set(commande "")
math(EXPR dernier "${CMAKE_ARGC} - 1")
foreach(n RANGE 4 ${dernier})
  if(NOT CMAKE_ARGV${n} STREQUAL "--")
    list(APPEND commande "${CMAKE_ARGV${n}}")
  endif()
  if(CMAKE_ARGV${n} STREQUAL "--" OR n EQUAL dernier)
    execute_process(COMMAND ${commande} RESULT_VARIABLE statut)
    if(NOT statut EQUAL 0)
      list(JOIN commande " " texte)
      string(APPEND echecs "\n  ${texte}: ${statut}")
    endif()
    set(commande "")
  endif()
endforeach()
if(echecs)
  message(FATAL_ERROR "failed:${echecs}")
endif()
