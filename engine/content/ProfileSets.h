#pragma once

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CProfileParameters;

// The sets a profile file holds, as they stand in its plain body: the
// shared set ("CommonProfile" in the players' file, "GlobalProfile" in the
// common one) and, in the players' file, one set per player in file order.
struct ProfileSet {
    bool shared = false;
    // The player's name; empty for the shared set.
    CStringW name;
    bool active = false;
    // Owned by no manager.
    CRefHandle<CProfileParameters> values;
};
using ProfileSets = std::vector<ProfileSet>;

// The sets of the plain body `bytes` (XML in any encoding the reader
// takes), in file order: each "CommonProfile" (or, with `userFile` false,
// "GlobalProfile") element as the shared set, and in the players' file each
// "Profile" element with its "Name" and whether its "Active" is "true".
// Nothing else is taken; a player's name may be empty or repeat (the
// manager takes the first of a name).
[[nodiscard]] ProfileSets readProfileSets(const void* bytes, std::size_t count, bool userFile);

// `sets` written as the plain body of a profile file, as every save writes
// it (UTF-16 with its mark, the declaration, a tag a line): the shared set
// first (empty when `sets` holds none), then the players in their order.
// False when the writer failed.
[[nodiscard]] bool writeProfileSets(const ProfileSets& sets, bool userFile, std::vector<uint8_t>& out);
// The same, telling where in `out` each part's lines end: the start (the
// mark, the declaration and the root's opening), the shared set, then each
// player written (each set of `sets` but the shared ones, that holds
// values), in order; the root's end follows the last.
[[nodiscard]] bool writeProfileSets(const ProfileSets& sets, bool userFile, std::vector<uint8_t>& out,
                                    std::vector<std::size_t>* ends);

// The same holder, name, values and active flag.
[[nodiscard]] bool sameProfileSet(const ProfileSet& a, const ProfileSet& b);

// The first shared set of `sets`; null when none is.
[[nodiscard]] const ProfileSet* findSharedSet(const ProfileSets& sets);
