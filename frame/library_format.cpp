// See frame/library_format.h.
#include "frame/library_format.h"

#include <cstdint>

namespace frame {
namespace {

// Reads size bytes starting at at as one little-endian number, for example bytes 4C 01 give
// 0x014C; the caller keeps at + size within bytes.
std::uint32_t little(const std::string& bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// The remedy for a library built for the other word size, or for the other system.
std::string otherBits(const char* what, bool libraryIs64, LibraryReader reader) {
    // Called only on a mismatch, so ours is always the opposite word size of the library's.
    const std::string bits = libraryIs64 ? "64-bit" : "32-bit";
    const std::string ours = libraryIs64 ? "32-bit" : "64-bit";
    if (reader == LibraryReader::Bench) {
        // The article follows the file kind: "64-bit DLL: use the 64-bit bench", but "a 64-bit
        // bench" for a library.
        return bits + " " + what + ": use " + (std::string(what) == "DLL" ? "the " : "a ") + bits + " bench";
    }
    return bits + " " + what + ": a " + ours + " simulator cannot load it; use the plug-in's " + ours +
           " build";
}

std::string otherSystem(bool libraryIsWindows, LibraryReader reader) {
    if (reader == LibraryReader::Bench) {
        return libraryIsWindows ? "a Windows DLL: use the Windows bench (bench.exe, under Wine on Linux)"
                                : "a Linux library: use the Linux bench";
    }
    return libraryIsWindows ? "a Windows DLL: a program on Linux needs the plug-in's Linux library (.so)"
                            : "a Linux library: a program on Windows needs the plug-in's DLL";
}

}  // namespace

std::string libraryFormatProblem(const std::string& head, platform::ProgramKind program,
                                 LibraryReader reader) {
    if (head.size() >= 2 && head[0] == 'M' && head[1] == 'Z') {
        if (!program.windows) return otherSystem(true, reader);
        // The DOS header takes 0x40 bytes and holds the PE header's offset at 0x3C.
        if (head.size() < 0x40) return "a truncated Windows file";
        const std::uint32_t pe = little(head, 0x3C, 4);
        // The bound keeps the four signature bytes and the two-byte machine field at pe + 4 inside
        // head; head holds at least 0x40 bytes here, so size - 6 cannot wrap.
        if (pe > head.size() - 6 || head.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
            return "a DOS program, not a DLL";
        }
        // In the PE format, 0x014C marks x86 and 0x8664 marks x86-64.
        const std::uint32_t machine = little(head, pe + 4, 2);
        if (machine == 0x014C && program.bits64) return otherBits("DLL", false, reader);
        if (machine == 0x8664 && !program.bits64) return otherBits("DLL", true, reader);
        if (machine != 0x014C && machine != 0x8664) return "a DLL for another processor";
        return {};
    }
    // The literal is split so that the hex escape \x7F stops before E.
    if (head.size() >= 5 && head.compare(0, 4,
                                         "\x7F"
                                         "ELF") == 0) {
        if (program.windows) return otherSystem(false, reader);
        // ELF byte 4 is the class; any value but 2 counts as 32-bit here.
        const bool elf64 = head[4] == 2;
        if (!elf64 && program.bits64) return otherBits("library", false, reader);
        if (elf64 && !program.bits64) return otherBits("library", true, reader);
        return {};
    }
    return {};
}

}  // namespace frame
