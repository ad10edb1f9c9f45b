#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CStringW.h"

#include <cstdint>

// What the last read of a profile file found: an outcome, and beside it what
// the player is told. Past a mend the check value makes sure, what is told
// follows from what was read, compared with the save before (where one
// stands) and with the sets the damaged file still shows.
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
        // and after, and nothing the file shows was lost by it: the check
        // value alone places it, in a file small enough that several
        // damaged bytes elsewhere mislead it less often than once in 1,000
        // such damages.
        MendedUnsure,
        // Damaged past a sure mend: what the damage cannot have touched is
        // read from it, the rest from the save before where that holds it.
        Recovered,
        // Missing, beside a save before that reads whole (or is mended as
        // the check value makes sure): read from that, every set as saved
        // before its last change.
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
        // Line ends a tool rewrote over a byte the damage had made one, or
        // beside one damaged byte.
        LineEndsAndByte,
        // The sets the damage touched, from the save before, as the check
        // value confirms.
        SaveBefore,
        // What was read past the damage (where no value lay, or with bytes
        // a tool or the damage moved set back in place), as the check value
        // confirms.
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

    // MendedUnsure: exactly the players whose values the mend changed (none:
    // a setting).
    CArray<CStringW> mendedPlayers;
    // Recovered: the players read as saved before their last change (the
    // damage touched them, or may have taken them); those the damaged file
    // does not show at all come first, `broughtBack` of them (a player the
    // person removed in the last save may be among them). Read in place of
    // a missing file (`fromSaveBefore`): every player read, but those named
    // in another list. And whether the shared set was read so.
    CArray<CStringW> savedBeforePlayers;
    uint32_t broughtBack = 0;
    bool sharedSavedBefore = false;
    // Recovered: the players some of whose values could not be read (no
    // save before holds them), in file order.
    CArray<CStringW> damagedPlayers;
    // Recovered: the players read from the damaged file that nothing could
    // check: the save before does not hold them (added since), or holds
    // them otherwise where the check value could not confirm the file.
    CArray<CStringW> uncheckedPlayers;
    // Recovered: how many sets the file shows, none of which was read, whose
    // names could not be read (a player whose opening line went with the
    // name on it).
    uint32_t unreadPlayers = 0;
    // Recovered: the file showed no set at all (no player's nor the shared
    // set's lines read whole), and no save before held them: every player
    // it held is lost.
    bool noSetShown = false;
    // The save before was asked for what the damage took, and is there but
    // could not be read (damaged as well, or failing): it helped with
    // nothing.
    bool saveBeforeUnread = false;
    // Recovered: the shared settings could not be read from the file, and no
    // save before holds them: they are as a new start has them.
    bool sharedLost = false;
    // Recovered: the file ends early; what was saved after the cut could
    // not be read from it.
    bool cutShort = false;
    // Recovered: it is a copy a program made as text, which stops where such
    // a copy stops (at a byte 0x1A).
    bool textCopyCut = false;
    // Recovered: some of the damage could not be placed (it left every line
    // it touched whole), so what was read from the file, past what is named,
    // may differ from what was saved.
    bool unlocated = false;

    // Saves leave it as it is: it could not be read, or it is damaged and no
    // copy of it could be kept. A save tries again first.
    bool held = false;
    // The file was missing, and what was read came from its save before
    // (whole, or damaged and read as a damaged file is), or the save before
    // is what could not be read.
    bool fromSaveBefore = false;
    // Where the damaged file was copied; empty when no copy was made.
    CStringW copy;
    // Why it could not be read (as the system says it); empty when it was
    // read, damaged or not, or is missing.
    CStringW problem;
};
