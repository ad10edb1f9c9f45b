#include "engine/content/CProfileManager.h"

#include "engine/content/CProfileParameters.h"
#include "engine/content/Crc32.h"
#include "engine/content/ProfileRecovery.h"
#include "engine/content/ProfileSets.h"
#include "engine/content/ProfileStoredForm.h"
#include "engine/core/CLog.h"
#include "engine/io/ArchiveSupport.h"
#include "engine/io/CDiskReadFile.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/FilePaths.h"
#include "engine/io/IReadableFile.h"
#include "engine/io/IWritableFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kBlockSize = 4096;
// Names tried for a damaged file's copy ("profile.dat.damaged", then with 1,
// 2 ... after it) before the search gives up.
constexpr int32_t kCopyNames = 1000;

// True when `bytes` hold `text` as 8-bit text or as UTF-16 in either order.
bool holdsText(const std::vector<uint8_t>& bytes, std::string_view text) {
    if (std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end())
        return true;
    for (const bool little : {true, false}) {
        std::vector<uint8_t> wide;
        for (char c : text) {
            wide.push_back(little ? uint8_t(c) : 0);
            wide.push_back(little ? 0 : uint8_t(c));
        }
        if (std::search(bytes.begin(), bytes.end(), wide.begin(), wide.end()) != bytes.end())
            return true;
    }
    return false;
}

// True when `bytes` read as XML hold a "Profiles" element. A file that holds
// no such name is not read as XML to see (a damaged one may be as large as a
// read takes).
bool hasProfilesRoot(const std::vector<uint8_t>& bytes) {
    if (!holdsText(bytes, "Profiles"))
        return false;
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(bytes.data(), bytes.size()));
    while (reader->readNext())
        if (reader->nodeType() == CXmlStreamReader::Element && reader->nodeName() == u"Profiles")
            return true;
    return false;
}

// Reads `file` whole; false when it is larger than `limit` or reads short.
bool readWhole(IReadableFile* file, int32_t limit, std::vector<uint8_t>& out) {
    const int32_t size = file->size();
    if (size < 0 || size > limit)
        return false;
    out.resize(std::size_t(size));
    int32_t done = 0;
    while (done < size) {
        const int32_t got = file->read(out.data() + done, std::min(kBlockSize, size - done));
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Why `file` did not read whole (readWhole), as the player is told.
CStringW readFailure(const IReadableFile* file) {
    return CStringW(file->size() > CProfileManager::kMaxFileSize ? u"it is too large" : u"reading failed");
}

// True when `file`, read from where it stands, holds exactly `bytes`;
// compared a block at a time, so that a large file is not held twice.
bool holdsBytes(IReadableFile* file, const std::vector<uint8_t>& bytes) {
    if (!file || file->size() < 0 || std::size_t(file->size()) != bytes.size())
        return false;
    uint8_t block[kBlockSize];
    for (std::size_t done = 0; done < bytes.size();) {
        const int32_t got = file->read(block, int32_t(std::min<std::size_t>(kBlockSize, bytes.size() - done)));
        if (got <= 0 || std::memcmp(block, bytes.data() + done, std::size_t(got)) != 0)
            return false;
        done += std::size_t(got);
    }
    return true;
}

// True when the file at `path` holds exactly `bytes`.
bool holdsBytes(CVirtualFileSystem& files, const CStringW& path, const std::vector<uint8_t>& bytes) {
    CRefHandle<IReadableFile> file(files.openForRead(path));
    return holdsBytes(file.get(), bytes);
}

// The log line of what the damaged file at `path` was read as.
void logRecovery(const CStringW& path, const ProfileRecovery& recovery, bool withBefore) {
    using Outcome = ProfileReadReport::Outcome;
    using Mend = ProfileReadReport::Mend;
    const ProfileReadReport& report = recovery.report;
    if (report.outcome == Outcome::Mended || report.outcome == Outcome::MendedUnsure) {
        const char16_t* what = u"its damage";
        switch (report.mend) {
        case Mend::CheckValue:
        case Mend::OneByte:
            what = recovery.oneBit ? u"its one damaged bit" : u"its one damaged byte";
            break;
        case Mend::LineEnds:
            what = u"its line ends rewritten as text";
            break;
        case Mend::LineEndChoices:
            what = u"its line ends rewritten by a copy made as text";
            break;
        case Mend::LineEndsAndByte:
            what = u"its line ends rewritten as text and one damaged byte";
            break;
        case Mend::SaveBefore:
            what = u"what the damage touched, from its save before,";
            break;
        case Mend::ReadPastDamage:
            what = u"what it holds read past the damage,";
            break;
        case Mend::None:
            break;
        }
        CLog::instance()->log(
            CStringW(u"Profile file is damaged, ") + what + u" mended: " + path +
                (report.outcome == Outcome::Mended ? u"" : u" (where its check value alone places the damage)"),
            CLog::Warning);
        return;
    }
    CStringW line = CStringW(u"Profile file is damaged, reading what is left: ") + path;
    if (recovery.realigned)
        line += u" (bytes a tool or the damage moved set back in place)";
    if (recovery.damagedLines > 0)
        line += CStringW(u" (") + int(recovery.damagedLines) +
                (recovery.damagedLines == 1 ? u" damaged line" : u" damaged lines") + u" passed over)";
    else if (report.unlocated)
        line += u" (the damage could not be located)";
    if (report.cutShort)
        line += report.textCopyCut ? u" (it is a copy made as text, cut short at a byte 0x1A)" : u" (it is cut short)";
    if (report.savedBeforePlayers.size() > 0 || report.sharedSavedBefore) {
        line += u" (read as saved before: ";
        bool first = true;
        if (report.sharedSavedBefore) {
            line += u"the shared settings";
            first = false;
        }
        for (const CStringW& name : report.savedBeforePlayers) {
            line += CStringW(first ? u"" : u", ") + name;
            first = false;
        }
        line += u")";
    } else if (!withBefore) {
        line += u" (no save before to take the rest from)";
    }
    CLog::instance()->log(line, CLog::Warning);
}

} // namespace

CProfileManager::CProfileManager(CVirtualFileSystem* fileSystem)
    : m_fileSystem(CRefHandle<CVirtualFileSystem>::share(fileSystem)),
      m_commonDefaults(new CProfileParameters(this, CStringW())),
      m_newProfileDefaults(new CProfileParameters(this, CStringW())),
      m_globalProfile(new CProfileParameters(this, CStringW())),
      m_commonProfile(new CProfileParameters(this, CStringW())) {}

CProfileManager::~CProfileManager() {
    m_activeProfile = nullptr;
    for (CProfileParameters* profile : m_profiles) {
        profile->setOwner(nullptr);
        profile->release();
    }
    m_profiles.clear();
    for (CProfileParameters* set :
         {m_commonDefaults.get(), m_newProfileDefaults.get(), m_globalProfile.get(), m_commonProfile.get()})
        set->setOwner(nullptr);
}

bool CProfileManager::loadProfiles() {
    // Either file failing its check counts: a sound common file does not
    // hide a damaged user file.
    m_checkValue = true;
    m_damagedCopies.clear();
    static_cast<void>(loadUserFile());
    static_cast<void>(loadCommonFile());
    m_commonProfile->applyDefaults(*m_commonDefaults);
    return true;
}

bool CProfileManager::loadUserFile() {
    std::optional<ProfileSets> sets = readFile(getUserFilePath(), true, m_userReport);
    if (!sets)
        return false;
    takeSets(*sets, true);
    return true;
}

bool CProfileManager::loadCommonFile() {
    std::optional<ProfileSets> sets = readFile(getCommonFilePath(), false, m_commonReport);
    if (!sets)
        return false;
    takeSets(*sets, false);
    return true;
}

void CProfileManager::takeSets(ProfileSets& sets, bool userFile) {
    // The names taken, looked up at once: a file of many players is taken
    // in one pass, not a search of those before for each.
    std::unordered_set<std::u16string> taken;
    if (userFile)
        for (const CProfileParameters* profile : m_profiles)
            taken.insert(std::u16string(profile->getName().view()));
    for (ProfileSet& set : sets) {
        if (set.shared) {
            (userFile ? m_commonProfile : m_globalProfile)->takeValuesFrom(*set.values);
            continue;
        }
        if (!userFile || set.name.empty() || !taken.insert(std::u16string(set.name.view())).second)
            continue;
        CProfileParameters* profile = appendProfile(set.name);
        profile->takeValuesFrom(*set.values);
        profile->applyDefaults(*m_newProfileDefaults);
        if (set.active)
            m_activeProfile = profile;
    }
}

bool CProfileManager::readsWhole(const std::vector<uint8_t>& bytes) const {
    if (m_key.empty())
        return hasProfilesRoot(bytes);
    return holdsItsCheckValue(bytes, keyView());
}

std::optional<ProfileSets> CProfileManager::readFile(const CStringW& path, bool userFile, FileReport& report) {
    report = FileReport();
    if (path.empty() || !m_fileSystem)
        return std::nullopt;
    CRefHandle<IReadableFile> file(m_fileSystem->openForRead(path));
    if (!file) {
        // Missing is the usual first start; anything else in its place is
        // kept, and saves leave it alone until it can be read.
        const std::string reason = CDiskReadFile::unreadableReason(path);
        if (reason.empty())
            return readInPlaceOfMissing(path, userFile, report);
        holdUnreadable(report, CStringW(u"Can't read profile file: ") + path, fromNativePath(reason));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    if (!readWhole(file.get(), kMaxFileSize, bytes)) {
        holdUnreadable(report, CStringW(u"Can't read profile file: ") + path, readFailure(file.get()));
        return std::nullopt;
    }
    file.reset();
    if (m_key.empty()) {
        report.outcome = FileReport::Outcome::Whole;
        return readProfileSets(bytes.data(), bytes.size(), userFile);
    }
    // A file shorter than its trailer has no body and cannot match.
    if (readsWhole(bytes)) {
        report.outcome = FileReport::Outcome::Whole;
        const std::vector<uint8_t> plain = plainBodyOf(bytes, keyView());
        return readProfileSets(plain.data(), plain.size(), userFile);
    }
    m_checkValue = false;
    // A plain XML file (written without a key) is taken as it stands.
    if (hasProfilesRoot(bytes)) {
        report.outcome = FileReport::Outcome::Plain;
        return readProfileSets(bytes.data(), bytes.size(), userFile);
    }
    return readDamaged(path, bytes, userFile, report);
}

void CProfileManager::holdUnreadable(FileReport& report, const CStringW& line, const CStringW& why) {
    report.outcome = FileReport::Outcome::Unreadable;
    report.held = true;
    report.problem = why;
    m_checkValue = false;
    CLog::instance()->log(line + u": " + why, CLog::Error);
}

std::optional<ProfileSets> CProfileManager::readDamaged(const CStringW& path, const std::vector<uint8_t>& bytes,
                                                        bool userFile, FileReport& report) {
    // The file is damaged: what it still holds, and what its save before
    // holds, is better than an empty list that the next save would make
    // permanent; a copy of it stays beside it for a later repair.
    m_checkValue = false;
    keepDamagedCopy(path, bytes, report);
    // The save before is read where the recovery asks for it: a mend the
    // check value makes sure needs none.
    std::optional<ProfileSets> before;
    bool beforeRead = false;
    bool beforeUnread = false;
    RecoveryHints hints;
    hints.before = [&]() -> const ProfileSets* {
        if (!std::exchange(beforeRead, true))
            before = readSaveBefore(saveBeforePath(path), userFile, beforeUnread);
        return before ? &*before : nullptr;
    };
    if (userFile) {
        hints.sharedDefaults = m_commonDefaults.get();
        hints.playerDefaults = m_newProfileDefaults.get();
    }
    ProfileRecovery recovery = recoverProfileFile(bytes, keyView(), userFile, hints);
    logRecovery(path, recovery, before.has_value());
    const bool held = report.held;
    const CStringW copy = report.copy;
    report = std::move(recovery.report);
    report.held = held;
    report.copy = copy;
    // Told only where the save before was needed: a mend the check value
    // makes sure leaves nothing for it to do.
    report.saveBeforeUnread = beforeUnread && !report.sure();
    return std::move(recovery.sets);
}

std::optional<ProfileSets> CProfileManager::readInPlaceOfMissing(const CStringW& path, bool userFile,
                                                                 FileReport& report) {
    // A missing file beside its save before was lost since that was kept
    // (removed by hand, or by a tool): the save before holds the players as
    // they were one save earlier. Left unread, the first save would leave
    // it be and the second would put this run's file in its place.
    const CStringW before = saveBeforePath(path);
    CRefHandle<IReadableFile> file(m_fileSystem->openForRead(before));
    // Held, the save before is named: it is the file that could not be read.
    const CStringW named = before.subString(int(getDirectoryPart(before).length()),
                                            int(before.length() - getDirectoryPart(before).length())) +
                           u": ";
    if (!file) {
        const std::string reason = CDiskReadFile::unreadableReason(before);
        if (reason.empty())
            return std::nullopt;
        // Something that is no file (a folder, a FIFO, links that go round)
        // holds no players: there is no save before.
        if (CDiskReadFile::standsNoFile(before)) {
            CLog::instance()->log(CStringW(u"Profile file is missing, and its save before is no file, passed over: ") +
                                      before + u" (" + fromNativePath(reason) + u")",
                                  CLog::Warning);
            return std::nullopt;
        }
        // A file there but unreadable: kept as the file itself would be.
        report.fromSaveBefore = true;
        holdUnreadable(report, CStringW(u"Can't read profile file, missing beside its save before: ") + before,
                       named + fromNativePath(reason));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    if (!readWhole(file.get(), kMaxFileSize, bytes)) {
        report.fromSaveBefore = true;
        holdUnreadable(report, CStringW(u"Can't read profile file, missing beside its save before: ") + before,
                       named + readFailure(file.get()));
        return std::nullopt;
    }
    file.reset();
    m_checkValue = false;
    report.fromSaveBefore = true;
    const bool whole = readsWhole(bytes);
    if (!m_key.empty() && !whole && !hasProfilesRoot(bytes)) {
        CLog::instance()->log(CStringW(u"Profile file is missing, reading its damaged save before: ") + before,
                              CLog::Warning);
        std::optional<ProfileSets> sets = readDamaged(before, bytes, userFile, report);
        report.fromSaveBefore = true;
        // Whatever mended it, what was read is the players as saved before
        // their last change, which the missing file held: nothing was lost
        // is never said of it.
        if (report.outcome == FileReport::Outcome::Mended)
            report.outcome = FileReport::Outcome::SavedBefore;
        if (sets)
            tellSavedBefore(*sets, report);
        return sets;
    }
    const std::vector<uint8_t> plain = whole && !m_key.empty() ? plainBodyOf(bytes, keyView()) : bytes;
    ProfileSets sets = readProfileSets(plain.data(), plain.size(), userFile);
    report.outcome = FileReport::Outcome::SavedBefore;
    tellSavedBefore(sets, report);
    CLog::instance()->log(CStringW(u"Profile file is missing, read as saved before its last change: ") + before,
                          CLog::Warning);
    return sets;
}

void CProfileManager::tellSavedBefore(const ProfileSets& sets, FileReport& report) {
    // Each player once, by the first of its name, as it is taken; those a
    // damaged save before already names (values lost, or changed by an
    // unsure mend) stay where they are. Those it read with nothing to check
    // them against are told as read as saved before their last change, as
    // every player it gives is: the damage that could not be placed is
    // told beside.
    report.uncheckedPlayers.clear();
    std::unordered_set<std::u16string> told;
    for (const CArray<CStringW>* named : {&report.savedBeforePlayers, &report.damagedPlayers, &report.mendedPlayers})
        for (const CStringW& name : *named)
            told.insert(std::u16string(name.view()));
    for (const ProfileSet& set : sets) {
        if (set.shared)
            report.sharedSavedBefore = report.sharedSavedBefore || !report.sharedLost;
        else if (!set.name.empty() && told.insert(std::u16string(set.name.view())).second)
            report.savedBeforePlayers.push_back(set.name);
    }
}

std::optional<ProfileSets> CProfileManager::readSaveBefore(const CStringW& path, bool userFile, bool& unread) {
    CRefHandle<IReadableFile> file(m_fileSystem->openForRead(path));
    std::vector<uint8_t> bytes;
    unread = false;
    if (!file)
        return std::nullopt;
    unread = true;
    if (!readWhole(file.get(), kMaxFileSize, bytes)) {
        CLog::instance()->log(CStringW(u"Can't read the save before: ") + path, CLog::Warning);
        return std::nullopt;
    }
    if (readsWhole(bytes)) {
        unread = false;
        const std::vector<uint8_t> plain = m_key.empty() ? bytes : plainBodyOf(bytes, keyView());
        return readProfileSets(plain.data(), plain.size(), userFile);
    }
    // Damaged too: only a mend as sure as one of the file itself.
    if (!m_key.empty() && !hasProfilesRoot(bytes)) {
        ProfileRecovery recovery = recoverProfileFile(bytes, keyView(), userFile, RecoveryHints());
        if (recovery.report.outcome == FileReport::Outcome::Mended) {
            unread = false;
            return std::move(recovery.sets);
        }
    }
    CLog::instance()->log(CStringW(u"The save before is damaged as well, and is not read: ") + path, CLog::Warning);
    return std::nullopt;
}

void CProfileManager::keepDamagedCopy(const CStringW& path, const std::vector<uint8_t>& bytes, FileReport& report) {
    // One copy of one damage: a file read damaged at every start until a
    // save goes through names the copy it already has. An earlier copy of
    // other bytes may be the only one of players lost since: kept, and the
    // new copy takes the first free name after it. A name held by something
    // that is no file (a folder) is passed by.
    // The names tried are bounded: where every one answers an error (a
    // folder path at the system's limit, a failing disk) the search ends.
    const CStringW first = path + u".damaged";
    CStringW free;
    std::string lastReason;
    for (int32_t n = 0; n < kCopyNames && free.empty() && report.copy.empty(); ++n) {
        const CStringW candidate = n == 0 ? first : first + n;
        if (m_fileSystem->exists(candidate, false)) {
            if (holdsBytes(*m_fileSystem, candidate, bytes))
                report.copy = candidate;
            continue;
        }
        lastReason = m_fileSystem->unreadableReason(candidate);
        if (lastReason.empty())
            free = candidate;
    }
    if (report.copy.empty() && !free.empty() && storeFile(free, bytes))
        report.copy = free;
    if (!report.copy.empty()) {
        report.held = false;
        if (m_damagedCopies.indexOf(report.copy) < 0)
            m_damagedCopies.push_back(report.copy);
        return;
    }
    // Without the copy a save would be the end of the damaged original: it
    // stays, and saves leave it alone until a copy can be kept.
    report.held = true;
    CStringW line =
        CStringW(u"Profile file is damaged and no copy of it could be kept, saves leave it as it is: ") + path;
    if (free.empty())
        line += CStringW(u" (no name for the copy could be used among the first ") + kCopyNames + u", the last: " +
                (lastReason.empty() ? CStringW(u"taken") : fromNativePath(lastReason)) + u")";
    CLog::instance()->log(line, CLog::Error);
}

bool CProfileManager::saveParameters(const CProfileParameters* set) {
    if (!set)
        return false;
    if (set == m_globalProfile.get())
        return saveCommonProfile();
    if (set == m_commonProfile.get() || m_profiles.indexOf(const_cast<CProfileParameters*>(set)) >= 0)
        return saveUserProfiles();
    return false;
}

bool CProfileManager::saveUserProfiles() { return saveFile(true); }

bool CProfileManager::saveCommonProfile() { return saveFile(false); }

bool CProfileManager::saveFile(bool userFile) {
    const CStringW path = filePath(userFile);
    if (path.empty()) {
        CLog::instance()->log(
            userFile ? "Can't save profiles: no user folder" : "Can't save profiles: no common folder", CLog::Error);
        return false;
    }
    // A file that was there but could not be read holds players this run
    // does not know: it is read first (as a start-up would have), or kept.
    // A damaged one whose copy could not be kept is copied first, or kept.
    FileReport& report = userFile ? m_userReport : m_commonReport;
    if (report.held && report.problem.empty()) {
        // A damaged file read already: only its copy is missing. It is kept
        // from the file as it lies now; what this run changed stays.
        // A missing file's damaged save before was what was read.
        const CStringW damaged = report.fromSaveBefore ? saveBeforePath(path) : path;
        CRefHandle<IReadableFile> file(m_fileSystem->openForRead(damaged));
        std::vector<uint8_t> bytes;
        if (file && readWhole(file.get(), kMaxFileSize, bytes))
            keepDamagedCopy(damaged, bytes, report);
        else if (!file && m_fileSystem->unreadableReason(damaged).empty())
            report.held = false; // gone since: nothing left to lose
    } else if (report.held) {
        static_cast<void>(userFile ? loadUserFile() : loadCommonFile());
        if (!report.held && userFile)
            m_commonProfile->applyDefaults(*m_commonDefaults);
    }
    if (report.held) {
        CLog::instance()->log(CStringW(u"Can't save profile file: ") + path +
                                  u": the file there could not be read, or kept as a copy, and is left alone",
                              CLog::Error);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!buildFile(userFile, bytes)) {
        CLog::instance()->log(CStringW(u"Can't save profile file: ") + path, CLog::Error);
        return false;
    }
    encodeInPlace(bytes);
    bool staleBefore = false;
    if (!keepSaveBefore(path, bytes, report, staleBefore) || !storeFile(path, bytes))
        return false;
    // A save before that could not be kept would stand two changes old
    // beside the new file, and be read as the save before its last change:
    // it goes, now that the file it stood beside is replaced whole, and the
    // next save keeps one again. Until then it stood one change old beside
    // the file it was kept for.
    if (staleBefore) {
        const CStringW before = saveBeforePath(path);
        CLog::instance()->log(CStringW(u"The save before, two changes old now, is removed: ") + before +
                                  (m_fileSystem->remove(before) ? u"" : u" (it could not be removed)"),
                              CLog::Warning);
    }
    return true;
}

bool CProfileManager::keepSaveBefore(const CStringW& path, const std::vector<uint8_t>& bytes, FileReport& report,
                                     bool& staleBefore) {
    // The file the save replaces, as it lies on the disk now (another copy
    // of the game may have saved since this one read it). A damaged one is
    // no save before: its copy is kept, and the save before stays the last
    // whole one. So does one the save would not change.
    // One that is there and no longer reads (a folder put in its place, no
    // permission, a failing disk) holds what this run never read: it is
    // held as at start-up, and the save refused.
    const auto hold = [&](const CStringW& why) {
        report.fromSaveBefore = false;
        holdUnreadable(report, CStringW(u"Can't save profile file, the file there no longer reads: ") + path, why);
        return false;
    };
    CRefHandle<IReadableFile> file(m_fileSystem->openForRead(path));
    if (!file) {
        const std::string reason = m_fileSystem->unreadableReason(path);
        return reason.empty() || hold(fromNativePath(reason));
    }
    std::vector<uint8_t> current;
    if (!readWhole(file.get(), kMaxFileSize, current))
        return hold(readFailure(file.get()));
    file.reset();
    if (current == bytes || !readsWhole(current))
        return true;
    const CStringW before = saveBeforePath(path);
    // Written beside it and renamed into place like any save: the save
    // before there stays whole until the new one is.
    if (writeWhole(before, current))
        return true;
    // The older one there stays until the new file is whole on the disk
    // (a disk too full for this copy may be too full for the file too).
    staleBefore = m_fileSystem->exists(before, false) && m_fileSystem->unreadableReason(before).empty();
    CLog::instance()->log(CStringW(u"Can't keep the save before, the save goes on without it: ") + before,
                          CLog::Warning);
    return true;
}

bool CProfileManager::buildFile(bool userFile, std::vector<uint8_t>& out) const {
    ProfileSets sets;
    ProfileSet shared;
    shared.shared = true;
    shared.values = CRefHandle<CProfileParameters>::share(userFile ? m_commonProfile.get() : m_globalProfile.get());
    sets.push_back(std::move(shared));
    if (userFile) {
        for (CProfileParameters* profile : m_profiles) {
            ProfileSet player;
            player.name = profile->getName();
            player.active = profile == m_activeProfile;
            player.values = CRefHandle<CProfileParameters>::share(profile);
            sets.push_back(std::move(player));
        }
    }
    return writeProfileSets(sets, userFile, out) && out.size() <= std::size_t(kMaxFileSize) - kProfileCheckValueSize;
}

std::vector<uint8_t> CProfileManager::encode(const std::vector<uint8_t>& plain) const {
    std::vector<uint8_t> out(plain);
    encodeInPlace(out);
    return out;
}

void CProfileManager::encodeInPlace(std::vector<uint8_t>& body) const { storeProfileBody(body, keyView()); }

bool CProfileManager::writeWhole(const CStringW& path, const std::vector<uint8_t>& bytes) {
    return m_fileSystem->writeFileSafely(
        path,
        [&bytes](IWritableFile* target) {
            for (std::size_t done = 0; done < bytes.size();) {
                const int32_t count = int32_t(std::min<std::size_t>(kBlockSize, bytes.size() - done));
                if (target->write(bytes.data() + done, count) != count)
                    return false;
                done += std::size_t(count);
            }
            return true;
        },
        [&bytes](IReadableFile* written) { return holdsBytes(written, bytes); });
}

bool CProfileManager::storeFile(const CStringW& path, const std::vector<uint8_t>& bytes) {
    // The new file replaces the old one only once it has been written whole
    // and reads back the same.
    const bool stored = writeWhole(path, bytes);
    if (!stored)
        CLog::instance()->log(CStringW(u"Can't save profile file: ") + path, CLog::Error);
    return stored;
}

CStringW CProfileManager::filePath(bool userFile) const {
    if (!m_fileSystem)
        return CStringW();
    const CStringW folder = userFile ? m_fileSystem->getUserFolder() : m_fileSystem->getCommonFolder();
    return folder.empty() ? CStringW() : folder + u"/profile.dat";
}

CStringW CProfileManager::getUserFilePath() const { return filePath(true); }

CStringW CProfileManager::getCommonFilePath() const { return filePath(false); }

CProfileParameters* CProfileManager::getProfile(int index) const {
    return index >= 0 && uint32_t(index) < m_profiles.size() ? m_profiles[uint32_t(index)] : nullptr;
}

CProfileParameters* CProfileManager::findProfile(const CStringW& name) const {
    for (CProfileParameters* profile : m_profiles)
        if (profile->getName() == name)
            return profile;
    return nullptr;
}

bool CProfileManager::addProfile(const CStringW& name) {
    if (findProfile(name))
        return false;
    appendProfile(name)->applyDefaults(*m_newProfileDefaults);
    return true;
}

CProfileParameters* CProfileManager::appendProfile(const CStringW& name) {
    auto* profile = new CProfileParameters(this, name);
    m_profiles.push_back(profile);
    return profile;
}

bool CProfileManager::setActiveProfile(int index) {
    CProfileParameters* profile = getProfile(index);
    if (!profile)
        return false;
    m_activeProfile = profile;
    return true;
}

void CProfileManager::deleteProfile(int index) {
    CProfileParameters* profile = getProfile(index);
    if (!profile)
        return;
    m_profiles.erase(uint32_t(index));
    m_activeProfile = nullptr;
    profile->setOwner(nullptr);
    profile->release();
}
