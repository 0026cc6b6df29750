// Telling, from a library file's first bytes, whether this program can load it: a Windows DLL of
// the other architecture, or a library of the other system, gets a message that says what to use.
// For every program and plug-in that loads a plug-in: the bench, the tests, the forwarding plug-ins.
#pragma once

#include <cstddef>
#include <string>

#include "platform/library.h"

namespace frame {

// Who reads the message, which decides the remedy it names: the bench ("use the 32-bit bench") or
// a plug-in that loads plug-ins inside the simulator ("use the plug-in's 32-bit build").
enum class LibraryReader { Bench, Forwarder };

// Empty when a program of the given kind may load a library starting with these bytes (or when
// the bytes are of no format known here: the loader will then say what is wrong); otherwise why
// not, e.g. "32-bit DLL: use the 32-bit bench".
std::string libraryFormatProblem(const std::string& head, platform::ProgramKind program,
                                 LibraryReader reader = LibraryReader::Bench);

// How many leading bytes libraryFormatProblem needs at most.
inline constexpr std::size_t kLibraryHeadSize = 4096;

}  // namespace frame
