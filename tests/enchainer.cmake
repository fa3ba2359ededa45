# One ctest test made of several test programs (cmake -P enchainer.cmake -- COMMAND
# [-- COMMAND]...): each command (a program and its arguments, after the cross build's
# emulator if there is one) run in turn with ctest's environment, its output shown, every
# one even after a failure; the test fails if one did, naming it. A command that fails
# without a line of output, as a program that Wine failed to start, is run once more and
# said (as .ci/run does for a whole test): a test program that fails always writes why.
cmake_minimum_required(VERSION 3.22)

set(echecs "")
# Runs the command, once more if it failed in silence; adds it to echecs if it failed.
function(lancer)
  foreach(essai RANGE 1 2)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE statut OUTPUT_VARIABLE sortie
      ERROR_VARIABLE erreurs ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)
    list(JOIN ARGN " " texte)
    if(statut EQUAL 0 OR NOT "${sortie}${erreurs}" STREQUAL "" OR essai EQUAL 2)
      break()
    endif()
    message("${texte}: status ${statut} and not a line of output, run once more")
  endforeach()
  if(NOT statut EQUAL 0)
    set(echecs "${echecs}\n  ${texte}: ${statut}" PARENT_SCOPE)
  endif()
endfunction()

set(commande "")
math(EXPR dernier "${CMAKE_ARGC} - 1")
foreach(n RANGE 4 ${dernier})
  if(NOT CMAKE_ARGV${n} STREQUAL "--")
    list(APPEND commande "${CMAKE_ARGV${n}}")
  endif()
  if(CMAKE_ARGV${n} STREQUAL "--" OR n EQUAL dernier)
    lancer(${commande})
    set(commande "")
  endif()
endforeach()
if(echecs)
  message(FATAL_ERROR "failed:${echecs}")
endif()
