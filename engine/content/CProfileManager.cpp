#include "engine/content/CProfileManager.h"

#include "engine/content/CProfileParameters.h"
#include "engine/content/Crc32.h"
#include "engine/content/ProfileDamage.h"
#include "engine/content/ProfileLineEnds.h"
#include "engine/core/CLog.h"
#include "engine/io/ArchiveSupport.h"
#include "engine/io/CDiskReadFile.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"
#include "engine/io/FilePaths.h"
#include "engine/io/IReadableFile.h"
#include "engine/io/IWritableFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kBlockSize = 4096;
constexpr std::size_t kTrailerSize = 4;
// Names tried for a damaged file's copy ("profile.dat.damaged", then with 1,
// 2 ... after it) before the search gives up.
constexpr int32_t kCopyNames = 1000;

// XORs `bytes` with `key`, the key index running on from the first byte to
// the last: scrambling and descrambling are the same.
void scramble(std::vector<uint8_t>& bytes, const CString& key) {
    const uint32_t keyLength = key.length();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= uint8_t(key[uint32_t(i % keyLength)]);
}

// True when `bytes` read as XML hold a "Profiles" element.
bool hasProfilesRoot(const std::vector<uint8_t>& bytes) {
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

// A memory file that appends what is written to a byte vector: the body of
// a save is built where it is then stored from, in one piece.
class CByteVectorFile : public IWritableFile {
public:
    explicit CByteVectorFile(std::vector<uint8_t>& bytes) : m_bytes(bytes), m_name(u"profile.dat") {}

    int32_t write(const void* buffer, int32_t count) override {
        if (!buffer || count <= 0)
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        return count;
    }
    [[nodiscard]] bool seek(int32_t position, bool relative) override {
        return relative ? position == 0 : std::size_t(position) == m_bytes.size();
    }
    [[nodiscard]] int32_t position() const override { return int32_t(m_bytes.size()); }
    [[nodiscard]] const CStringW& fileName() const override { return m_name; }

protected:
    ~CByteVectorFile() override = default;

private:
    std::vector<uint8_t>& m_bytes;
    CStringW m_name;
};

// The plain body of the stored file `stored`: its bytes before the check
// value, descrambled with `key`.
std::vector<uint8_t> plainBodyOf(const std::vector<uint8_t>& stored, const CString& key) {
    const std::size_t bodySize = stored.size() >= kTrailerSize ? stored.size() - kTrailerSize : 0;
    std::vector<uint8_t> plain(stored.begin(), stored.begin() + std::ptrdiff_t(bodySize));
    scramble(plain, key);
    return plain;
}

// The one damaged byte that the check value `stored` locates in `plain` (or
// in the check value itself), undone when the body then reads whole. False,
// with `plain` as it was, when no single byte explains the check value, or
// the mend would leave a line that does not read whole. Several damaged
// bytes leave a check value as good as random, and one byte somewhere in
// the body explains such a value often: once in about 4,000 such damages of
// a file of 4 kilobytes, once in about 1,400 of 12 kilobytes (255 values of
// each of its bytes among 2^32 check values). Such damage seldom leaves
// every line whole, so the mend of a body that did not read whole and does
// once mended is sure; of one that read whole as it lay (a digit made
// another digit), it rests on the check value alone. A check value that
// differs in one byte alone, of a body that reads whole, is a damaged check
// value: several damaged bytes of the body would leave that once in about
// four million. `located` gets the place in the body the check value
// pointed at, mended or not (none for the check value itself);
// `checkValue` that the damage was in the check value.
bool mendOneByte(std::vector<uint8_t>& plain, uint32_t stored, std::optional<std::size_t>& located, uint8_t& flip,
                 bool& checkValue) {
    const Crc32ByteDamage damage = findCrc32ByteDamage(plain.data(), plain.size(), stored);
    flip = damage.flip;
    checkValue = damage.where == Crc32ByteDamage::Where::CheckValue;
    if (damage.where == Crc32ByteDamage::Where::Nowhere)
        return false;
    if (checkValue)
        return isWholeProfileBody(plain);
    located = damage.position;
    plain[damage.position] ^= damage.flip;
    if (isWholeProfileBody(plain))
        return true;
    plain[damage.position] ^= damage.flip;
    return false;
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
    CRefHandle<CXmlStreamReader> reader = openFile(getUserFilePath(), m_userReport);
    if (!reader)
        return false;
    const bool damaged = m_userReport.damaged;
    // In a damaged file the start tag of a set's holder may be what was
    // lost or changed: a "Parameters" element met outside a holder then
    // belongs to the element just before it, a player when that one has a
    // name, else the CommonProfile when it comes first.
    bool commonRead = false;
    bool anyHolder = false;
    CStringW strayName;
    while (reader->readNext()) {
        const int type = reader->nodeType();
        if (type == CXmlStreamReader::ElementEnd && reader->nodeName() == u"Profiles")
            break;
        if (type == CXmlStreamReader::ElementEnd)
            strayName = CStringW();
        if (type != CXmlStreamReader::Element)
            continue;
        const CStringW& element = reader->nodeName();
        if (element == u"CommonProfile") {
            static_cast<void>(m_commonProfile->readFrom(reader.get()));
            commonRead = anyHolder = true;
        } else if (element == u"Profile") {
            anyHolder = true;
            readPlayer(reader.get(), reader->attribute("Name"), reader->attribute("Active") == u"true");
        } else if (damaged && element == u"Parameters" && !reader->isSelfClosing()) {
            if (!strayName.empty()) {
                readPlayer(reader.get(), strayName, false);
            } else if (!commonRead && !anyHolder) {
                static_cast<void>(m_commonProfile->readFrom(reader.get()));
                commonRead = true;
            } else {
                // Nothing tells whose it is: read past it.
                CRefHandle<CProfileParameters> unknown(new CProfileParameters(nullptr, CStringW()));
                static_cast<void>(unknown->readFrom(reader.get()));
                m_userReport.unnamedSetLost = true;
            }
            anyHolder = true;
            strayName = CStringW();
        } else {
            strayName = reader->isSelfClosing() ? CStringW() : reader->attribute("Name");
        }
    }
    return true;
}

void CProfileManager::readPlayer(CXmlStreamReader* reader, const CStringW& name, bool active) {
    if (name.empty() || !addProfile(name))
        return;
    CProfileParameters* profile = m_profiles.back();
    static_cast<void>(profile->readFrom(reader));
    profile->applyDefaults(*m_newProfileDefaults);
    if (active)
        m_activeProfile = profile;
}

bool CProfileManager::loadCommonFile() {
    CRefHandle<CXmlStreamReader> reader = openFile(getCommonFilePath(), m_commonReport);
    if (!reader)
        return false;
    const bool damaged = m_commonReport.damaged;
    bool globalRead = false;
    while (reader->readNext()) {
        if (reader->nodeType() == CXmlStreamReader::ElementEnd && reader->nodeName() == u"Profiles")
            break;
        if (reader->nodeType() != CXmlStreamReader::Element)
            continue;
        // A "Parameters" element outside a holder in a damaged file: its
        // holder's start tag was lost, and the file holds only the one set.
        if (reader->nodeName() == u"GlobalProfile" ||
            (damaged && !globalRead && reader->nodeName() == u"Parameters" && !reader->isSelfClosing())) {
            static_cast<void>(m_globalProfile->readFrom(reader.get()));
            globalRead = true;
        }
    }
    return true;
}

CRefHandle<CXmlStreamReader> CProfileManager::openFile(const CStringW& path, FileReport& report) {
    report = FileReport();
    if (path.empty() || !m_fileSystem)
        return nullptr;
    CRefHandle<IReadableFile> file(m_fileSystem->openForRead(path));
    if (!file) {
        // Missing is the usual first start; anything else in its place is
        // kept, and saves leave it alone until it can be read.
        const std::string reason = CDiskReadFile::unreadableReason(path);
        if (reason.empty())
            return nullptr;
        report.held = true;
        m_checkValue = false;
        report.problem = fromNativePath(reason);
        CLog::instance()->log(CStringW(u"Can't read profile file: ") + path + u": " + fromNativePath(reason),
                              CLog::Error);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!readWhole(file.get(), kMaxFileSize, bytes)) {
        report.held = true;
        m_checkValue = false;
        const CStringW why(file->size() > kMaxFileSize ? u"it is too large" : u"reading failed");
        report.problem = why;
        CLog::instance()->log(CStringW(u"Can't read profile file: ") + path + u": " + why, CLog::Error);
        return nullptr;
    }
    file.reset();
    if (m_key.empty())
        return CRefHandle<CXmlStreamReader>(new CXmlStreamReader(bytes.data(), bytes.size()));

    // A file shorter than its trailer has no body and cannot match.
    std::vector<uint8_t> plain = plainBodyOf(bytes, m_key);
    const bool valid = bytes.size() >= kTrailerSize &&
                       updateCrc32(0, plain.data(), plain.size()) == readLe32(bytes.data() + plain.size());
    m_checkValue = m_checkValue && valid;
    if (!valid) {
        report.failedCheck = true;
        // A plain XML file (written without a key) is taken as it stands.
        if (hasProfilesRoot(bytes))
            return CRefHandle<CXmlStreamReader>(new CXmlStreamReader(bytes.data(), bytes.size()));
        // Otherwise the file is damaged: what it still holds is better than
        // an empty list that the next save would make permanent, and a copy
        // of it stays beside it for a later repair.
        report.damaged = true;
        keepDamagedCopy(path, bytes, report);
        recoverBody(bytes, plain, path, report);
    }
    return CRefHandle<CXmlStreamReader>(new CXmlStreamReader(plain.data(), plain.size()));
}

void CProfileManager::recoverBody(const std::vector<uint8_t>& stored, std::vector<uint8_t>& plain, const CStringW& path,
                                  FileReport& report) const {
    const bool hasCrc = stored.size() >= kTrailerSize;
    const uint32_t storedCrc = hasCrc ? readLe32(stored.data() + stored.size() - kTrailerSize) : 0;
    // A mend is sure when the body, as it lay, showed the damage: a line
    // that did not read whole, and reads whole once mended; or when the
    // damage was the check value's alone. A mend of a body that read whole
    // as it lay (a digit made another digit) rests on the check value alone,
    // which several damaged bytes mislead once in a few thousand.
    const bool wholeAsItLay = isWholeProfileBody(plain);
    // `plain` is mended, and reads whole; `unmendedWhole`: it did before.
    const auto mended = [&](const char16_t* what, bool unmendedWhole, std::optional<std::size_t> at) {
        report.mended = true;
        report.sure = !unmendedWhole;
        if (!report.sure && at) {
            const std::u16string player = playerAt(plain, *at);
            if (!player.empty())
                report.mendedPlayers.push_back(CStringW(std::u16string_view(player)));
        }
        CLog::instance()->log(CStringW(u"Profile file is damaged, ") + what + u" mended: " + path +
                                  (report.sure ? u"" : u" (where its check value alone places the damage)"),
                              CLog::Warning);
    };

    // One damaged byte, the usual damage of a disk or of memory, is found by
    // the check value and mended, whether or not its line still reads.
    std::optional<std::size_t> located;
    if (hasCrc) {
        uint8_t flip = 0;
        bool checkValue = false;
        if (mendOneByte(plain, storedCrc, located, flip, checkValue)) {
            const bool oneBit = (flip & (flip - 1)) == 0;
            // Damage of the check value alone leaves the body as written.
            mended(oneBit ? u"its one damaged bit" : u"its one damaged byte", wholeAsItLay && !checkValue, located);
            return;
        }
    }
    // A tool that took the stored file for text may have put 0x0D bytes in
    // before 0x0A bytes, or taken them out: given back, they may be all that
    // was wrong.
    const std::string_view key(m_key.c_str(), m_key.length());
    const std::vector<uint8_t> restored = restoreStoredLineEnds(stored, key);
    if (!restored.empty()) {
        plain = plainBodyOf(restored, m_key);
        report.mended = true;
        report.sure = !wholeAsItLay && isWholeProfileBody(plain);
        CLog::instance()->log(CStringW(u"Profile file is damaged, its line ends rewritten as text mended: ") + path +
                                  (report.sure ? u"" : u" (as its check value alone tells)"),
                              CLog::Warning);
        return;
    }
    // With one damaged byte besides, a form of the line ends may be the file
    // as written but for that byte.
    for (const std::vector<uint8_t>& form : lineEndFormsWithOneDamagedByte(stored, key, 4)) {
        std::vector<uint8_t> body = plainBodyOf(form, m_key);
        const bool unmendedWhole = isWholeProfileBody(body);
        std::optional<std::size_t> at;
        uint8_t flip = 0;
        bool checkValue = false;
        if (mendOneByte(body, readLe32(form.data() + body.size()), at, flip, checkValue)) {
            plain = std::move(body);
            mended(u"its line ends rewritten as text and one damaged byte", unmendedWhole, at);
            return;
        }
    }
    // Else the likeliest form of the line ends is what is read when it holds
    // more whole lines than the file as it lies.
    std::vector<uint8_t> likeliest;
    if (const std::vector<uint8_t> withoutReturns = withoutReturnsBeforeFeeds(stored); withoutReturns.size() >= 4)
        likeliest = plainBodyOf(withoutReturns, m_key);

    // Otherwise every record that is still whole is read: the lines that are
    // not go, so that the reader takes up the record after each of them.
    // The body always starts with the UTF-16 mark: a damaged mark would make
    // the rest unreadable.
    const auto withMark = [](std::vector<uint8_t>& body) {
        if (body.size() >= 2) {
            body[0] = 0xFF;
            body[1] = 0xFE;
        }
    };
    withMark(plain);
    std::vector<uint8_t> kept = plain;
    DamagedLines dropped = dropDamagedLines(kept);
    bool lineEndsTaken = false;
    if (!likeliest.empty()) {
        withMark(likeliest);
        std::vector<uint8_t> other = likeliest;
        DamagedLines otherDropped = dropDamagedLines(other);
        if (otherDropped.count < dropped.count) {
            kept = std::move(other);
            dropped = std::move(otherDropped);
            located.reset();
            lineEndsTaken = true;
        }
    }
    for (const std::u16string& player : dropped.players)
        report.damagedPlayers.push_back(CStringW(std::u16string_view(player)));
    report.unnamedSetLost = dropped.unnamedSetLost;
    // Every line whole, yet the check failed and nothing mended it: the
    // check value may still have pointed at the byte, whose mend would not
    // read whole; the damage is then told as found there, a value of the
    // player or a setting that may be wrong. Otherwise it lies somewhere in
    // what is read.
    if (dropped.count == 0 && located) {
        report.foundNotMended = true;
        report.doubtfulPlayer = CStringW(std::u16string_view(playerAt(plain, *located)));
    }
    report.unlocated = dropped.count == 0 && !located;
    plain = std::move(kept);
    CStringW line = CStringW(u"Profile file is damaged, reading what is left: ") + path;
    if (lineEndsTaken)
        line += u" (its line ends as a text tool rewrites them given back)";
    if (dropped.count > 0)
        line += CStringW(u" (") + int(dropped.count) + (dropped.count == 1 ? u" damaged line" : u" damaged lines") +
                u" passed over)";
    else if (located)
        line += u" (the damage was found, and could not be mended)";
    else
        line += u" (the damage could not be located)";
    CLog::instance()->log(line, CLog::Warning);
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
    if (report.held && report.damaged) {
        // A damaged file read already: only its copy is missing. It is kept
        // from the file as it lies now; what this run changed stays.
        CRefHandle<IReadableFile> file(m_fileSystem->openForRead(path));
        std::vector<uint8_t> bytes;
        if (file && readWhole(file.get(), kMaxFileSize, bytes))
            keepDamagedCopy(path, bytes, report);
        else if (!file && m_fileSystem->unreadableReason(path).empty())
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
    return storeFile(path, bytes);
}

bool CProfileManager::buildFile(bool userFile, std::vector<uint8_t>& out) const {
    out.clear();
    CRefHandle<CByteVectorFile> memory(new CByteVectorFile(out));
    {
        CRefHandle<CXmlStreamWriter> writer(m_fileSystem->openXmlWriter(memory.get()));
        if (!writer)
            return false;
        writer->startDocument();
        writer->openElement(u"Profiles", false);
        writer->newLine();
        if (userFile) {
            writer->openElement(u"CommonProfile", false);
            writer->newLine();
            static_cast<void>(m_commonProfile->writeTo(writer.get()));
            writer->closeElement(u"CommonProfile");
            writer->newLine();
            for (const CProfileParameters* profile : m_profiles) {
                const bool active = profile == m_activeProfile;
                writer->openElement(u"Profile", false, u"Name", profile->getName().c_str(),
                                    active ? u"Active" : nullptr, u"true");
                writer->newLine();
                static_cast<void>(profile->writeTo(writer.get()));
                writer->closeElement(u"Profile");
                writer->newLine();
            }
        } else {
            writer->openElement(u"GlobalProfile", false);
            writer->newLine();
            static_cast<void>(m_globalProfile->writeTo(writer.get()));
            writer->closeElement(u"GlobalProfile");
            writer->newLine();
        }
        writer->closeElement(u"Profiles");
        writer->newLine();
        if (writer->hasError())
            return false;
    }
    return out.size() <= std::size_t(kMaxFileSize - int32_t(kTrailerSize));
}

std::vector<uint8_t> CProfileManager::encode(const std::vector<uint8_t>& plain) const {
    std::vector<uint8_t> out(plain);
    encodeInPlace(out);
    return out;
}

void CProfileManager::encodeInPlace(std::vector<uint8_t>& body) const {
    if (m_key.empty())
        return;
    const uint32_t crc = updateCrc32(0, body.data(), body.size());
    scramble(body, m_key);
    body.resize(body.size() + kTrailerSize);
    writeLe32(body.data() + body.size() - kTrailerSize, crc);
}

bool CProfileManager::storeFile(const CStringW& path, const std::vector<uint8_t>& bytes) {
    // The new file replaces the old one only once it has been written whole
    // and reads back the same.
    const bool stored = m_fileSystem->writeFileSafely(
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
    auto* profile = new CProfileParameters(this, name);
    profile->applyDefaults(*m_newProfileDefaults);
    m_profiles.push_back(profile);
    return true;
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
