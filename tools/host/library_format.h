// The host side's names for the library format check (frame/library_format.h), with the bench's
// wording: "32-bit DLL: use the 32-bit bench".
#pragma once

#include "frame/library_format.h"
#include "platform/library.h"

namespace host {

using HostKind = platform::ProgramKind;
using frame::kLibraryHeadSize;

// The program running this code.
inline HostKind thisProgram() { return platform::thisProgram(); }

inline std::string libraryFormatProblem(const std::string& head, HostKind program) {
    return frame::libraryFormatProblem(head, program, frame::LibraryReader::Bench);
}

}  // namespace host
