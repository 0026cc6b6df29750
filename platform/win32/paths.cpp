// Paths, file kinds and the host's confinement request, on Windows, through the wide services.
// See platform/paths.h.
#include "platform/paths.h"

#include <vector>

#include "platform/win32/internal.h"

namespace platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// "\\.\NAME" (the device namespace) and "\\?\NAME" where NAME is neither a drive nor a share
// ("\\?\pipe\x") name devices and pipes; "\\?\C:\..." and "\\?\UNC\..." are long forms of files.
bool namesDevice(const std::string& path) {
    if (path.size() < 4 || !isSeparator(path[0]) || !isSeparator(path[1]) || !isSeparator(path[3]))
        return false;
    if (path[2] == '.') return true;
    if (path[2] != '?') return false;
    const std::string rest = path.substr(4);
    if (rest.size() >= 2 && rest[1] == ':') return false;
    return !(rest.size() >= 4 && CompareStringOrdinal(win32::widen(rest.substr(0, 4)).c_str(), 4, L"UNC\\", 4,
                                                      TRUE) == CSTR_EQUAL);
}

// A handle for looking at an entry, not for reading it: no access asked, everything shared, links
// followed, folders allowed.
HANDLE openToLook(const std::string& path) {
    return CreateFileW(win32::widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::wstring withBackslashes(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

}  // namespace

FileKind fileKind(const std::string& path) {
    if (path.empty()) return FileKind::Missing;
    if (namesDevice(path)) return FileKind::Other;
    const DWORD attributes = GetFileAttributesW(win32::widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Folder;
    // A device name ("NUL", "COM1.dll") names the device in any folder: only the open handle tells.
    HANDLE handle = openToLook(path);
    if (handle == INVALID_HANDLE_VALUE) {
        // A link that leads nowhere is not nothing: writing through it would create its target.
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FileKind::Other : FileKind::Missing;
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
}

bool isFullPath(const std::string& path) {
    // "C:\x", "\\server\share", and "\x" (the root of the current drive) are not relative to any
    // folder of ours; neither is "C:x", which counts from the current folder of drive C.
    return (!path.empty() && isSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

std::string resolvedPath(const std::string& path) {
    if (path.empty() || namesDevice(path)) return {};
    HANDLE handle = openToLook(path);
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length < buffer.size() || buffer.size() > 65536) break;
        buffer.resize(length + 1);
    }
    CloseHandle(handle);
    if (length == 0 || length >= buffer.size()) return {};
    std::wstring full(buffer.data(), length);
    // The system gives "\\?\C:\..." or "\\?\UNC\server\share\...": back to the usual forms.
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        full = L"\\\\" + full.substr(8);
    } else if (full.rfind(L"\\\\?\\", 0) == 0) {
        full = full.substr(4);
    }
    return win32::narrow(full);
}

namespace {

// Where a path leads: resolved whole when it exists, else its resolved folder and its name.
std::wstring placeOf(const std::string& path) {
    std::string resolved = resolvedPath(path);
    if (resolved.empty()) {
        const std::size_t slash = path.find_last_of("\\/");
        const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
        std::string folder = name == 0 ? "." : path.substr(0, name);
        // "C:\" stays the root; "C:\x\" loses its separator, which names the same folder.
        if (folder.size() > 1 && isSeparator(folder.back()) && folder[folder.size() - 2] != ':')
            folder.pop_back();
        const std::string where = resolvedPath(folder);
        if (where.empty()) return {};
        resolved = where + (isSeparator(where.back()) ? "" : "\\") + path.substr(name);
    }
    return withBackslashes(win32::widen(resolved));
}

}  // namespace

bool samePlace(const std::string& a, const std::string& b) {
    const std::wstring one = placeOf(a);
    const std::wstring other = placeOf(b);
    return !one.empty() && one.size() == other.size() &&
           CompareStringOrdinal(one.c_str(), static_cast<int>(one.size()), other.c_str(),
                                static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

bool liesWithin(const std::string& path, const std::string& folder) {
    const std::wstring inner = withBackslashes(win32::widen(path));
    const std::wstring outer = withBackslashes(win32::widen(folder));
    if (outer.empty() || inner.size() <= outer.size()) return false;
    if (CompareStringOrdinal(inner.c_str(), static_cast<int>(outer.size()), outer.c_str(),
                             static_cast<int>(outer.size()), TRUE) != CSTR_EQUAL)
        return false;
    return outer.back() == L'\\' || inner[outer.size()] == L'\\';
}

std::optional<std::string> readFileStart(const std::string& path, std::size_t size) {
    if (fileKind(path) != FileKind::Regular) return std::nullopt;
    HANDLE file = CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> head;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        std::string bytes(size, '\0');
        std::size_t done = 0;
        bool failed = false;
        while (done < size) {
            DWORD read = 0;
            if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(size - done), &read, nullptr)) {
                failed = true;
                break;
            }
            if (read == 0) break;
            done += read;
        }
        if (!failed) {
            bytes.resize(done);
            head = std::move(bytes);
        }
    }
    CloseHandle(file);
    return head;
}

bool hostConfinesPlugins() {
    return GetProcAddress(GetModuleHandleW(nullptr), "HostConfinesPlugins") != nullptr;
}

std::filesystem::path filePath(std::string_view utf8) { return std::filesystem::path(win32::widen(utf8)); }

std::string utf8Path(const std::filesystem::path& path) { return win32::narrow(path.native()); }

std::FILE* openFile(const std::string& utf8, const char* mode) {
    return _wfopen(win32::systemPath(utf8).c_str(), win32::widen(mode).c_str());
}

}  // namespace platform
