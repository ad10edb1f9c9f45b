#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Windows-only services beside PlatformSystem.h, in plain types: the
// version description's rules, the registry, the application-data folders,
// and what the process holds as it ends.

// What the system reports about its version.
struct PlatformWindowsVersion {
    enum class Platform : uint8_t { Win32s, Windows9x, NT };
    enum class ProductType : uint8_t { Workstation, DomainController, Server };
    Platform platform = Platform::NT;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    std::string servicePack; // "Service Pack 1", or empty
    // From the extended version record; without it, `registryProductType`
    // ("WINNT", "LANMANNT", "SERVERNT") names the edition.
    bool extended = true;
    ProductType productType = ProductType::Workstation;
    uint16_t suiteMask = 0;
    uint32_t productInfo = 0; // GetProductInfo's product type (Windows Vista and later)
    std::string registryProductType;
};

// "Microsoft Windows 7 Home Premium Edition Service Pack 1 (Build 7601)" and
// the like.
[[nodiscard]] std::string platformDescribeWindowsVersion(const PlatformWindowsVersion& version);

// The running system's version; false when it cannot be queried.
[[nodiscard]] bool platformWindowsVersion(PlatformWindowsVersion* version);

enum class PlatformRegistryRoot : uint8_t { LocalMachine, CurrentUser };
// A 32-bit value or a text value under `key` (a path with '\'); false when the
// key or value is missing or of another type.
[[nodiscard]] bool platformRegistryNumber(PlatformRegistryRoot root, const std::string& key, const std::string& value,
                                          uint32_t* number);
[[nodiscard]] bool platformRegistryText(PlatformRegistryRoot root, const std::string& key, const std::string& value,
                                        std::string* text);

// The per-user (roaming) or all-users application-data folder, UTF-8,
// without a trailing separator; empty when the system does not know it.
[[nodiscard]] std::string platformApplicationDataFolder(bool allUsers);

// Gives the local "Users" group full access to `folder`, inherited by what
// is made inside it, keeping the access already granted. False when the
// access list cannot be changed.
[[nodiscard]] bool platformGrantUsersFullAccess(const std::string& folder);

// The ids of the process's threads other than the calling one.
[[nodiscard]] std::vector<uint32_t> platformOtherThreads();

// Waits up to `milliseconds` for every thread of the process that is neither
// the calling one nor in `kept` to end: a thread a system library started
// for what the program made (a Direct3D device's) may still be ending after
// the program released it. Answers a line for each such thread still there
// then: its id, its description when it has one, and the module its start
// lies in ("thread 1044 \"wined3d_cs\" started in wined3d.dll").
[[nodiscard]] std::vector<std::string> platformAwaitOtherThreads(const std::vector<uint32_t>& kept,
                                                                 uint32_t milliseconds);

// A line for each window the process has, top-level or message-only, shown
// or not: its class and its title ("window of class \"BrindlemoorHiddenGL\"").
[[nodiscard]] std::vector<std::string> platformProcessWindows();
