// See tests/startup/process.h: Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/paths.h"
#include "startup/process.h"

namespace startup_test {

const bool kThreadNotifications = true;
const bool kNoticeOnStandardError = false;

namespace {
DWORD WINAPI doNothing(LPVOID) { return 0; }
}  // namespace

void startAndEndThread() {
    HANDLE thread = CreateThread(nullptr, 0, doNothing, nullptr, 0, nullptr);
    if (thread == nullptr) return;  // the test then sees no re-read and says so
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

std::string longPathForm(const std::string& path) { return "\\\\?\\" + path; }

void setFolderWritable(const std::string& folder, bool writable) {
    // The read-only attribute of a folder does not stop files being made in it on Windows; the
    // tests find out by trying and skip where it does not hold.
    const std::wstring path = platform::filePath(folder).native();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(path.c_str(), writable ? (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
                                              : (attributes | FILE_ATTRIBUTE_READONLY));
}

// --- Notices: the plug-ins' message boxes, taken in place of the system's -------------------------
//
// A plug-in calls MessageBoxW of the system's user32.dll, which this process has loaded too: while
// a capture lives, the first bytes of that function are a jump to recordNotice, which takes the
// text and returns as if OK had been pressed. The bytes are put back when the capture ends.

namespace {

std::vector<std::string> captured;

int WINAPI recordNotice(HWND, LPCWSTR text, LPCWSTR, UINT) {
    if (text != nullptr) captured.push_back(platform::utf8Path(std::filesystem::path(text)));
    return IDOK;
}

// mov rax, target; jmp rax (64-bit) or mov eax, target; jmp eax (32-bit): the registers that hold a
// result, which no caller expects to survive the call.
constexpr std::size_t kJumpSize = sizeof(void*) + (sizeof(void*) == 8 ? 4 : 3);

struct Patch {
    unsigned char* function = nullptr;
    unsigned char saved[kJumpSize];
};
Patch patch;

void overwrite(unsigned char* code, const unsigned char* bytes) {
    DWORD previous = 0;
    if (!VirtualProtect(code, kJumpSize, PAGE_EXECUTE_READWRITE, &previous)) return;
    std::memcpy(code, bytes, kJumpSize);
    VirtualProtect(code, kJumpSize, previous, &previous);
    FlushInstructionCache(GetCurrentProcess(), code, kJumpSize);
}

}  // namespace

NoticeCapture::NoticeCapture() {
    captured.clear();
    const FARPROC system = GetProcAddress(GetModuleHandleW(L"user32.dll"), "MessageBoxW");
    if (system == nullptr) return;  // nothing is taken, and the test sees no notice
    std::memcpy(&patch.function, &system, sizeof system);
    std::memcpy(patch.saved, patch.function, kJumpSize);
    int(WINAPI * target)(HWND, LPCWSTR, LPCWSTR, UINT) = recordNotice;
    unsigned char jump[kJumpSize];
    std::size_t at = 0;
    if (sizeof(void*) == 8) jump[at++] = 0x48;  // REX.W
    jump[at++] = 0xB8;
    std::memcpy(jump + at, &target, sizeof target);
    at += sizeof target;
    jump[at++] = 0xFF;
    jump[at] = 0xE0;
    overwrite(patch.function, jump);
}

NoticeCapture::~NoticeCapture() {
    if (patch.function != nullptr) overwrite(patch.function, patch.saved);
    patch.function = nullptr;
}

std::vector<std::string> NoticeCapture::take() {
    std::vector<std::string> notices;
    notices.swap(captured);
    return notices;
}

}  // namespace startup_test
