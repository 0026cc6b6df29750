# A chain of one plug-in gives exactly what the plug-in gives alone, frame by frame and slot by
# slot: each scenario's CSV, from a run of the plug-in alone and from a run through a chain of it
# (--chain), is the same file byte for byte.
# Run with cmake -P; BENCH, EMULATOR (empty but under Wine), WORK and SCENARIOS (scenario files as
# the bench takes them, separated by '|') are given with -D.

string(REPLACE "|" ";" SCENARIOS "${SCENARIOS}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(scenario IN LISTS SCENARIOS)
  get_filename_component(name ${scenario} NAME_WE)
  foreach(way alone chained)
    set(chain_option "")
    if(way STREQUAL "chained")
      set(chain_option --chain)
    endif()
    execute_process(COMMAND ${EMULATOR} ${BENCH} --check ${chain_option} --csv ${name}-${way}.csv ${scenario}
      WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "${name} ${way}: expected every expectation met, got exit ${rc}:\n${out}${err}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${name}-alone.csv ${name}-chained.csv
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(SEND_ERROR "${name}: the CSV through a chain of one differs from the plug-in's alone (${WORK})")
  endif()
endforeach()
