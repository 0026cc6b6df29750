# The bench program as a user meets it: exit status and messages for bad input, failed
# expectations, the outputs it writes, and a run that leaves the user's files alone.
# Run with cmake -P; BENCH, BIN, SCENARIOS, FIXTURES, WORK and SANITIZED are given with -D.

set(failures 0)

# check_not(NAME TEXT ARGS...): the text appears nowhere in the bench's output.
function(check_not name text)
  execute_process(COMMAND ${BENCH} ${ARGN} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE got_rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "${text}" found)
  if(NOT found EQUAL -1)
    message(SEND_ERROR "${name}: '${text}' in the output:\n${out}${err}")
  endif()
endfunction()

# expect_file(NAME PATH CONTENTS): a file of the user's holds what it held before.
function(expect_file name path contents)
  file(READ ${path} got)
  if(NOT got STREQUAL contents)
    message(SEND_ERROR "${name}: ${path} was changed")
  endif()
endfunction()

# check(NAME RC EXPECTED_TEXT ARGS...): runs the bench with ARGS in WORK, expects the exit status
# and the text somewhere in its output.
function(check name rc text)
  execute_process(COMMAND ${BENCH} ${ARGN} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE got_rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "${text}" found)
  if(NOT got_rc EQUAL rc OR found EQUAL -1)
    message(SEND_ERROR "${name}: expected exit ${rc} and '${text}', got exit ${got_rc}:\n${out}${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/mine)

check("scenario errors: every bad line named, nothing run" 2 "bad.scn:3: expected speed (a number), got 'fast'"
  ${FIXTURES}/bad.scn)
check("scenario errors: the event after the end" 2 "bad.scn:5: this event lies after the end" ${FIXTURES}/bad.scn)
check("failed expectation: line, time, expected, actual" 1 "fails.scn:6: at 0.500 s: power: expected 7, got 3"
  ${FIXTURES}/fails.scn)
check("missing library" 3 "no plug-in library at" ${FIXTURES}/fails.scn --plugin ${WORK}/nowhere.so)
check("library without the entry points, named" 3
  "missing entry points GetPluginVersion, SetVehicleSpec, Initialize, Elapse"
  ${FIXTURES}/fails.scn --plugin ${BIN}/bench_not_a_plugin${CMAKE_SHARED_LIBRARY_SUFFIX})
check("unknown option" 2 "unknown option '--svgg'" ${FIXTURES}/fails.scn --svgg x.svg)

# Outputs: the CSV has a row per frame, the driver's handles beside the plug-in's and the slots
# named from the INI; the chart is an SVG document.
check("csv and chart written" 0 "chart: " ${SCENARIOS}/quinsora-stepped-meters.scn --csv out.csv --svg out.svg)
file(STRINGS ${WORK}/out.csv rows)
list(LENGTH rows count)
list(GET rows 0 header)
if(NOT count EQUAL 202 OR NOT header MATCHES "^time_s,clock_ms,position_m,speed_kmh,.*,power_driver_notch,power_plugin_notch,.*,panel_10_PanelSpeed,.*,calls$")
  message(SEND_ERROR "csv: expected a header and 201 rows, got ${count} lines, header ${header}")
endif()
file(READ ${WORK}/out.svg svg)
if(NOT svg MATCHES "^<\\?xml.*<svg .*time \\(s\\).*</svg>")
  message(SEND_ERROR "svg: not a chart with a time axis")
endif()

# A private run: the user's library gets no INI file beside it (Tavrel creates one when it is
# missing), and an ATS.ini in the current folder is not read (its closetime of 100 ms would
# break the scenario's 5 s closing).
file(COPY ${BIN}/Tavrel${CMAKE_SHARED_LIBRARY_SUFFIX} DESTINATION ${WORK}/mine)
file(WRITE ${WORK}/ATS.ini "[DATA]\r\nclosetime=100\r\n")
check("private run" 0 "expectation(s) met" ${SCENARIOS}/tavrel-doorlock-beacons.scn --check
  --plugin ${WORK}/mine/Tavrel${CMAKE_SHARED_LIBRARY_SUFFIX})
if(EXISTS ${WORK}/mine/Tavrel.ini)
  message(SEND_ERROR "private run: an INI file was written beside the user's library")
endif()

# Command-line conventions: help on stdout with the exit statuses, a version, --opt=value, stdin.
execute_process(COMMAND ${BENCH} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Exit status:.*4  an output file, or standard output, could not be written.*docs/scenarios.md"
   OR NOT err STREQUAL "")
  message(SEND_ERROR "--help: expected the help with exit statuses on stdout, got exit ${rc}:\n${out}${err}")
endif()
# The help lists every option of the command line and the ini command.
foreach(option "--plugin PATH" "--chain" "--csv FILE" "--svg FILE" "--record FILE" "--junit FILE" "--check" "--only LIST" "--from TIME"
    "--to TIME" "-q, --quiet" "-v, --verbose" "--help" "--version" "bench ini FILE")
  string(FIND "${out}" "${option}" found)
  if(found EQUAL -1)
    message(SEND_ERROR "--help: '${option}' is not listed:\n${out}")
  endif()
endforeach()
check("version" 0 "bench 1." --version)
# The timeline's filters take their values either way, and a bad one is bad input.
check("--only=value" 0 "expectation(s) met" ${SCENARIOS}/vesk-steady-overspeed.scn --only=calls --from=0 --to 1)
check("--only with an unknown kind" 2 "--only: unknown item 'nothing-such'" ${SCENARIOS}/vesk-steady-overspeed.scn --only nothing-such)
check("--from without a time" 2 "--from and --to take a time" ${SCENARIOS}/vesk-steady-overspeed.scn --from soon)
check("--from after --to: a range without frames" 2 "--from 30 comes after --to 10" ${SCENARIOS}/vesk-steady-overspeed.scn
  --from 30 --to 10)
check("--only takes a value" 2 "--only needs a value" ${SCENARIOS}/vesk-steady-overspeed.scn --only)
check("--opt=value" 0 "csv: " ${SCENARIOS}/vesk-steady-overspeed.scn --check --csv=eq.csv)
execute_process(COMMAND ${BENCH} --check - INPUT_FILE ${FIXTURES}/fails.scn WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "<stdin>:6: at 0.500 s: power: expected 7, got 3")
  message(SEND_ERROR "stdin: expected the failure named after <stdin>, got exit ${rc}:\n${out}${err}")
endif()
check("an option without its value" 2 "--csv needs a value" ${FIXTURES}/fails.scn --csv=)

# Many scenarios: a line each, the highest status, a JUnit report.
check("a folder of scenarios" 0 " passed, 0 failed, 0 not run" ${SCENARIOS} --junit all.xml)
file(READ ${WORK}/all.xml junit)
if(NOT junit MATCHES "<testsuites name=\"bench\" tests=\"[0-9]+\" failures=\"0\" errors=\"0\".*name=\"vesk-runaway-descent\"")
  message(SEND_ERROR "junit: expected every bundled scenario passing, got:\n${junit}")
endif()
check("a failing scenario among others" 1 "FAILED ${FIXTURES}/fails.scn: 1 of 2 expectation(s) failed"
  ${FIXTURES}/fails.scn ${SCENARIOS}/vesk-steady-overspeed.scn --junit some.xml)
file(READ ${WORK}/some.xml junit)
if(NOT junit MATCHES "tests=\"2\" failures=\"1\".*<failure message=\"1 of 2 expectation\\(s\\) failed\">[^<]*fails.scn:6: at 0.500 s")
  message(SEND_ERROR "junit: expected one failure with its message, got:\n${junit}")
endif()
check("a bad scenario among others: the highest status" 2 "ERROR  ${FIXTURES}/bad.scn: not run: bad scenario"
  ${FIXTURES}/fails.scn ${FIXTURES}/bad.scn)

# Outputs never replace the user's files: not the scenario, not the plug-in, not another output,
# however the path is spelled.
file(WRITE ${WORK}/mine.scn "plugin Vesk\nend 1\nat 1 expect brake = 0\n")
file(READ ${WORK}/mine.scn mine)
check("csv over the scenario" 2 "--csv mine.scn is the scenario mine.scn" mine.scn --csv mine.scn)
check("svg over the scenario, spelled otherwise" 2 "is the scenario" mine.scn --svg ./mine/../mine.scn)
file(CREATE_LINK ${WORK}/mine.scn ${WORK}/linked.scn SYMBOLIC)
check("csv over a link to the scenario" 2 "is the scenario" mine.scn --csv linked.scn)
expect_file("outputs over the scenario" ${WORK}/mine.scn "${mine}")
check("two outputs, one file" 2 "--svg and --csv name the same file" mine.scn --csv same.out --svg ./same.out)
check("csv over the plug-in" 2 "is the plug-in library" mine.scn --plugin ${WORK}/mine/Tavrel${CMAKE_SHARED_LIBRARY_SUFFIX}
  --csv mine/Tavrel${CMAKE_SHARED_LIBRARY_SUFFIX})
check("junit over a plug-in beside the bench" 2 "is the plug-in library" ${FIXTURES}/fails.scn
  --junit ${BIN}/Vesk${CMAKE_SHARED_LIBRARY_SUFFIX})
check("junit over a scenario of the list" 2 "--junit mine.scn is the scenario" mine.scn ${FIXTURES}/fails.scn
  --junit mine.scn)
expect_file("outputs over the scenario" ${WORK}/mine.scn "${mine}")

# One scenario takes its chart and a JUnit report together.
file(REMOVE ${WORK}/one.svg ${WORK}/one.xml)
check("one scenario with a chart and a JUnit report" 0 "chart: " mine.scn --svg one.svg --junit one.xml)
set(junit "")
if(EXISTS ${WORK}/one.xml)
  file(READ ${WORK}/one.xml junit)
endif()
if(NOT EXISTS ${WORK}/one.svg OR NOT junit MATCHES "tests=\"1\" failures=\"0\".*name=\"mine\"")
  message(SEND_ERROR "one scenario with a chart and a JUnit report: expected both, got:\n${junit}")
endif()

# A folder run reports each scenario and goes on, also past a recording whose version check after
# its last frame differs; its status is the worst, and its JUnit report is written.
file(MAKE_DIRECTORY ${WORK}/replays)
file(WRITE ${WORK}/replays/a-late-version.scn
  "plugin Vesk\nframe 0ms 0 0 0 0 0 0 0 0 0 expect 0 0 0 0\ncall GetPluginVersion 7\n")
file(WRITE ${WORK}/replays/b-fine.scn "plugin Vesk\nend 1\nat 1 expect brake = 0\n")
file(REMOVE ${WORK}/replays.xml)
check("a late call result that differs is a failure, and the run goes on" 1
  "ok     replays/b-fine.scn" replays --plugin ${BIN}/bench_fake_plugin${CMAKE_SHARED_LIBRARY_SUFFIX} --junit replays.xml)
set(junit "")
if(EXISTS ${WORK}/replays.xml)
  file(READ ${WORK}/replays.xml junit)
endif()
if(NOT junit MATCHES "tests=\"2\" failures=\"1\" errors=\"0\".*GetPluginVersion: expected 7, got 131072")
  message(SEND_ERROR "a late call result: expected a JUnit report with its failure, got:\n${junit}")
endif()

# An output through a link replaces the file the link leads to, with its permissions, and leaves
# the link; a pipe (as a device such as /dev/null) is written straight into, never replaced by a
# file.
file(WRITE ${WORK}/private.csv "old contents\n")
file(CHMOD ${WORK}/private.csv PERMISSIONS OWNER_READ OWNER_WRITE)
file(CREATE_LINK private.csv ${WORK}/link.csv SYMBOLIC)
check("csv through a link" 0 "csv: " mine.scn --check --csv link.csv)
execute_process(COMMAND stat -c "%F %a" link.csv private.csv WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE kinds)
file(READ ${WORK}/private.csv through_link)
if(NOT kinds STREQUAL "symbolic link 777\nregular file 600\n" OR NOT through_link MATCHES "^time_s,")
  message(SEND_ERROR "csv through a link: expected the link kept and the private file rewritten, got ${kinds}")
endif()
file(REMOVE ${WORK}/pipe.out ${WORK}/pipe.svg)
# The reader waits for a writer; should the bench never open the pipe, opening it for reading and
# writing (which never waits) lets the reader go.
execute_process(COMMAND timeout 20 bash -c "mkfifo pipe.svg && { cat pipe.svg >pipe.out 2>/dev/null & } &&
  \"$0\" \"$@\"; rc=$?; exec 3<>pipe.svg 3>&-; wait; exit $rc"
  ${BENCH} mine.scn --check --svg pipe.svg WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${WORK}/pipe.out piped)
execute_process(COMMAND stat -c "%F" pipe.svg WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE kind)
if(NOT rc EQUAL 0 OR NOT kind STREQUAL "fifo\n" OR NOT piped MATCHES "^<\\?xml.*</svg>")
  message(SEND_ERROR "chart into a pipe: expected it written into the pipe and the pipe kept, got exit ${rc},"
    " ${kind}:\n${out}${err}")
endif()

# A failed write says why, has a status of its own and leaves the old file as it was.
file(MAKE_DIRECTORY ${WORK}/folder.csv)
check("a folder in the way" 4 "cannot write the csv folder.csv: a folder is in the way" mine.scn --csv folder.csv)
check_not("a folder in the way is said before the run" "bench: running" mine.scn --csv folder.csv)
file(MAKE_DIRECTORY ${WORK}/folder.xml)
check_not("a report's folder in the way is said before the run" "expectation(s) met" mine.scn ${FIXTURES}/fails.scn
  --junit folder.xml)
file(WRITE ${WORK}/old.csv "old contents\n")
execute_process(COMMAND bash -c "ulimit -f 200 && exec \"$0\" \"$@\"" ${BENCH} ${FIXTURES}/wide.scn
  --plugin ${BIN}/bench_fake_plugin${CMAKE_SHARED_LIBRARY_SUFFIX} --check --csv old.csv WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 4 OR NOT err MATCHES "cannot write the csv old.csv: File too large")
  message(SEND_ERROR "a write beyond the file-size limit: expected exit 4 and the reason, got ${rc}:\n${out}${err}")
endif()
expect_file("a failed write" ${WORK}/old.csv "old contents\n")
# A private copy that the machine's file-size limit refuses is the machine's limit, not the library's.
execute_process(COMMAND bash -c "ulimit -f 1 && exec \"$0\" \"$@\"" ${BENCH} mine.scn --check
  --plugin ${BIN}/bench_fake_plugin${CMAKE_SHARED_LIBRARY_SUFFIX} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 4 OR NOT err MATCHES "File too large.*not a fault of the library")
  message(SEND_ERROR "a private copy beyond the file-size limit: expected exit 4 and the reason, got ${rc}:\n${out}${err}")
endif()
file(GLOB leftovers ${WORK}/.old.csv.*)
if(leftovers)
  message(SEND_ERROR "a failed write left ${leftovers}")
endif()
# A timeline that does not reach standard output (a full disk behind a redirection) is not a pass.
if(EXISTS /dev/full)
  execute_process(COMMAND ${BENCH} ${FIXTURES}/wide.scn --plugin ${BIN}/bench_fake_plugin${CMAKE_SHARED_LIBRARY_SUFFIX}
    OUTPUT_FILE /dev/full WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 4 OR NOT err MATCHES "standard output could not be written")
    message(SEND_ERROR "a timeline to a full disk: expected exit 4 and the reason, got ${rc}:\n${err}")
  endif()
endif()

# The plug-in's notice (Quinsora prints its path on stderr on Linux) is labelled in the timeline and
# kept out of --check output. Sanitizer builds leave stderr alone, for the sanitizer's reports.
if(NOT SANITIZED)
  check("the notice in the timeline" 0 "notice   plug-in's notice: <private folder>/Quinsora"
    ${SCENARIOS}/quinsora-defaults.scn)
  check_not("no notice with --check" "Quinsora${CMAKE_SHARED_LIBRARY_SUFFIX}" ${SCENARIOS}/quinsora-defaults.scn
    --check)
endif()

# bench ini: its statuses and messages go through the one printer.
file(WRITE ${WORK}/Tavrel.ini "[DATA]\r\nclosetime=1s\r\n")
check("bench ini: a misread value" 1 "closetime=1s is read as 1 ms" ini Tavrel.ini)
check("bench ini: an unknown option" 2 "bench ini: unknown option '--x'" ini Tavrel.ini --x)
check("bench ini: a plug-in it has no settings of" 2 "the bench knows the settings of Tavrel, Quinsora, Vesk and Chain"
  ini Tavrel.ini --plugin Nothing)
check("bench ini: a binary file" 2 "is not a text file" ini ${BIN}/bench_not_a_plugin${CMAKE_SHARED_LIBRARY_SUFFIX}
  --plugin Vesk)

# Scenario files that are no scenarios.
check("a byte-order mark" 0 "expectation(s) met" ${FIXTURES}/bom.scn --check)
check("a binary file" 2 "not a text file" ${BIN}/Vesk${CMAKE_SHARED_LIBRARY_SUFFIX})

# Recordings are read as they run: one beyond a written scenario's 64 MB replays; one on standard
# input is kept in a file for its run; a bad last line runs nothing; one that is incomplete says so
# with status 5, which a failure among many outranks.
set(fake --plugin ${BIN}/bench_fake_plugin${CMAKE_SHARED_LIBRARY_SUFFIX})
set(still "frame 0ms 0 0 0 0 0 0 0 0 0 expect 0 0 0 0\n")
execute_process(COMMAND bash -c "{ printf 'recording 2\\nplugin Vesk\\n'; yes '# a long session' |
  head -c 70000000; printf '\\n${still}ended frames=1 lost=0\\n'; } >long.scn" WORKING_DIRECTORY ${WORK})
check("a recording beyond 64 MB" 0 "replay matches the recording in all 1 frame(s)" long.scn ${fake} --check)
execute_process(COMMAND bash -c "{ printf 'plugin Vesk\\nend 1\\n'; yes \"title $(printf '%0999d' 0)\" |
  head -n 70000; } >long-written.scn" WORKING_DIRECTORY ${WORK})
check("a written scenario beyond 64 MB" 2 "long-written.scn: larger than 64 MB: not a scenario" long-written.scn)
file(REMOVE ${WORK}/long.scn ${WORK}/long-written.scn)
execute_process(COMMAND ${BENCH} --check - ${fake} INPUT_FILE ${FIXTURES}/recording-v2.scn WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 5 OR NOT err MATCHES "<stdin>: replay matches the recording in all 4 frame\\(s\\), but the recording is incomplete: 2 record\\(s\\) lost \\(the first loss at line 18\\): the replay differs from there on\n")
  message(SEND_ERROR "a recording on stdin: expected it replayed, and its loss said, got exit ${rc}:\n${out}${err}")
endif()
file(WRITE ${WORK}/bad-end.scn "recording 2\nplugin Vesk\n${still}frame 1ms 0 0\n")
check("a bad last line" 2 "bad-end.scn:4: expected 'frame TIMEms" bad-end.scn ${fake})
check_not("a bad last line: nothing run" "bench: running" bad-end.scn ${fake})
file(MAKE_DIRECTORY ${WORK}/partial)
file(WRITE ${WORK}/partial/a-unended.scn "recording 2\nplugin Vesk\n${still}")
file(WRITE ${WORK}/partial/b-whole.scn "recording 2\nplugin Vesk\n${still}ended frames=1 lost=0\n")
check("a session that never ended" 5 "PARTIAL partial/a-unended.scn: replay matches the recording in all 1 frame(s), but the recording is incomplete: its session never ended"
  partial ${fake})
check("incomplete, counted" 5 "2 scenario(s): 1 passed, 0 failed, 1 incomplete, 0 not run" partial ${fake}
  --junit partial.xml)
file(READ ${WORK}/partial.xml junit)
if(NOT junit MATCHES "tests=\"2\" failures=\"1\" errors=\"0\".*<failure message=\"replay matches the recording in all 1 frame\\(s\\), but the recording is incomplete")
  message(SEND_ERROR "an incomplete recording in a JUnit report: expected a failure, got:\n${junit}")
endif()
file(MAKE_DIRECTORY ${WORK}/missing)
file(WRITE ${WORK}/missing/a-no-library.scn "recording 2\nplugin NoSuchPlugin\n${still}")
file(WRITE ${WORK}/missing/b-fine.scn "plugin Vesk\nend 1\nat 1 expect brake = 0\n")
check("a replay whose plug-in is missing, and the run goes on" 3 "ok     missing/b-fine.scn" missing)
# A pipe found in a folder is not waited for.
file(MAKE_DIRECTORY ${WORK}/piped)
execute_process(COMMAND mkfifo ${WORK}/piped/a-pipe.scn)
file(COPY ${WORK}/partial/b-whole.scn DESTINATION ${WORK}/piped)
execute_process(COMMAND timeout 60 ${BENCH} piped ${fake} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT out MATCHES "piped/a-pipe.scn: not a regular file.*ok     piped/b-whole.scn")
  message(SEND_ERROR "a pipe in a folder: expected it refused without waiting, got exit ${rc}:\n${out}${err}")
endif()

# --record: the recording is an output like the others, written whole or not at all.
check("--record over the scenario" 2 "--record mine.scn is the scenario" mine.scn --record mine.scn)
check("--record and another output on one file" 2 "--record and --csv name the same file" mine.scn --csv r.out
  --record ./r.out)
check("--record with two scenarios" 2 "take one scenario" mine.scn ${FIXTURES}/fails.scn --record r.scn)
file(WRITE ${WORK}/old.scn "old recording\n")
check("--record of a plug-in the recorder cannot load" 4
  "cannot write the recording old.scn: the recorder wrote no recording; the end of its log:"
  mine.scn --plugin ${BIN}/bench_not_a_plugin${CMAKE_SHARED_LIBRARY_SUFFIX} --record old.scn)
expect_file("a recording not written" ${WORK}/old.scn "old recording\n")

# Text from a file reaches the terminal, the reports and the outputs masked: a hostile title, INI
# line, recording title and file name cannot clear the screen or retitle the window.
string(ASCII 27 esc)
string(ASCII 7 bell)
file(MAKE_DIRECTORY ${WORK}/hostile)
file(WRITE "${WORK}/hostile/a${esc}[2J.scn"
  "title ${esc}]0;owned${bell}\nplugin Vesk\nini [LOCK]\nini ${esc}[31mkey=1\nend 1\nat 1 expect brake = 0\n")
file(WRITE ${WORK}/hostile/b.scn "recording 2\ntitle ${esc}[2J\nplugin Vesk\n${still}frame x${esc}[2J\n")
file(WRITE ${WORK}/hostile/c.scn "recording 2\ntitle ${esc}]0;owned${bell}\nplugin Vesk\n${still}ended frames=1 lost=0\n")
execute_process(COMMAND ${BENCH} hostile --junit hostile.xml ${fake} WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND ${BENCH} hostile/c.scn --csv hostile.csv --svg hostile.svg ${fake} WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE one ERROR_VARIABLE oneErr)
file(READ ${WORK}/hostile.xml junit)
file(READ ${WORK}/hostile.csv csv)
file(READ ${WORK}/hostile.svg svg)
foreach(what out err one oneErr junit csv svg)
  string(FIND "${${what}}" "${esc}" found)
  if(NOT found EQUAL -1)
    message(SEND_ERROR "hostile text: an escape byte reached ${what}:\n${${what}}")
  endif()
endforeach()
string(FIND "${out}${err}" "hostile/a?[2J.scn" named)
if(named EQUAL -1)
  message(SEND_ERROR "hostile text: the file's name is not shown masked:\n${out}${err}")
endif()
# Several plug-ins through the chain beside the bench. Every bundled scenario runs through a chain
# of its plug-in as it runs alone (--chain), and each clash is listed under its scenario's line.
check("every bundled scenario through a chain of one" 0 " passed, 0 failed, 0 not run" --chain ${SCENARIOS})
check("a folder run lists each clash under its scenario" 0
  "ok     ${SCENARIOS}/chain-clash.scn: 5 expectation(s) met, 101 frames, 1 clash(es)\n       clash on panel 201 left-doors at 0.600 s: Tavrel left 0, then Quinsora left 29, which stands"
  ${SCENARIOS}/chain-clash.scn ${SCENARIOS}/vesk-steady-overspeed.scn)
# A meter moved with its plug-in's slots is named after its INI key at the slot the cab shows it in.
check("moved meters in the CSV" 0 "csv: " ${SCENARIOS}/chain-meters-moved.scn --check --csv moved.csv)
file(STRINGS ${WORK}/moved.csv header LIMIT_COUNT 1)
if(NOT header MATCHES ",panel_120_PanelSpeed,panel_121_PanelBC,panel_200_right-doors,panel_201_left-doors,.*,calls,clashes$")
  message(SEND_ERROR "moved meters in the CSV: expected them at 120 and 121, and a clashes column, got ${header}")
endif()
# A plug-in of the list that is not beside the bench, or that the chain leaves out, is the
# library's fault, as for one plug-in; the chain's own reason is given.
file(WRITE ${WORK}/chain-missing.scn "plugin Vesk Nothing\nend 1\n")
check("a plug-in of the list missing beside the bench" 3 "no plug-in library at ${BIN}/Nothing" chain-missing.scn)
file(WRITE ${WORK}/chain-not-a-plugin.scn "plugin Vesk bench_not_a_plugin\nend 1\n")
check("a library of the list that the chain leaves out" 3
  "the chain could not run every plug-in: Plugin2=bench_not_a_plugin${CMAKE_SHARED_LIBRARY_SUFFIX}: left out: <private folder>/bench_not_a_plugin${CMAKE_SHARED_LIBRARY_SUFFIX} is not a plug-in: it has no Elapse"
  chain-not-a-plugin.scn)
# --plugin takes the place of the plug-in of its name in a chain, and of no other.
check("--plugin in place of the chain's plug-in of its name" 0 "expectation(s) met"
  ${SCENARIOS}/chain-latched-brake-doors.scn --check --plugin ${WORK}/mine/Tavrel${CMAKE_SHARED_LIBRARY_SUFFIX})
check("--plugin that names none of the chain's plug-ins" 2
  "runs Vesk, Tavrel and Quinsora through the chain, and --plugin takes the place of the one of them with its name; none is named 'bench_fake_plugin'"
  ${SCENARIOS}/chain-latched-brake-doors.scn --plugin ${BIN}/bench_fake_plugin${CMAKE_SHARED_LIBRARY_SUFFIX})

# bench ini reads a Chain.ini as the chain does: the plug-ins beside it, its moves; no ATS.ini.
file(MAKE_DIRECTORY ${WORK}/vehicle)
file(COPY ${BIN}/Vesk${CMAKE_SHARED_LIBRARY_SUFFIX} DESTINATION ${WORK}/vehicle)
file(WRITE ${WORK}/vehicle/Chain.ini
  "[Chain]\r\nPlugin1=Vesk${CMAKE_SHARED_LIBRARY_SUFFIX}\r\nPlugin2=Tavrel${CMAKE_SHARED_LIBRARY_SUFFIX}\r\nPanel2=200-207:204\r\n")
check("bench ini: a Chain.ini" 1
  "Chain.ini:3: warning: Plugin2=Tavrel${CMAKE_SHARED_LIBRARY_SUFFIX}: there is no file ${WORK}/vehicle/Tavrel${CMAKE_SHARED_LIBRARY_SUFFIX}: Chain leaves it out"
  ini vehicle/Chain.ini)
check("bench ini: a Chain.ini's moves" 1 "slot 204 is both moved and a target of a move" ini vehicle/Chain.ini)
check_not("bench ini: the chain reads no ATS.ini" "ATS.ini" ini vehicle/Chain.ini)
