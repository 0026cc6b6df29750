# The names of the sixteen entry points, read from their one list (frame/entry_points.def), and the
# Linux export list written from them: ATS_ENTRY_POINTS holds the names in the host's order and
# ATS_EXPORTS_MAP the version script that exports them and nothing else. A change of the list makes
# CMake configure again.
set(ATS_ENTRY_POINTS_DEF ${PROJECT_SOURCE_DIR}/frame/entry_points.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ATS_ENTRY_POINTS_DEF})
file(STRINGS ${ATS_ENTRY_POINTS_DEF} entry_lines REGEX "^ATS_[A-Z]+_ENTRY\\(")
set(ATS_ENTRY_POINTS "")
foreach(line IN LISTS entry_lines)
  string(REGEX REPLACE "^ATS_[A-Z]+_ENTRY\\(([A-Za-z]+),.*" "\\1" name "${line}")
  list(APPEND ATS_ENTRY_POINTS ${name})
endforeach()
list(LENGTH ATS_ENTRY_POINTS entry_count)
if(NOT entry_count EQUAL 16)
  message(FATAL_ERROR "frame/entry_points.def lists ${entry_count} entry points, not 16")
endif()
list(JOIN ATS_ENTRY_POINTS "; " exported)
set(ATS_EXPORTS_MAP ${CMAKE_BINARY_DIR}/generated/exports.map)
file(CONFIGURE OUTPUT ${ATS_EXPORTS_MAP} CONTENT "{\n  global:\n    ${exported};\n  local: *;\n};\n")
