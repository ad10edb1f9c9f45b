/*
 * Loads a dictionary file and reports in the log how far it got. At most one warning is written:
 * for a missing file, for no entries, or for a file cut short, checked in that order.
 */
#include "game/app/GDictionaryFile.h"

#include "engine/content/CDictionary.h"
#include "engine/core/CLog.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"

bool loadDictionaryFile(CVirtualFileSystem& files, CDictionary& dictionary, const CStringW& path) {
    CLog& log = *CLog::instance();
    CRefHandle<CXmlStreamReader> reader(files.openXmlReader(path));
    if (!reader) {
        log.log(u"Dictionary missing, texts show their keys: " + path, CLog::Warning);
        return false;
    }
    CDictionary::LoadReport report;
    (void)dictionary.load(reader.get(), report);
    // A file that stopped early but gave entries still counts as loaded. Only zero entries makes
    // the result false.
    if (report.entries == 0)
        log.log(u"Dictionary empty or damaged, texts show their keys: " + path, CLog::Warning);
    else if (report.cutShort)
        log.log(u"Dictionary cut short, kept the texts read: " + path, CLog::Warning);
    return report.entries > 0;
}
