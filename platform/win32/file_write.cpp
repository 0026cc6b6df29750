// FileReplace and appendToFile on Windows, through the wide (UTF-16) services. See
// platform/file_write.h.
#include "platform/file_write.h"

#include "platform/win32/internal.h"

namespace platform {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The system's message for an error code, as UTF-8, without its line ending.
std::string reason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 && text ? win32::narrow(std::wstring_view(text, length)) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

std::wstring fullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

// A link (a reparse point that is not a folder) is replaced by the final path of the file it leads
// to; anything else, and a link that leads nowhere, stays as it is.
std::wstring throughLinks(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return path;
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
    if (length >= final.size()) {
        final.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
    }
    CloseHandle(file);  // only asked for its name
    if (length == 0 || length >= final.size()) return path;
    final.resize(length);
    return final;
}

std::size_t nameStart(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? 0 : slash + 1;
}

bool writeAll(HANDLE file, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const std::size_t chunk = size - done > 0x10000000 ? 0x10000000 : size - done;
        DWORD written = 0;
        if (!WriteFile(file, data + done, static_cast<DWORD>(chunk), &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

std::uint64_t FileReplace::processId() { return GetCurrentProcessId(); }

std::uint64_t FileReplace::entropy() {
    // The system's random services live in libraries a plug-in may not import (advapi32, bcrypt),
    // and msvcrt's rand_s loads one of them, which a settings file saved at start-up must not do
    // under the loader lock. The performance counter's ticks, the tick count, the thread and where
    // the stack lies (placed at random by the system) are guessed by nobody in advance.
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    const auto here = reinterpret_cast<std::uintptr_t>(&ticks);
    return static_cast<std::uint64_t>(ticks.QuadPart) ^ (GetTickCount64() << 40) ^
           (static_cast<std::uint64_t>(GetCurrentThreadId()) << 20) ^ (static_cast<std::uint64_t>(here) << 3);
}

void FileReplace::open(NonFileTarget nonFile) {
    const std::wstring full = fullPath(win32::widen(target_));
    // A device's name (NUL, CON, COM1, a pipe) is made absolute in the device space: \\.\NUL.
    if (full.starts_with(L"\\\\.\\")) {
        target_ = win32::narrow(full);
        if (nonFile == NonFileTarget::Refuse) return fail(target_ + " is a device or a pipe, not a file");
        HANDLE device = CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (device == INVALID_HANDLE_VALUE)
            return fail("cannot open " + target_ + ": " + reason(GetLastError()));
        handle_ = reinterpret_cast<std::intptr_t>(device);
        return;
    }
    const std::wstring target = throughLinks(full);
    target_ = win32::narrow(target);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return fail("a folder is in the way");
    const std::size_t name = nameStart(target);
    const std::wstring prefix =
        target.substr(0, name) + win32::widen(temporaryPrefix(win32::narrow(target.substr(name))));
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::wstring temp =
            prefix + std::to_wstring(processId()) + L"." + std::to_wstring(nextNumber());
        // CREATE_NEW: never over a file or through a link already at the name. Shared for reading
        // (a recording kept open may be looked at) and for deletion, which the rename at the commit
        // needs when the file is kept open; never for another writer.
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            temp_ = win32::narrow(temp);
            return;
        }
        error = GetLastError();
    }
    fail("cannot create a file in " + win32::narrow(target.substr(0, name > 0 ? name - 1 : 0)) + ": " +
         reason(error));
}

bool FileReplace::send(const char* data, std::size_t size) {
    if (handle_ == -1) return false;
    if (writeAll(handleOf(handle_), data, size)) {
        written_ += size;
        return true;
    }
    fail(reason(GetLastError()));
    return false;
}

void FileReplace::finish(GrowingFile* keep) {
    HANDLE file = handleOf(handle_);
    if (!temp_.empty() && !FlushFileBuffers(file)) return fail(reason(GetLastError()));
    if (keep == nullptr || temp_.empty()) {
        handle_ = -1;
        if (!CloseHandle(file)) return fail(reason(GetLastError()));
    }
    if (temp_.empty()) return;  // written straight into a device: nothing to rename
    // Write-through: the call returns once the move is on the disk, which is what a sync of the
    // folder gives on POSIX.
    if (!MoveFileExW(win32::widen(temp_).c_str(), win32::widen(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(reason(GetLastError()));
    temp_.clear();
    if (keep != nullptr) handOver(*keep);
    const std::wstring target = win32::widen(target_);
    const std::size_t name = nameStart(target);
    removeStale(win32::narrow(target.substr(0, name)), win32::narrow(target.substr(name)), {});
}

void FileReplace::discard() {
    if (handle_ != -1) {
        CloseHandle(handleOf(handle_));  // the file is given up: its close changes nothing
        handle_ = -1;
    }
    if (!temp_.empty()) {
        DeleteFileW(win32::widen(temp_).c_str());  // nothing more can be done about a leftover
        temp_.clear();
    }
}

void FileReplace::removeStale(const std::string& folder, std::string_view name, std::string_view ending) {
    const std::wstring where = win32::widen(folder);
    const std::wstring pattern = where + (name.empty() ? L".*" : win32::widen(temporaryPrefix(name)) + L"*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::uint64_t writer = writerOfLeftover(win32::narrow(found.cFileName), name, ending);
        if (writer == 0 || writer == processId() || writer > 0xFFFFFFFF) continue;
        // A process that cannot be opened because its id is unknown is gone; one that can be opened
        // is gone once it has an exit code. Anything else may be alive, and keeps its file.
        bool gone = false;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(writer));
        if (process == nullptr) {
            gone = GetLastError() == ERROR_INVALID_PARAMETER;
        } else {
            DWORD code = 0;
            gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
            CloseHandle(process);
        }
        if (gone) DeleteFileW((where + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

bool GrowingFile::sendAndSync(std::string_view text) {
    return writeAll(handleOf(handle_), text.data(), text.size()) && FlushFileBuffers(handleOf(handle_));
}

bool GrowingFile::cutBack() {
    LARGE_INTEGER length{};
    length.QuadPart = static_cast<LONGLONG>(size_);
    return SetFilePointerEx(handleOf(handle_), length, nullptr, FILE_BEGIN) &&
           SetEndOfFile(handleOf(handle_));
}

std::string GrowingFile::lastReason() const { return reason(GetLastError()); }

void GrowingFile::close() {
    if (handle_ == -1) return;
    CloseHandle(handleOf(handle_));  // every addition is on the disk already: the close changes nothing
    handle_ = -1;
}

bool appendToFile(const std::string& path, std::string_view text) {
    HANDLE file =
        CreateFileW(win32::systemPath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // A device at the name ("NUL", a console) is refused before a byte is written.
    const bool written = GetFileType(file) == FILE_TYPE_DISK && writeAll(file, text.data(), text.size());
    return CloseHandle(file) != 0 && written;
}

}  // namespace platform
