#include "engine/platform/PlatformWindowsInfo.h"
#include "engine/platform/win32/Win32Support.h"

#include <tlhelp32.h>

#include <algorithm>

namespace {

// NtQueryInformationThread's class for the address a thread started at.
constexpr ULONG kThreadStartAddress = 9;

std::vector<uint32_t> threadsOfProcess() {
    std::vector<uint32_t> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self)
            ids.push_back(uint32_t(entry.th32ThreadID));
    }
    CloseHandle(snapshot);
    return ids;
}

std::string moduleName(const void* address) {
    HMODULE module = nullptr;
    if (!address ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return std::string();
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring_view name(path, length);
    const size_t slash = name.find_last_of(L"\\/");
    return win32Narrow(slash == std::wstring_view::npos ? name : name.substr(slash + 1));
}

std::string describeThread(uint32_t id) {
    std::string line = "thread " + std::to_string(id);
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION | THREAD_QUERY_INFORMATION, FALSE, DWORD(id));
    if (!thread)
        return line;
    // Both are looked up where the system has them: the description came
    // with Windows 10, and the start address is the native layer's.
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    using QueryThread = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    HMODULE native = GetModuleHandleW(L"ntdll.dll");
    auto getDescription =
        kernel
            ? reinterpret_cast<GetDescription>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetThreadDescription")))
            : nullptr;
    auto queryThread =
        native
            ? reinterpret_cast<QueryThread>(reinterpret_cast<void*>(GetProcAddress(native, "NtQueryInformationThread")))
            : nullptr;
    PWSTR description = nullptr;
    if (getDescription && SUCCEEDED(getDescription(thread, &description)) && description) {
        if (description[0])
            line += " \"" + win32Narrow(description) + '"';
        LocalFree(description);
    }
    void* start = nullptr;
    if (queryThread && queryThread(thread, kThreadStartAddress, &start, sizeof start, nullptr) == 0) {
        const std::string module = moduleName(start);
        if (!module.empty())
            line += " started in " + module;
    }
    CloseHandle(thread);
    return line;
}

// Windows the system keeps for the process: the parent of the message-only
// windows (class "Message"; wine makes it in the process that first asks
// for one, and it stays) and the default IME window of a thread that has
// windows (class "IME", gone with the thread's last window).
bool isSystemWindow(HWND window) {
    wchar_t name[16] = {};
    if (GetClassNameW(window, name, 16) <= 0)
        return false;
    const std::wstring_view className(name);
    return className == L"Message" || className == L"IME";
}

BOOL CALLBACK collectWindow(HWND window, LPARAM parameter) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && !isSystemWindow(window))
        reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

} // namespace

std::vector<uint32_t> platformOtherThreads() { return threadsOfProcess(); }

std::vector<std::string> platformAwaitOtherThreads(const std::vector<uint32_t>& kept, uint32_t milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    std::vector<uint32_t> waiting;
    for (;;) {
        waiting.clear();
        for (uint32_t id : threadsOfProcess()) {
            if (std::find(kept.begin(), kept.end(), id) == kept.end())
                waiting.push_back(id);
        }
        const ULONGLONG now = GetTickCount64();
        if (waiting.empty() || now >= deadline)
            break;
        // Up to the most one wait takes; a thread that ends makes another
        // look, as an ending thread may have started one more.
        HANDLE handles[MAXIMUM_WAIT_OBJECTS];
        DWORD count = 0;
        for (uint32_t id : waiting) {
            if (count == MAXIMUM_WAIT_OBJECTS)
                break;
            if (HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, DWORD(id)))
                handles[count++] = thread;
        }
        if (count == 0) {
            // Gone between the snapshot and the opening: look again.
            Sleep(1);
            continue;
        }
        (void)WaitForMultipleObjects(count, handles, FALSE, DWORD(deadline - now));
        for (DWORD i = 0; i < count; ++i)
            CloseHandle(handles[i]);
    }
    std::vector<std::string> lines;
    for (uint32_t id : waiting)
        lines.push_back(describeThread(id));
    return lines;
}

std::vector<std::string> platformProcessWindows() {
    std::vector<HWND> windows;
    EnumWindows(&collectWindow, reinterpret_cast<LPARAM>(&windows));
    // Message-only windows are children of HWND_MESSAGE, which EnumWindows
    // leaves out.
    for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
         window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr))
        (void)collectWindow(window, reinterpret_cast<LPARAM>(&windows));
    std::vector<std::string> lines;
    for (HWND window : windows) {
        wchar_t name[256] = {};
        const int nameLength = GetClassNameW(window, name, 256);
        wchar_t title[256] = {};
        const int titleLength = GetWindowTextW(window, title, 256);
        std::string line =
            "window of class \"" + win32Narrow(std::wstring_view(name, size_t(std::max(nameLength, 0)))) + '"';
        if (titleLength > 0)
            line += " titled \"" + win32Narrow(std::wstring_view(title, size_t(titleLength))) + '"';
        if (IsWindowVisible(window))
            line += ", shown";
        lines.push_back(line);
    }
    return lines;
}
