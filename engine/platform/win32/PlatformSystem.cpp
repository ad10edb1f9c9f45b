/*
 * Reads the running Windows version and turns it into a readable name, and wraps the system calls
 * the engine needs: registry values, CPU speed, memory, the executable's path, file opening and
 * positioned reads, ending the process, sleeping, and the application-data folder with its
 * permissions. platformOsDescription calls platformWindowsVersion, which fills a
 * PlatformWindowsVersion from RtlGetVersion, or from GetVersionExW plus the ProductOptions
 * registry text when that call is missing or fails. platformDescribeWindowsVersion then joins the
 * system name, an edition and the service-pack and build text. The registry readers also serve the
 * CPU speed lookup.
 */
#include "engine/platform/PlatformSystem.h"

#include "engine/platform/PlatformWindowsInfo.h"
#include "engine/platform/win32/Win32Support.h"

#include <aclapi.h>
#include <mmsystem.h>
#include <shlobj.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Compares bytes through toupper on unsigned char, so bytes above 127 never reach toupper as
// negative values. The strings match only when both end at the same index: "winnt" matches
// "WINNT", but "WINNTX" does not, because the loop stops at i = 5 while a.size() is 6.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && !b[i];
}

// Each name ends in a space so that edition and build text can follow it. Any version pair not
// listed gives an empty string, for example NT 5.2 or a 9x minor version other than 0, 10 or 90.
const char* systemName(const PlatformWindowsVersion& v) {
    const bool workstation = v.productType == PlatformWindowsVersion::ProductType::Workstation;
    switch (v.platform) {
    case PlatformWindowsVersion::Platform::Win32s:
        return "Microsoft Win32s ";
    case PlatformWindowsVersion::Platform::Windows9x:
        if (v.major == 4 && v.minor == 0)
            return "Microsoft Windows 95 ";
        if (v.major == 4 && v.minor == 10)
            return "Microsoft Windows 98 ";
        if (v.major == 4 && v.minor == 90)
            return "Microsoft Windows Me ";
        return "";
    // NT leaves the switch and is named by the major and minor checks below.
    case PlatformWindowsVersion::Platform::NT:
        break;
    }
    if (v.major <= 4)
        return "Microsoft Windows NT ";
    if (v.major == 5 && v.minor == 0)
        return "Microsoft Windows 2000 ";
    if (v.major == 5 && v.minor == 1)
        return "Microsoft Windows XP ";
    if (v.major == 6 && v.minor == 0)
        return workstation ? "Microsoft Windows Vista " : "Microsoft Windows Server 2008 ";
    if (v.major == 6 && v.minor == 1)
        return workstation ? "Microsoft Windows 7 " : "Microsoft Windows Server 2008 R2 ";
    // Later systems get their names too, rather than a bare edition.
    if (v.major == 6 && v.minor == 2)
        return workstation ? "Microsoft Windows 8 " : "Microsoft Windows Server 2012 ";
    if (v.major == 6 && v.minor == 3)
        return workstation ? "Microsoft Windows 8.1 " : "Microsoft Windows Server 2012 R2 ";
    if (v.major == 10 && v.minor == 0) {
        if (!workstation)
            return "Microsoft Windows Server ";
        // Windows 10 and 11 both report 10.0, so only the build number tells them apart.
        return v.build >= 22000 ? "Microsoft Windows 11 " : "Microsoft Windows 10 ";
    }
    return "";
}

// Maps the number GetProductInfo reported to an edition, with several numbers sharing one edition.
// Any number not listed, 0 included, gives an empty string, which leaves the system name alone.
const char* productEdition(uint32_t product) {
    switch (product) {
    case 1:
    case 28:
    case 71:
        return "Ultimate Edition ";
    case 2:
    case 5:
    case 67:
        return "Home Basic Edition ";
    case 3:
    case 26:
    case 68:
        return "Home Premium Edition ";
    case 4:
    case 27:
    case 70:
        return "Enterprise Edition ";
    case 6:
    case 16:
        return "Business Edition ";
    case 11:
    case 47:
    case 66:
        return "Starter Edition ";
    case 48:
    case 49:
    case 69:
        return "Professional Edition ";
    default:
        return "";
    }
}

// Every root other than LocalMachine maps to the current user's hive.
HKEY rootKey(PlatformRegistryRoot root) {
    return root == PlatformRegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

} // namespace

// A 9x system's extra mark is the character at index 1 of the service-pack text, read only when
// that text has at least two characters. For example, 4.0 with servicePack " C" gives "Microsoft
// Windows 95 OSR2 " before the build text.
std::string platformDescribeWindowsVersion(const PlatformWindowsVersion& v) {
    std::string text = systemName(v);
    if (v.platform == PlatformWindowsVersion::Platform::Windows9x) {
        const char mark = v.servicePack.size() > 1 ? v.servicePack[1] : '\0';
        if (v.major == 4 && v.minor == 0 && (mark == 'C' || mark == 'B'))
            text += "OSR2 ";
        if (v.major == 4 && v.minor == 10 && mark == 'A')
            text += "SE ";
        return text;
    }
    if (v.platform != PlatformWindowsVersion::Platform::NT)
        return text;

    // Extended data came from RtlGetVersion. Major 6 takes its edition from productInfo, while
    // other majors choose by product type and suite flags. A domain controller gets no edition.
    // Without extended data, the ProductType text read from the registry picks the edition.
    if (v.extended) {
        if (v.major == 6) {
            text += productEdition(v.productInfo);
        } else if (v.productType == PlatformWindowsVersion::ProductType::Workstation) {
            text += (v.suiteMask & VER_SUITE_PERSONAL) ? "Personal " : "Professional ";
        } else if (v.productType == PlatformWindowsVersion::ProductType::Server) {
            if (v.suiteMask & VER_SUITE_DATACENTER)
                text += "DataCenter Server ";
            else if (v.suiteMask & VER_SUITE_ENTERPRISE)
                text += "Advanced Server ";
            else
                text += "Server ";
        }
    } else if (equalsIgnoringCase(v.registryProductType, "WINNT")) {
        text += "Professional ";
    } else if (equalsIgnoringCase(v.registryProductType, "LANMANNT")) {
        text += "Server ";
    } else if (equalsIgnoringCase(v.registryProductType, "SERVERNT")) {
        text += "Advanced Server ";
    }

    // From NT 5 on, only the low 16 bits of the build are shown, so 65537 shows as 1. snprintf
    // cuts the text at 191 characters rather than overrunning build.
    char build[192];
    if (v.major > 4)
        std::snprintf(build, sizeof build, "%s (Build %lu)", v.servicePack.c_str(),
                      static_cast<unsigned long>(v.build & 0xFFFF));
    else
        std::snprintf(build, sizeof build, "version %lu.%lu %s (Build %lu)", static_cast<unsigned long>(v.major),
                      static_cast<unsigned long>(v.minor), v.servicePack.c_str(), static_cast<unsigned long>(v.build));
    return text + build;
}

// RtlGetVersion is looked up by name and returns 0 on success. The fallback gives GetVersionExW
// the size of the smaller OSVERSIONINFOW, so the extended fields stay zero and extended stays
// false.
bool platformWindowsVersion(PlatformWindowsVersion* version) {
    if (!version)
        return false;
    // GetVersionEx answers what the manifest claims; the kernel's own call
    // answers the truth.
    using GetVersionCall = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    bool extended = false;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        auto getVersion =
            reinterpret_cast<GetVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        extended = getVersion && getVersion(&info) == 0;
    }
    if (!extended) {
        // Cleared again, since a failed RtlGetVersion may have written part of info.
        info = OSVERSIONINFOEXW{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
            return false;
    }
    *version = PlatformWindowsVersion{};
    // Any platform id other than Win32s and 9x is taken as NT.
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        version->platform = PlatformWindowsVersion::Platform::Win32s;
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        version->platform = PlatformWindowsVersion::Platform::Windows9x;
        break;
    default:
        version->platform = PlatformWindowsVersion::Platform::NT;
        break;
    }
    version->major = info.dwMajorVersion;
    version->minor = info.dwMinorVersion;
    version->build = info.dwBuildNumber;
    version->servicePack = win32Narrow(info.szCSDVersion);
    version->extended = extended;
    // When the ProductType registry read fails, registryProductType stays empty, so no edition is
    // added later.
    if (extended) {
        version->productType =
            info.wProductType == VER_NT_WORKSTATION         ? PlatformWindowsVersion::ProductType::Workstation
            : info.wProductType == VER_NT_DOMAIN_CONTROLLER ? PlatformWindowsVersion::ProductType::DomainController
                                                            : PlatformWindowsVersion::ProductType::Server;
        version->suiteMask = info.wSuiteMask;
        DWORD product = 0;
        // GetProductInfo is asked only from major 6 on. If it is skipped or fails, productInfo
        // keeps its zero default.
        if (info.dwMajorVersion >= 6 && GetProductInfo(info.dwMajorVersion, info.dwMinorVersion, 0, 0, &product))
            version->productInfo = product;
    } else {
        (void)platformRegistryText(PlatformRegistryRoot::LocalMachine,
                                   "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType",
                                   &version->registryProductType);
    }
    return true;
}

// Returns an empty string when the version cannot be read.
std::string platformOsDescription() {
    PlatformWindowsVersion version;
    return platformWindowsVersion(&version) ? platformDescribeWindowsVersion(version) : std::string();
}

// RRF_RT_REG_DWORD makes a value of any other type fail. number may be null, which just tests that
// the value exists.
bool platformRegistryNumber(PlatformRegistryRoot root, const std::string& key, const std::string& value,
                            uint32_t* number) {
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegGetValueW(rootKey(root), win32Widen(key).c_str(), win32Widen(value).c_str(), RRF_RT_REG_DWORD, nullptr,
                     &data, &size) != ERROR_SUCCESS)
        return false;
    if (number)
        *number = data;
    return true;
}

// Reads in two calls. The first gets the size in bytes and refuses anything over 1 MiB. The buffer
// holds one wide character more than that size, so 12 bytes give 7 characters. The second call
// fails if the value grew in between. The resize cuts at the first NUL, dropping the terminator
// RegGetValueW writes.
bool platformRegistryText(PlatformRegistryRoot root, const std::string& key, const std::string& value,
                          std::string* text) {
    const std::wstring wideKey = win32Widen(key);
    const std::wstring wideValue = win32Widen(value);
    DWORD size = 0;
    if (RegGetValueW(rootKey(root), wideKey.c_str(), wideValue.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size > 1024 * 1024)
        return false;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    size = DWORD(data.size() * sizeof(wchar_t));
    if (RegGetValueW(rootKey(root), wideKey.c_str(), wideValue.c_str(), RRF_RT_REG_SZ, nullptr, data.data(), &size) !=
        ERROR_SUCCESS)
        return false;
    data.resize(wcsnlen(data.c_str(), data.size()));
    if (text)
        *text = win32Narrow(data);
    return true;
}

// Only the first processor's key is read.
bool platformCpuMhz(uint32_t* mhz) {
    uint32_t value = 0;
    if (!platformRegistryNumber(PlatformRegistryRoot::LocalMachine,
                                "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz", &value))
        return false;
    if (mhz)
        *mhz = value;
    return true;
}

// Byte counts shift right by 10 to give KiB, so 8589934592 bytes give 8388608.
bool platformMemoryStatus(uint64_t* totalKb, uint64_t* availableKb) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return false;
    if (totalKb)
        *totalKb = status.ullTotalPhys >> 10;
    if (availableKb)
        *availableKb = status.ullAvailPhys >> 10;
    return true;
}

// GetModuleFileNameW returns the full buffer size when the path was cut. The buffer then doubles:
// 260, 520 and so on up to 33280, and a path still cut at that size gives an empty string.
std::string platformExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return std::string();
        if (length < path.size()) {
            path.resize(length);
            return win32Narrow(path);
        }
        if (path.size() >= 32768)
            return std::string();
        path.resize(path.size() * 2);
    }
}

// A null mode is passed to _wfopen as an empty string.
std::FILE* platformOpenFile(const std::string& path, const char* mode) {
    return _wfopen(win32Widen(path).c_str(), win32Widen(mode ? mode : "").c_str());
}

std::FILE* platformOpenRegularFile(const std::string& path, std::string* error) {
    // A folder does not open as a stream here; a device name ("CON", "NUL")
    // or a pipe does, and is no file.
    std::FILE* stream = _wfopen(win32Widen(path).c_str(), L"rb");
    if (!stream) {
        if (error)
            *error = std::strerror(errno);
        return nullptr;
    }
    // Each check sets a reason, and the stream is closed whenever one is set. error is written
    // only on failure.
    struct _stat64 info {};
    const char* refused = nullptr;
    if (_fstat64(_fileno(stream), &info) != 0)
        refused = std::strerror(errno);
    else if ((info.st_mode & _S_IFMT) == _S_IFDIR)
        refused = "a folder is in its place";
    else if ((info.st_mode & _S_IFMT) == _S_IFIFO)
        refused = "a FIFO is in its place";
    else if ((info.st_mode & _S_IFMT) == _S_IFCHR)
        refused = "a device is in its place";
    else if ((info.st_mode & _S_IFMT) != _S_IFREG)
        refused = "something that is no file is in its place";
    if (!refused)
        return stream;
    if (error)
        *error = refused;
    std::fclose(stream);
    return nullptr;
}

// offset counts from the start of the stream. Returns 0 for a null stream or buffer, a negative
// offset or a failed seek. Otherwise it returns what fread got, which can be less than count at
// the end of the file.
std::size_t platformReadFileAt(std::FILE* stream, int64_t offset, void* buffer, std::size_t count) {
    if (!stream || offset < 0 || !buffer || _fseeki64(stream, offset, SEEK_SET) != 0)
        return 0;
    return std::fread(buffer, 1, count, stream);
}

[[noreturn]] void platformEndProcessNow(int status) {
    // TerminateProcess on the process itself ends it without unloading its
    // DLLs. Under wine the process then leaves at once, where ExitProcess
    // would first run the exit handlers of the system libraries underneath
    // (the GL driver's, the X client's), and wine ends a process that is
    // still in those some tenths of a second after it told it to end, with
    // SIGKILL: its parent on the host would see it killed.
    TerminateProcess(GetCurrentProcess(), UINT(status));
    // Keeps the [[noreturn]] promise if TerminateProcess returns before the process is gone.
    for (;;)
        Sleep(INFINITE);
}

void platformSleepMilliseconds(uint32_t milliseconds) {
    // The system timer ticks every 15.6 ms unless a program asks for finer
    // ticks; a short wait (the main loop's, a frame's) asks for them while
    // it sleeps.
    const bool fine = milliseconds > 0 && milliseconds < 100 && timeBeginPeriod(1) == TIMERR_NOERROR;
    Sleep(milliseconds);
    if (fine)
        timeEndPeriod(1);
}

std::string platformApplicationDataFolder(bool allUsers) {
    wchar_t path[MAX_PATH] = {};
    // Made when missing (a new profile, or one set elsewhere): a folder
    // that does not exist is answered as a failure.
    const int which = (allUsers ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA) | CSIDL_FLAG_CREATE;
    if (FAILED(SHGetFolderPathW(nullptr, which, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::string();
    std::string folder = win32Narrow(path);
    // Trailing separators are trimmed, but only while the text is longer than 3 characters, so a
    // drive root such as "C:\" keeps its slash.
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

// The new entry is merged into the folder's existing access list rather than replacing it. oldList
// points into descriptor and is freed with it. Returns true only when the new list was written.
bool platformGrantUsersFullAccess(const std::string& folder) {
    const std::wstring path = win32Widen(folder);
    PACL oldList = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldList,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // The well-known group by its id, whatever the system's language.
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    bool done = false;
    if (AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                                 &users)) {
        EXPLICIT_ACCESSW access{};
        access.grfAccessPermissions = GENERIC_ALL;
        access.grfAccessMode = GRANT_ACCESS;
        // Files and subfolders made later inherit the grant.
        access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
        access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
        // With TRUSTEE_IS_SID, ptstrName carries the SID pointer cast to a string type.
        access.Trustee.ptstrName = static_cast<LPWSTR>(users);
        PACL newList = nullptr;
        if (SetEntriesInAclW(1, &access, oldList, &newList) == ERROR_SUCCESS) {
            done = SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, newList, nullptr) == ERROR_SUCCESS;
            LocalFree(newList);
        }
        FreeSid(users);
    }
    LocalFree(descriptor);
    return done;
}
