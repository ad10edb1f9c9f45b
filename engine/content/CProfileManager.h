#pragma once

#include "engine/content/ProfileReadReport.h"
#include "engine/content/ProfileSets.h"
#include "engine/core/CArray.h"
#include "engine/core/CRefCounted.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class CProfileParameters;
class CVirtualFileSystem;

// The settings that outlive a run: one set per player ("Profile"), one set
// shared by the players of the user ("CommonProfile") and one machine-wide
// set ("GlobalProfile"). The first two live in "profile.dat" in the file
// system's user folder, the third in "profile.dat" in its common folder.
//
// Each file is UTF-16 XML. With a key set, every byte is XORed with the key
// (the key index running on from the first byte to the last) and the file
// ends with the CRC-32 of the plain bytes, 4 bytes little-endian; with an
// empty key the file is the plain XML alone.
//
// Saving never puts a player's data at risk: the new file is written beside
// the old one, every write checked and the result read back, and only then
// renamed over it; the file it replaces, when that read whole, is kept
// beside it first as "profile.dat.old" (the save before), the same way. At
// every moment of a save, and after a kill at any step, what stands on the
// disk is whole: a whole file or a whole save before, and from the second
// save on both (the first save has no save before yet). A file that is
// there and no longer reads when a save comes is not replaced: the save is
// refused, as for a file that could not be read at start-up.
//
// A missing file beside a save before (deleted, or lost) is read from the
// save before: every player and the shared set as saved before their last
// change, and told so; a damaged save before is read as a damaged file is,
// and one that cannot be read is held as an unreadable file is.
//
// A scrambled file whose CRC-32 does not match is taken as plain XML when it
// is one; otherwise it is damaged, and is read for what it still holds,
// with a warning and a copy kept as "profile.dat.damaged" (one copy of one
// damage, however often it is read). Mends the CRC-32 makes sure are taken
// (the check value alone damaged, one damaged byte it locates, line ends a
// tool rewrote); past them, what the damage cannot have touched is read
// from the file and the rest from the save before, and the report says by
// name who was read as saved before and who is lost. Main thread only.
class CProfileManager : public CRefCounted {
public:
    // Empty key, empty sets, no players. Takes a reference on `fileSystem`
    // (may be null: nothing then loads or saves).
    explicit CProfileManager(CVirtualFileSystem* fileSystem);

    // The scrambling key; set before loading. Empty stores the files plain.
    void setKey(const CString& key) { m_key = key; }
    [[nodiscard]] const CString& getKey() const { return m_key; }

    // The sets the manager owns; the getters hand out no reference. The
    // application fills the two default sets before loading.
    [[nodiscard]] CProfileParameters* getCommonDefaults() const { return m_commonDefaults.get(); }
    [[nodiscard]] CProfileParameters* getNewProfileDefaults() const { return m_newProfileDefaults.get(); }
    [[nodiscard]] CProfileParameters* getGlobalProfile() const { return m_globalProfile.get(); }
    [[nodiscard]] CProfileParameters* getCommonProfile() const { return m_commonProfile.get(); }

    // The user file, then the common file, then the common defaults the
    // CommonProfile lacks. True.
    [[nodiscard]] bool loadProfiles();
    // The CommonProfile and the players from the user file (a damaged one
    // with what its save before holds; a missing one from its save before).
    // False when the file and its save before are missing, or the file is
    // unreadable; the sets then keep what they held. A
    // file that is there but cannot be read (a folder in its place, no
    // permission, a failing disk) is logged and kept: saves refuse to
    // replace it until it reads.
    [[nodiscard]] bool loadUserFile();
    // The GlobalProfile from the common file; false as above.
    [[nodiscard]] bool loadCommonFile();

    // Saves the file that holds `set`: the user file for the CommonProfile
    // and the players, the common file for the GlobalProfile. False for any
    // other set and when the save fails.
    [[nodiscard]] bool saveParameters(const CProfileParameters* set);
    // Each writes its file; false (after one log line) when it could not be
    // written whole, the previous file then left as it was. A file that could
    // not be read is read first when it now can (its players join, its
    // values replace this run's, as at start-up); a damaged file whose copy
    // could not be kept is copied first (what this run changed stays as it
    // is). While either cannot be done, the file is not replaced and the
    // save answers false.
    [[nodiscard]] bool saveUserProfiles();
    [[nodiscard]] bool saveCommonProfile();

    // Players in load and creation order; no reference handed out.
    [[nodiscard]] uint32_t getProfileCount() const { return m_profiles.size(); }
    [[nodiscard]] CProfileParameters* getProfile(int index) const;
    // The player named exactly `name`, or null.
    [[nodiscard]] CProfileParameters* findProfile(const CStringW& name) const;
    // Appends a player with the new-profile defaults; false when the name is
    // taken. The new player is not made active.
    [[nodiscard]] bool addProfile(const CStringW& name);
    // False when out of range.
    [[nodiscard]] bool setActiveProfile(int index);
    // Removes the player; the active player becomes none, whichever it was.
    // Out of range does nothing.
    void deleteProfile(int index);
    [[nodiscard]] CProfileParameters* getActiveProfile() const { return m_activeProfile; }

    // True once a file read since the last loadProfiles() failed its CRC-32
    // check or was there but could not be read, until the application has
    // told the player (acknowledgeDamage).
    [[nodiscard]] bool hasUntoldDamage() const { return !m_checkValue; }
    void acknowledgeDamage() { m_checkValue = true; }

    // What the last read of the user (or common) file found: an outcome,
    // and beside it what the player is told.
    using FileReport = ProfileReadReport;
    [[nodiscard]] const FileReport& getFileReport(bool userFile) const {
        return userFile ? m_userReport : m_commonReport;
    }
    [[nodiscard]] const CStringW& getUserFileProblem() const { return m_userReport.problem; }
    // The copies of the damaged files read since the last loadProfiles(),
    // kept beside them as they were ("profile.dat.damaged" and on; a file
    // read damaged again names the copy it already has).
    [[nodiscard]] const CArray<CStringW>& getDamagedCopies() const { return m_damagedCopies; }

    // "profile.dat" in the user and in the common folder; empty when the
    // file system knows no such folder.
    [[nodiscard]] CStringW getUserFilePath() const;
    [[nodiscard]] CStringW getCommonFilePath() const;
    // Where a file's save before is kept: beside it, "profile.dat.old".
    [[nodiscard]] static CStringW saveBeforePath(const CStringW& path) { return path + u".old"; }

    // The bytes a save writes for a plain body: scrambled with the key and
    // closed by the CRC-32, or the body unchanged for an empty key.
    [[nodiscard]] std::vector<uint8_t> encode(const std::vector<uint8_t>& plain) const;

    static constexpr int32_t kMaxFileSize = 64 * 1024 * 1024;

protected:
    ~CProfileManager() override;

private:
    // encode, in place: a save scrambles the body it holds without a copy.
    void encodeInPlace(std::vector<uint8_t>& body) const;
    // The sets of the file at `path`, descrambled and checked, a damaged
    // one recovered; none when the file is missing or cannot be read
    // (logged). `report` tells what was found.
    [[nodiscard]] std::optional<ProfileSets> readFile(const CStringW& path, bool userFile, FileReport& report);
    // In place of the missing file at `path`: its save before, read whole
    // (`report` then names what was read as saved before), or damaged as a
    // damaged file is read; none when there is no save before. One that is
    // there and cannot be read holds `report` as an unreadable file does.
    [[nodiscard]] std::optional<ProfileSets> readInPlaceOfMissing(const CStringW& path, bool userFile,
                                                                  FileReport& report);
    // Names in `report` every set of `sets`, read in place of a missing
    // file, as read as saved before its last change.
    static void tellSavedBefore(const ProfileSets& sets, FileReport& report);
    // Holds `report` as a file that is there and cannot be read (`why`), and
    // logs `line` with the reason.
    void holdUnreadable(FileReport& report, const CStringW& line, const CStringW& why);
    // The damaged file at `path`, holding `bytes`: copied beside it, and
    // read for what it and its save before hold (logged).
    [[nodiscard]] std::optional<ProfileSets> readDamaged(const CStringW& path, const std::vector<uint8_t>& bytes,
                                                         bool userFile, FileReport& report);
    // The save before of the file at `path`, when it reads whole (or is
    // mended as surely as a file is); none otherwise, `unread` telling
    // whether one is there and could not be read.
    [[nodiscard]] std::optional<ProfileSets> readSaveBefore(const CStringW& path, bool userFile, bool& unread);
    // True when `bytes`, a stored file, read whole: its check value matches
    // (with no key: it holds a "Profiles" element).
    [[nodiscard]] bool readsWhole(const std::vector<uint8_t>& bytes) const;
    // Takes `sets` as a start-up does: the shared set's values, and each
    // player whose name is not empty nor taken.
    void takeSets(ProfileSets& sets, bool userFile);
    // A new player of `name` at the end of the list, holding no values (the
    // caller knows the name is not taken).
    CProfileParameters* appendProfile(const CStringW& name);
    [[nodiscard]] std::string_view keyView() const { return std::string_view(m_key.c_str(), m_key.length()); }
    // Keeps `bytes`, the damaged file at `path`, beside it, in a copy of its
    // own unless an earlier copy holds the same bytes; `report` gets the
    // copy's path, or is held when no copy could be kept.
    void keepDamagedCopy(const CStringW& path, const std::vector<uint8_t>& bytes, FileReport& report);
    // Keeps the file at `path`, that `bytes` are about to replace, as its
    // save before, when it reads whole and differs from them. A save before
    // that cannot be kept is logged, and the save goes on: the file and the
    // save before there stay whole, `staleBefore` telling that the older
    // save before there is to go once the file is replaced. False (logged,
    // `report` held) when the file is there and no longer reads: the save
    // must not replace it.
    [[nodiscard]] bool keepSaveBefore(const CStringW& path, const std::vector<uint8_t>& bytes, FileReport& report,
                                      bool& staleBefore);
    // The plain body of the user (or common) file as XML; false when the
    // writer failed or the file would be larger than a read takes.
    [[nodiscard]] bool buildFile(bool userFile, std::vector<uint8_t>& out) const;
    // Writes `bytes` beside `path` and renames them over it once they read
    // back whole; false when they could not be (the file there stays).
    [[nodiscard]] bool writeWhole(const CStringW& path, const std::vector<uint8_t>& bytes);
    // writeWhole, logged when it fails.
    [[nodiscard]] bool storeFile(const CStringW& path, const std::vector<uint8_t>& bytes);
    [[nodiscard]] bool saveFile(bool userFile);
    [[nodiscard]] CStringW filePath(bool userFile) const;

    CString m_key;
    CRefHandle<CVirtualFileSystem> m_fileSystem;
    CRefHandle<CProfileParameters> m_commonDefaults;
    CRefHandle<CProfileParameters> m_newProfileDefaults;
    CRefHandle<CProfileParameters> m_globalProfile;
    CRefHandle<CProfileParameters> m_commonProfile;
    CProfileParameters* m_activeProfile = nullptr;
    CArray<CProfileParameters*> m_profiles;
    bool m_checkValue = true;
    // A held file is one saving over which would lose what it holds.
    FileReport m_userReport;
    FileReport m_commonReport;
    CArray<CStringW> m_damagedCopies;
};
