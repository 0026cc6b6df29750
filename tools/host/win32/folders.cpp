// Folders at any depth, on Windows: the runtime's folder listing, which std::filesystem uses, stops
// at MAX_PATH characters, so the system's own search is used here, on paths in the "\\?\" form.
// See tools/host/temp_folder.h.
#include "platform/win32/internal.h"
#include "tools/host/temp_folder.h"

namespace host {
namespace {

bool isFolder(const WIN32_FIND_DATAW& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Calls visit(path, found) for every entry below the folder (a verbatim path), at any depth, the
// contents of a subfolder before the subfolder itself. A link to a folder is visited, not followed.
template <class Visit>
void walk(const std::wstring& folder, const Visit& visit) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (isFolder(found) && (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            walk(path, visit);
        visit(path, found);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

void removeFolder(const std::filesystem::path& folder) {
    const std::wstring root = platform::win32::verbatimPath(folder.native());
    // Failures are not looked at: what cannot be removed is left for the system to clean. A
    // read-only attribute would keep an entry, so it goes first.
    SetFileAttributesW(root.c_str(), FILE_ATTRIBUTE_NORMAL);
    walk(root, [](const std::wstring& path, const WIN32_FIND_DATAW& found) {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (isFolder(found)) {
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    });
    RemoveDirectoryW(root.c_str());
}

std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> files;
    const std::wstring root = platform::win32::verbatimPath(platform::win32::widen(folder));
    // Reported below the folder as it was given, without the prefix added here.
    walk(root, [&](const std::wstring& path, const WIN32_FIND_DATAW& found) {
        if (!isFolder(found)) files.push_back(folder + platform::win32::narrow(path.substr(root.size())));
    });
    return files;
}

}  // namespace host
