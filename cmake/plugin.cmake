# The libraries we ship: plug-ins and forwarding plug-ins (the recorder, which sits in front of a
# plug-in), each made in its own folder by one call of ats_add_plugin or ats_add_forwarder. Every
# call adds the library to the build's one list; ats_library_list() then gives the list to CMake
# (ATS_LIBRARIES, ATS_PLUGINS, ATS_FORWARDERS, ATS_PLUGIN_LOGIC) and writes it for everything else
# into the build folder's generated/ folder:
#   libraries.txt                one line per library, "NAME KIND FOLDER" (KIND plugin or forwarder,
#                                FOLDER its folder in the source tree), for the shell scripts
#   ats_plugins.h                the names, for the C++ programs that go through every library
#   ats_plugin_declarations.h    each plug-in's own declarations (below), for the C++ programs that
#                                need its settings or its start-up policy
#
# A plug-in's folder FOLDER holds, beside its logic and its module, FOLDER/plugin.h, which declares
# in the namespace FOLDER its settings (FOLDER::Settings, the settings list of the frame's store)
# and when it reads and creates its INI file (FOLDER::kStartup, a frame::StartupPolicy). Its module
# uses them, and so does every test and tool that goes through all plug-ins.

# Links a library that the host loads as a plug-in: named NAME.dll on Windows and NAME.so on Linux,
# with the sixteen entry points exported under their plain names and nothing else, and the runtime
# inside it where that can be.
function(_ats_link_loaded_library name)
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

# Puts a shipped library on the list, with its kind, its folder and its description (the version
# resource's, shown in the file's properties on Windows).
function(_ats_ship name kind description)
  if(description STREQUAL "")
    message(FATAL_ERROR "${name}: a shipped library needs a DESCRIPTION for its version resource")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES ATS_KIND ${kind} ATS_FOLDER ${folder})
  ats_version_resource(${name} "${description}")
  set_property(GLOBAL APPEND PROPERTY ATS_LIBRARIES ${name})
endfunction()

# ats_add_plugin(NAME LOGIC logic_library SOURCES module.cpp ... DESCRIPTION text [FUZZ file.cpp]):
# one plug-in from the shared entry points and loader hook (ats_entry, compiled once), its logic
# library and the module file that binds them. FUZZ names the plug-in's fuzz module: what its
# module does, on a state made fresh for each input, and the invariants its outputs keep
# (tests/fuzz/entry_calls.h); the fuzz lane makes a target of it.
function(ats_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;FUZZ" "LOGIC;SOURCES")
  add_library(${name} SHARED ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ats_entry ${arg_LOGIC} ats_frame ats_platform ats_base)
  _ats_link_loaded_library(${name})
  set_target_properties(${name} PROPERTIES ATS_LOGIC "${arg_LOGIC}")
  if(arg_FUZZ)
    set_target_properties(${name} PROPERTIES ATS_FUZZ ${CMAKE_CURRENT_SOURCE_DIR}/${arg_FUZZ})
  endif()
  _ats_ship(${name} plugin "${arg_DESCRIPTION}")
endfunction()

# ats_add_forwarder(NAME SOURCES ... [LIBS ...] DESCRIPTION text): a library with the sixteen entry
# points of its own that loads a plug-in and forwards the host's calls to it, linked as the
# plug-ins are. Each of its entry points returns through its own return instruction (popping its
# argument bytes on 32-bit Windows) rather than jumping into the plug-in it calls last, so that the
# library check can read what each pops.
function(ats_add_forwarder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "SOURCES;LIBS")
  add_library(${name} SHARED ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} ats_frame ats_platform ats_base)
  if(WIN32)
    target_compile_options(${name} PRIVATE -fno-optimize-sibling-calls)
  endif()
  _ats_link_loaded_library(${name})
  _ats_ship(${name} forwarder "${arg_DESCRIPTION}")
endfunction()

# Called once every library's folder has been added: sets ATS_LIBRARIES (all, in the order they
# were added), ATS_PLUGINS, ATS_FORWARDERS and ATS_PLUGIN_LOGIC (the plug-ins' logic libraries) in
# the caller's scope, and writes the generated files.
function(ats_library_list)
  get_property(libraries GLOBAL PROPERTY ATS_LIBRARIES)
  set(lines "")
  set(plugins "")
  set(forwarders "")
  set(logic "")
  set(declarations "")
  set(each "")
  foreach(name IN LISTS libraries)
    get_target_property(kind ${name} ATS_KIND)
    get_target_property(folder ${name} ATS_FOLDER)
    string(APPEND lines "${name} ${kind} ${folder}\n")
    if(kind STREQUAL "plugin")
      list(APPEND plugins ${name})
      get_target_property(library_logic ${name} ATS_LOGIC)
      list(APPEND logic ${library_logic})
      string(APPEND declarations "#include \"${folder}/plugin.h\"\n")
      string(APPEND each " X(${name}, ${folder})")
    else()
      list(APPEND forwarders ${name})
    endif()
  endforeach()
  set(ATS_LIBRARIES ${libraries} PARENT_SCOPE)
  set(ATS_PLUGINS ${plugins} PARENT_SCOPE)
  set(ATS_FORWARDERS ${forwarders} PARENT_SCOPE)
  set(ATS_PLUGIN_LOGIC ${logic} PARENT_SCOPE)

  set(generated ${CMAKE_BINARY_DIR}/generated)
  file(CONFIGURE OUTPUT ${generated}/libraries.txt CONTENT "${lines}")
  foreach(kind IN ITEMS plugins forwarders)
    list(TRANSFORM ${kind} PREPEND "\"" OUTPUT_VARIABLE quoted)
    list(TRANSFORM quoted APPEND "\"")
    list(JOIN quoted ", " ${kind}_quoted)
  endforeach()
  file(CONFIGURE OUTPUT ${generated}/ats_plugins.h CONTENT [[
// Generated by cmake/plugin.cmake from the build's list of libraries: the plug-ins and the
// forwarding plug-ins that this build makes.
#pragma once

namespace host {
inline constexpr const char* kPluginNames[] = {@plugins_quoted@};
inline constexpr const char* kForwarderNames[] = {@forwarders_quoted@};
}  // namespace host
]] @ONLY)
  file(CONFIGURE OUTPUT ${generated}/ats_plugin_declarations.h CONTENT [[
// Generated by cmake/plugin.cmake from the build's list of libraries: each plug-in's declarations
// (its folder's plugin.h), and ATS_FOR_EACH_PLUGIN(X), which expands X(Name, folder) for every
// plug-in, its folder being the namespace of its declarations (folder::Settings, folder::kStartup).
// A program that uses it links the plug-ins' logic libraries (ATS_PLUGIN_LOGIC).
#pragma once

@declarations@
#define ATS_FOR_EACH_PLUGIN(X)@each@
]] @ONLY)
endfunction()
