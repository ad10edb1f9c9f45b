#pragma once

#include "engine/content/ProfileSets.h"
#include "engine/core/CArray.h"
#include "engine/core/CStringW.h"

#include <cstdint>
#include <string_view>
#include <vector>

// What the last read of a profile file found: an outcome, and beside it the
// details the player is told.
struct ProfileReadReport {
    enum class Outcome : uint8_t {
        // No file: the first start.
        Missing,
        // Read as it was saved.
        Whole,
        // It failed its check, and is plain XML (written without a key):
        // taken as it stands.
        Plain,
        // It is there and could not be read: left as it is (`problem`).
        Unreadable,
        // Damaged, and read exactly as it was saved: nothing was lost.
        Mended,
        // Damaged, one byte mended where every line read whole both before
        // and after: the check value alone places it, and several damaged
        // bytes elsewhere mislead it once in a few thousand such damages.
        MendedUnsure,
        // Damaged past a sure mend: what the damage cannot have touched is
        // read from it, the rest from the save before where that holds it.
        Recovered,
        // Missing, beside a save before that reads whole: read from that,
        // every set as saved before its last change.
        SavedBefore,
    };
    // How a mended file was given back.
    enum class Mend : uint8_t {
        None,
        // The check value alone was damaged.
        CheckValue,
        // One byte, located by the check value.
        OneByte,
        // Line ends a tool rewrote.
        LineEnds,
        // A text-mode copy's line ends, chosen back by the check value.
        LineEndChoices,
        // Line ends a tool rewrote over a byte the damage had made one.
        LineEndsAndByte,
        // The sets the damage touched, from the save before, as the check
        // value confirms.
        SaveBefore,
        // What was read past the damage (where no value lay, or with bytes
        // a tool moved set back in place), as the check value confirms.
        ReadPastDamage,
    };

    Outcome outcome = Outcome::Missing;
    Mend mend = Mend::None;

    // It was not read as it was last saved: it failed its check (plain XML,
    // or damaged), or its save before was read in its place.
    [[nodiscard]] bool failedCheck() const {
        return outcome == Outcome::Plain || outcome == Outcome::Mended || outcome == Outcome::MendedUnsure ||
               outcome == Outcome::Recovered || outcome == Outcome::SavedBefore;
    }
    [[nodiscard]] bool damaged() const {
        return outcome == Outcome::Mended || outcome == Outcome::MendedUnsure || outcome == Outcome::Recovered;
    }
    [[nodiscard]] bool mended() const { return outcome == Outcome::Mended || outcome == Outcome::MendedUnsure; }
    [[nodiscard]] bool sure() const { return outcome == Outcome::Mended; }

    // MendedUnsure: the players whose values the mend changed (none: a
    // setting).
    CArray<CStringW> mendedPlayers;
    // Recovered: the players, and whether the shared set, read as saved
    // before their last change (the damage touched them, or may have taken
    // them). SavedBefore: every player, and the shared set.
    CArray<CStringW> savedBeforePlayers;
    bool sharedSavedBefore = false;
    // Recovered: the players some of whose values could not be read (no
    // save before holds them), in file order, and a set nothing tells whose
    // it was (a player whose opening line went with the name on it).
    CArray<CStringW> damagedPlayers;
    bool unnamedSetLost = false;
    // Recovered: the file ends early; what was saved after the cut could
    // not be read from it.
    bool cutShort = false;
    // Recovered: it is a copy a program made as text, which stops where such
    // a copy stops (at a byte 0x1A).
    bool textCopyCut = false;
    // Recovered: where the damage lies could not be found, and some of what
    // was read from the file may differ from what was saved.
    bool unlocated = false;

    // Saves leave it as it is: it could not be read, or it is damaged and no
    // copy of it could be kept. A save tries again first.
    bool held = false;
    // The file was missing, and what was read came from its save before
    // (whole, or damaged and read as a damaged file is).
    bool fromSaveBefore = false;
    // Where the damaged file was copied; empty when no copy was made.
    CStringW copy;
    // Why it could not be read (as the system says it); empty when it was
    // read, damaged or not, or is missing.
    CStringW problem;
};

// What a damaged file is read as.
struct ProfileRecovery {
    ProfileReadReport::Outcome outcome = ProfileReadReport::Outcome::Recovered;
    ProfileReadReport::Mend mend = ProfileReadReport::Mend::None;
    // The sets the file is read as.
    ProfileSets sets;
    // The report's details (outcome and mend as above).
    ProfileReadReport report;
    // Lines passed over as damaged, the realigning of moved bytes, for the
    // log.
    uint32_t damagedLines = 0;
    bool realigned = false;
    // A one-byte mend changed a single bit.
    bool oneBit = false;
};

// Reads the damaged stored file `stored` (its check value fails, and it is
// no plain XML) scrambled with `key`. In order:
//  - mends the check value makes sure: damage of the check value alone, one
//    byte it locates where the body showed the damage (or where the mended
//    set is the save before's), line ends a tool rewrote, a text-mode
//    copy's line ends it chooses back, line ends over a byte the damage
//    made one of them;
//  - then the file is read line by line (bytes a tool or the damage moved
//    set back in place); with a save before, the sets the damage touched
//    are taken from it, and where the check value confirms that reading,
//    it is the file as saved;
//  - one byte the check value locates where every line read whole, mended;
//  - else what the damage cannot have touched is read from the file, and
//    the rest from the save before, told by name; a player the save before
//    holds and the file does not is brought back where the damage may have
//    taken it, and told.
// What else tells what a damaged file held: its save before (its sets, read
// whole), and the values the application gives a new player and the shared
// set, whose names tell a player's values from the shared set's.
struct RecoveryHints {
    const ProfileSets* before = nullptr;
    const CProfileParameters* sharedDefaults = nullptr;
    const CProfileParameters* playerDefaults = nullptr;
};

[[nodiscard]] ProfileRecovery recoverProfileFile(const std::vector<uint8_t>& stored, std::string_view key,
                                                 bool userFile, const RecoveryHints& hints);

// The plain body of the stored file `stored`: its bytes before the check
// value, descrambled with `key`.
[[nodiscard]] std::vector<uint8_t> plainBodyOf(const std::vector<uint8_t>& stored, std::string_view key);
