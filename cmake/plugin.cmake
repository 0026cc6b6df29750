# ats_add_plugin(NAME LOGIC logic_library SOURCES module.cpp ...): one plug-in library from the
# shared entry points and loader hook (ats_entry, compiled once), a logic library and the module
# file that binds them. Named NAME.dll on Windows and NAME.so on Linux, and added to the global
# property ATS_PLUGINS.
function(ats_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LOGIC;SOURCES")
  add_library(${name} SHARED ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ats_entry ${arg_LOGIC} ats_frame ats_platform ats_base)
  ats_link_as_plugin(${name})
  set_property(GLOBAL APPEND PROPERTY ATS_PLUGINS ${name})
endfunction()

# ats_add_forwarder(NAME SOURCES ...): a plug-in that loads other plug-ins and forwards the host's
# calls to them (the recorder, the chain): the forwarding core's entry points and loader hook
# (ats_relay_entry) and its session (ats_relay), with the forwarder's own sources. Named and linked
# as the plug-ins are, but not one of ATS_PLUGINS: added to the global property ATS_FORWARDERS.
function(ats_add_forwarder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES")
  add_library(${name} SHARED ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ats_relay_entry ats_relay ats_frame ats_platform ats_base)
  ats_link_as_plugin(${name})
  set_property(GLOBAL APPEND PROPERTY ATS_FORWARDERS ${name})
endfunction()

# What makes a library loadable as a plug-in: its name, the sixteen exports under their plain names
# and nothing else, and (outside the sanitizer builds) no shared runtime beyond the system's.
function(ats_link_as_plugin name)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  if(WIN32)
    # Undecorated export names: the host looks the entry points up as plain "Elapse" and so on.
    target_link_options(${name} PRIVATE -Wl,--kill-at)
  else()
    set(map ${ATS_EXPORTS_MAP})
    target_link_options(${name} PRIVATE -Wl,--version-script=${map})
    if(NOT ATS_SANITIZE)
      # Self-contained: the C++ runtime and the compiler's support library are linked in with their
      # symbols hidden, so the library loads beside any other libstdc++ (or none) in the host and
      # needs only the C library. The sanitizer builds keep the shared runtimes, which their
      # interceptors expect, and may leave symbols to the sanitizer runtime.
      target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL
        -Wl,--no-undefined)
    endif()
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
endfunction()
