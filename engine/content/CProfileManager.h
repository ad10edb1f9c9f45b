#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CRefCounted.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"

#include <cstdint>
#include <vector>

class CProfileParameters;
class CVirtualFileSystem;
class CXmlStreamReader;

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
// renamed over it. A scrambled file whose CRC-32 does not match is taken as
// plain XML when it is one; otherwise it is damaged, and is read for what it
// still holds, with a warning and a copy kept as "profile.dat.damaged" (one
// copy of one damage, however often it is read). One damaged byte that the
// CRC-32 locates is mended whenever the body then reads whole, and so are
// line ends a tool that took the stored file for text rewrote; beyond that,
// every record (line) still whole is read, the damaged ones are passed over,
// and the report says whose they were. Main thread only.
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
    // The CommonProfile and the players from the user file. False when the
    // file is missing or unreadable; the sets then keep what they held. A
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

    // What the last read of the user (or common) file found.
    struct FileReport {
        // It failed its check: a plain XML file taken as it stands, or a
        // damaged one (`damaged`) read for what it still holds.
        bool failedCheck = false;
        bool damaged = false;
        // The damage was located and undone: the file read as its check
        // value says it was written.
        bool mended = false;
        // The mend is sure: the body showed the damage where the check value
        // placed it (a line that did not read whole, whole once mended), or
        // the damage was the check value's alone (the body read whole, and
        // the check value differed in one byte). Otherwise it rests on the
        // check value alone, which damage of several bytes elsewhere misleads
        // about once in 4,000 such damages of a file of 4 kilobytes, once in
        // 1,400 of 12 (one byte explains that many check values): what was
        // read may then differ from what was written, in the records of
        // `mendedPlayers` (by name, when the mend changed a player's
        // records).
        bool sure = false;
        CArray<CStringW> mendedPlayers;
        // What could not be mended: the players some of whose records were
        // passed over as damaged (by name, in file order), a set read past
        // because nothing told whose it was (a player whose own line was
        // lost with the name on it), damage the check value located but
        // could not mend though every line read (one value may be wrong: of
        // `doubtfulPlayer`, or, when that is empty, a setting), and damage
        // that could not be located at all (what was read may differ from
        // what was written).
        CArray<CStringW> damagedPlayers;
        bool unnamedSetLost = false;
        bool foundNotMended = false;
        CStringW doubtfulPlayer;
        bool unlocated = false;
        // Saves leave it as it is: it could not be read, or it is damaged
        // and no copy of it could be kept. A save tries again first.
        bool held = false;
        // Where the damaged file was copied; empty when no copy was made.
        CStringW copy;
        // Why it could not be read (as the system says it); empty when it
        // was read, damaged or not, or is missing.
        CStringW problem;
    };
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

    // The bytes a save writes for a plain body: scrambled with the key and
    // closed by the CRC-32, or the body unchanged for an empty key.
    [[nodiscard]] std::vector<uint8_t> encode(const std::vector<uint8_t>& plain) const;

    static constexpr int32_t kMaxFileSize = 64 * 1024 * 1024;

protected:
    ~CProfileManager() override;

private:
    // encode, in place: a save scrambles the body it holds without a copy.
    void encodeInPlace(std::vector<uint8_t>& body) const;
    // The XML reader over the file at `path`, descrambled and checked, or
    // null when the file is missing or cannot be read (logged); `report`
    // tells what was found.
    [[nodiscard]] CRefHandle<CXmlStreamReader> openFile(const CStringW& path, FileReport& report);
    // Mends or trims the plain body `plain` of the damaged file `stored` for
    // reading, and tells `report` which: one damaged byte the check value
    // locates is mended when the body then reads whole, as are line ends a
    // tool rewrote in the stored bytes; otherwise the lines that are not
    // whole go.
    void recoverBody(const std::vector<uint8_t>& stored, std::vector<uint8_t>& plain, const CStringW& path,
                     FileReport& report) const;
    // Keeps `bytes`, the damaged file at `path`, beside it, in a copy of its
    // own unless an earlier copy holds the same bytes; `report` gets the
    // copy's path, or is held when no copy could be kept.
    void keepDamagedCopy(const CStringW& path, const std::vector<uint8_t>& bytes, FileReport& report);
    // Adds the player `name` (none when empty or taken) and reads its set
    // from `reader`, positioned at the set's holder or "Parameters" element.
    void readPlayer(CXmlStreamReader* reader, const CStringW& name, bool active);
    // The plain body of the user (or common) file as XML; false when the
    // writer failed or the file would be larger than a read takes.
    [[nodiscard]] bool buildFile(bool userFile, std::vector<uint8_t>& out) const;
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
