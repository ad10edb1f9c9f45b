#pragma once

#include "engine/content/ProfileLineEnds.h"
#include "engine/content/ProfileRecovery.h"
#include "engine/content/ProfileSets.h"
#include "engine/core/CArray.h"
#include "engine/core/CStringW.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// The parts of reading a damaged file (recoverProfileFile), and what they
// share: each attempt is tried in turn on one RecoveryState.

// Where the sets of a list stand by holder, found without a search: the
// first shared set and the first player of each name, as the manager takes
// them. Names are views of the sets' own, which stay as they are.
class HolderIndex {
public:
    HolderIndex() = default;
    explicit HolderIndex(const ProfileSets& sets)
        : HolderIndex(sets.size(), [&sets](std::size_t i) -> const ProfileSet& { return sets[i]; }) {}
    // The sets `setAt(0)` to `setAt(count - 1)`.
    template <typename SetAt> HolderIndex(std::size_t count, SetAt&& setAt) {
        for (std::size_t i = 0; i < count; ++i) {
            const ProfileSet& set = setAt(i);
            if (set.shared)
                m_shared = m_shared ? m_shared : i;
            else
                m_players.emplace(set.name.view(), i);
        }
    }
    // Where the set of the holder of `set` stands; none when none does.
    [[nodiscard]] std::optional<std::size_t> find(const ProfileSet& set) const {
        if (set.shared)
            return m_shared;
        const auto found = m_players.find(set.name.view());
        return found == m_players.end() ? std::nullopt : std::optional<std::size_t>(found->second);
    }
    [[nodiscard]] std::optional<std::size_t> shared() const { return m_shared; }

private:
    std::optional<std::size_t> m_shared;
    std::unordered_map<std::u16string_view, std::size_t> m_players;
};

// What the attempts share: the file, how it is read, the save before once
// one asks for it, and what an attempt leaves for the reading past the
// damage.
struct RecoveryState {
    RecoveryState(const std::vector<uint8_t>& stored, std::string_view key, bool userFile, const RecoveryHints& hints)
        : stored(stored), key(key), userFile(userFile), hints(hints) {}

    // Reads the save before, the first time one asks: a sure mend does not.
    void askBefore();
    // The save before's set of the holder of `set`: the first, as a search
    // of it finds; and where a set of it stands in it.
    [[nodiscard]] const ProfileSet* beforeOf(const ProfileSet& set) const;
    [[nodiscard]] std::optional<std::size_t> beforeIndexOf(const ProfileSet* set) const;
    // A whole body as the writer writes one, where no run of the key's own
    // bytes lies.
    [[nodiscard]] bool wholeBody(const std::vector<uint8_t>& plain) const;

    const std::vector<uint8_t>& stored;
    std::string_view key;
    bool userFile;
    RecoveryHints hints;
    // The save before, once asked for (null: none stands), and where each
    // holder first stands in it.
    const ProfileSets* before = nullptr;
    bool beforeAsked = false;
    HolderIndex beforeIndex;
    // A text-mode copy's line ends as far as they could be chosen back.
    LineEndChoices choices;
    // The file with one to three bytes taken out of its start or put into
    // it set right, where its check value did not confirm it.
    std::vector<uint8_t> startSetRight;
};

// What an attempt made of the file: the body it reads as, how it was
// mended, whether that is sure, and the byte it changed.
struct Mended {
    std::vector<uint8_t> plain;
    ProfileReadReport::Mend how = ProfileReadReport::Mend::None;
    bool sure = false;
    // Not sure: the players whose values the mend changed.
    CArray<CStringW> players;
    bool oneBit = false;
};

// The sets of `plain` as the manager takes them: the first shared set, and
// the first player of each name, that name not empty.
[[nodiscard]] ProfileSets firstOfEach(ProfileSets sets);
[[nodiscard]] ProfileSets setsOf(const std::vector<uint8_t>& plain, bool userFile);
// The same holder, name and values (the active flag aside).
[[nodiscard]] bool sameValues(const ProfileSet& a, const ProfileSet& b);
// `plain` with each run of the key's own bytes (what zeros, or any one
// byte, stored over the file read as) made characters no line holds whole:
// the lines it lies in are damaged lines. True when there was one.
bool unmakeFillRuns(std::vector<uint8_t>& plain, std::string_view key);
// The recovery a mend gives.
[[nodiscard]] ProfileRecovery finished(const RecoveryState& state, Mended mended);

// The mends (ProfileMends.cpp), each the file as it was stored, or none: a
// line end a tool put after the check value or took from it; one to three
// bytes taken out of the start or put into it; one byte the check value
// locates; line ends a tool rewrote, a text-mode copy's line ends chosen
// back, line ends over or beside one damaged byte.
[[nodiscard]] std::optional<Mended> mendFileEnd(const RecoveryState& state);
[[nodiscard]] std::optional<Mended> mendStart(RecoveryState& state);
[[nodiscard]] std::optional<Mended> mendOneByte(RecoveryState& state, const std::vector<uint8_t>& plain,
                                                uint32_t checkValue, bool wholeAsItLay);
[[nodiscard]] std::optional<Mended> mendLineEnds(RecoveryState& state, bool wholeAsItLay);
[[nodiscard]] std::optional<Mended> mendLineEndChoices(RecoveryState& state, bool wholeAsItLay);
[[nodiscard]] std::optional<Mended> mendLineEndsAroundAByte(RecoveryState& state, bool wholeAsItLay);

// What the damaged body `plain` is read as past a mend (ProfileReadPast.cpp):
// confirmed by the check value, or `unsure` (a mend the check value alone
// places) where no reading confirms, or what can be read, told.
[[nodiscard]] ProfileRecovery readWhatIsLeft(RecoveryState& state, const std::vector<uint8_t>& plain,
                                             std::optional<Mended> unsure);
