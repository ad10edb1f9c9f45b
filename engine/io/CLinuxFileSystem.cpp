/*
 * Implements a Linux desktop file system. Each folder lookup resolves to a base folder followed by
 * publisher and title levels, which are created on every call unless a folder was stored
 * explicitly. The publisher and title come from the registered engine's settings first, then from
 * setApplicationNames, then from the engine defaults. exists also counts folders because it asks
 * std::filesystem directly, and displayPath shortens paths under $HOME to ~.
 * createDesktopFileSystem hands out this class as the platform's file system.
 */
#include "engine/io/CLinuxFileSystem.h"

#include "engine/core/CEngine.h"
#include "engine/core/CLog.h"
#include "engine/core/CString.h"
#include "engine/io/DesktopFileSystem.h"
#include "engine/io/FilePaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// $variable when it holds an absolute path, else $HOME / fallback; empty when
// neither is known.
CStringW xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // Only an absolute value is accepted, as the XDG rules require; a relative or empty variable
    // falls back to $HOME.
    if (value && value[0] == '/')
        return fromNativePath(value);
    const char* home = std::getenv("HOME");
    // With no usable $HOME either, the empty result makes applicationFolder return empty too.
    if (!home || !home[0])
        return CStringW();
    return fromNativePath(std::string(home) + "/" + fallback);
}

} // namespace

bool CLinuxFileSystem::exists(const CStringW& path, bool alsoArchives) const {
    // Archives are searched through the base class first; the disk check below then also accepts
    // folders, which the base class's open test rejects.
    if (alsoArchives && CVirtualFileSystem::exists(path, true))
        return true;
    std::error_code error;
    // An empty path is refused before the filesystem call, and any error from that call counts as
    // missing.
    return !path.empty() && std::filesystem::exists(toNativePath(path), error);
}

void CLinuxFileSystem::setApplicationNames(const CStringW& publisher, const CStringW& title) {
    m_publisher = publisher;
    m_title = title;
}

CStringW CLinuxFileSystem::applicationFolder(const CStringW& base, const char* what) const {
    if (base.empty())
        return CStringW();
    CStringW publisher;
    CStringW title;
    // A registered engine wins even over names given to setApplicationNames, so those names only
    // matter while no engine exists.
    if (const CEngine* engine = findEngineInstance()) {
        publisher = engine->getSetting("PublisherName");
        title = engine->getSetting("TitleName");
    } else if (!m_publisher.empty() || !m_title.empty()) {
        publisher = m_publisher;
        title = m_title;
    } else {
        publisher = CEngine::DefaultPublisherName;
        title = CEngine::DefaultTitleName;
    }
    // Without both levels the files would land straight in the shared data
    // folder, among every other program's.
    if (publisher.empty() || title.empty()) {
        CLog::instance()->log(CString("No ") + what + " folder: the publisher or title name is empty", CLog::Warning);
        return CStringW();
    }
    CStringW folder = base;
    for (const CStringW* level : {&publisher, &title}) {
        folder += u'/';
        folder += *level;
        // Creation failures are left to whoever writes there.
        std::error_code error;
        // Example: base ~/.local/share with publisher P and title T creates ~/.local/share/P on
        // the first pass, then ~/.local/share/P/T on the second.
        std::filesystem::create_directories(toNativePath(folder), error);
    }
    return folder;
}

CStringW CLinuxFileSystem::getUserFolder() {
    if (!storedUserFolder().empty())
        return storedUserFolder();
    return applicationFolder(xdgFolder("XDG_DATA_HOME", ".local/share"), "user");
}

CStringW CLinuxFileSystem::getCommonFolder() {
    if (!storedCommonFolder().empty())
        return storedCommonFolder();
    return applicationFolder(m_commonRoot.empty() ? xdgFolder("XDG_CONFIG_HOME", ".config") : m_commonRoot, "common");
}

CStringW CLinuxFileSystem::getCacheFolder() {
    if (!storedCacheFolder().empty())
        return storedCacheFolder();
    std::error_code error;
    // The folder is relative to the current working directory, so the cache follows wherever the
    // process was started.
    std::filesystem::create_directory("cache", error);
    return CStringW(u"cache");
}

CStringW CLinuxFileSystem::displayPath(const CStringW& path) const {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return path;
    CStringW folder = fromNativePath(home);
    // Trailing slashes are trimmed but a lone / is kept; for example, $HOME of /home/u/ becomes
    // /home/u.
    while (folder.length() > 1 && folder[folder.length() - 1] == u'/')
        folder = folder.subString(0, int(folder.length() - 1));
    // A bare / home, or a path not strictly inside it, comes back unchanged: /home/u/x becomes
    // ~/x, while /home/ux and /home/u itself stay as they are.
    if (folder.length() <= 1 || path.length() <= folder.length() || path.subString(0, int(folder.length())) != folder ||
        path[folder.length()] != u'/')
        return path;
    return CStringW(u"~") + path.subString(int(folder.length()), int(path.length() - folder.length()));
}

CVirtualFileSystem* createDesktopFileSystem() { return new CLinuxFileSystem; }
