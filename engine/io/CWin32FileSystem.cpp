/*
 * Gives the Windows desktop its folder defaults, existence test and display form of paths. The
 * user and common getters answer a folder set explicitly; otherwise they build publisher and title
 * levels under the system's application-data folders through applicationFolder.
 * createDesktopFileSystem hands out an instance.
 */
#include "engine/io/CWin32FileSystem.h"

#include "engine/core/CEngine.h"
#include "engine/core/CLog.h"
#include "engine/core/CString.h"
#include "engine/io/DesktopFileSystem.h"
#include "engine/io/FilePaths.h"
#include "engine/platform/PlatformWindowsInfo.h"

#include <filesystem>
#include <system_error>

bool CWin32FileSystem::exists(const CStringW& path, bool alsoArchives) const {
    // Archives are asked first only when requested. The disk check then also counts folders, and
    // its error code keeps failures from throwing.
    if (alsoArchives && CVirtualFileSystem::exists(path, true))
        return true;
    std::error_code error;
    return !path.empty() && std::filesystem::exists(toNativePath(path), error);
}

CStringW CWin32FileSystem::applicationFolder(const std::string& base, bool shared, const char* what) const {
    if (base.empty())
        return CStringW();
    CStringW publisher = CEngine::DefaultPublisherName;
    CStringW title = CEngine::DefaultTitleName;
    // Without a registered engine the default names stand.
    if (const CEngine* engine = findEngineInstance()) {
        publisher = engine->getSetting("PublisherName");
        title = engine->getSetting("TitleName");
    }
    // Without both levels the files would land straight in the shared data
    // folder, among every other program's.
    if (publisher.empty() || title.empty()) {
        CLog::instance()->log(CString("No ") + what + " folder: the publisher or title name is empty", CLog::Warning);
        return CStringW();
    }
    CStringW folder = fromNativePath(base);
    for (const CStringW* level : {&publisher, &title}) {
        folder += u'\\';
        folder += *level;
        // Creation failures are left to whoever writes there.
        std::error_code error;
        // create_directory is true only when it made the folder, so access is widened only on the
        // call that creates the title level, and an existing folder is left as it is.
        const bool made = std::filesystem::create_directory(toNativePath(folder), error);
        if (made && shared && level == &title)
            (void)platformGrantUsersFullAccess(toNativePath(folder));
    }
    return folder;
}

CStringW CWin32FileSystem::getUserFolder() {
    if (!storedUserFolder().empty())
        return storedUserFolder();
    return applicationFolder(platformApplicationDataFolder(false), false, "user");
}

CStringW CWin32FileSystem::getCommonFolder() {
    if (!storedCommonFolder().empty())
        return storedCommonFolder();
    return applicationFolder(platformApplicationDataFolder(true), true, "common");
}

CStringW CWin32FileSystem::displayPath(const CStringW& path) const {
    // Writes every "/" as "\" and strips trailing backslashes, both for the path and for the
    // folders it is compared with.
    const auto backslashed = [](CStringW text) {
        for (uint32_t i = 0; i < text.length(); ++i)
            if (text[i] == u'/')
                text[i] = u'\\';
        while (text.length() > 0 && text[text.length() - 1] == u'\\')
            text = text.subString(0, int(text.length() - 1));
        return text;
    };
    const CStringW shown = backslashed(path);
    for (const bool allUsers : {false, true}) {
        const CStringW folder = backslashed(fromNativePath(platformApplicationDataFolder(allUsers)));
        // Matches a whole leading folder. With folder "D:\Data", "D:/Data/Pub/" shows as
        // "%APPDATA%\Pub", while "D:\DataX\a" is left alone because the character after the prefix
        // is no backslash. The user folder is tried before the all-users one.
        if (folder.empty() || shown.length() <= folder.length() || shown[folder.length()] != u'\\' ||
            shown.subString(0, int(folder.length())) != folder)
            continue;
        return CStringW(allUsers ? u"%ProgramData%" : u"%APPDATA%") +
               shown.subString(int(folder.length()), int(shown.length() - folder.length()));
    }
    return shown;
}

CStringW CWin32FileSystem::getCacheFolder() {
    if (!storedCacheFolder().empty())
        return storedCacheFolder();
    std::error_code error;
    // Made relative to the current folder on each call, with errors ignored; the answer is the
    // relative name.
    std::filesystem::create_directory("cache", error);
    return CStringW(u"cache");
}

CVirtualFileSystem* createDesktopFileSystem() { return new CWin32FileSystem; }
