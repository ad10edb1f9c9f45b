#include "engine/content/ProfileRecovery.h"

#include "engine/content/CProfileParameters.h"
#include "engine/content/ProfileDamage.h"
#include "engine/content/ProfileRecoveryState.h"
#include "engine/content/ProfileStoredForm.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// A run of at least this many bytes of the key's own bytes, each XORed with
// one value, is what a run of zeros (or of any one byte) stored over the
// file reads as: text without a bracket or a quote, which would read whole.
// Written text holds no such run (its every other byte is mostly 0, the
// key's bytes are not).
constexpr std::size_t kFillRun = 16;

// Calls `run(begin, end)` for each such run of `plain`.
template <typename Run> void forEachFillRun(const std::vector<uint8_t>& plain, std::string_view key, Run&& run) {
    if (key.empty())
        return;
    // What each byte was stored as, the key index running on beside it.
    std::size_t begin = 0;
    std::size_t k = 0;
    uint8_t last = plain.empty() ? 0 : uint8_t(plain[0] ^ uint8_t(key[0]));
    for (std::size_t i = 1; i <= plain.size(); ++i) {
        if (i < plain.size()) {
            if (++k == key.size())
                k = 0;
            const uint8_t stored = uint8_t(plain[i] ^ uint8_t(key[k]));
            const bool same = stored == last;
            last = stored;
            if (same)
                continue;
        }
        if (i - begin >= kFillRun)
            run(begin, i);
        begin = i;
    }
}

bool holdsFillRun(const std::vector<uint8_t>& plain, std::string_view key) {
    bool any = false;
    forEachFillRun(plain, key, [&any](std::size_t, std::size_t) { any = true; });
    return any;
}

} // namespace

bool unmakeFillRuns(std::vector<uint8_t>& plain, std::string_view key) {
    bool any = false;
    forEachFillRun(plain, key, [&](std::size_t begin, std::size_t end) {
        // Whole characters, past the mark.
        for (std::size_t i = std::max<std::size_t>(2, begin & ~std::size_t(1)); i < end + (end & 1) && i < plain.size();
             ++i)
            plain[i] = 0;
        any = true;
    });
    return any;
}

ProfileSets firstOfEach(ProfileSets sets) {
    ProfileSets kept;
    bool shared = false;
    std::unordered_set<std::u16string> names;
    for (ProfileSet& set : sets) {
        if (set.shared ? std::exchange(shared, true)
                       : set.name.empty() || !names.insert(std::u16string(set.name.view())).second)
            continue;
        kept.push_back(std::move(set));
    }
    return kept;
}

ProfileSets setsOf(const std::vector<uint8_t>& plain, bool userFile) {
    return firstOfEach(readProfileSets(plain.data(), plain.size(), userFile));
}

bool sameValues(const ProfileSet& a, const ProfileSet& b) {
    return a.shared == b.shared && a.name == b.name && a.values && b.values && a.values->equals(*b.values);
}

ProfileRecovery finished(const RecoveryState& state, Mended mended) {
    ProfileRecovery recovery;
    recovery.report.outcome =
        mended.sure ? ProfileReadReport::Outcome::Mended : ProfileReadReport::Outcome::MendedUnsure;
    recovery.report.mend = mended.how;
    recovery.sets = setsOf(mended.plain, state.userFile);
    recovery.oneBit = mended.oneBit;
    if (!mended.sure)
        recovery.report.mendedPlayers = std::move(mended.players);
    return recovery;
}

void RecoveryState::askBefore() {
    if (std::exchange(beforeAsked, true) || !hints.before)
        return;
    before = hints.before();
    if (before)
        beforeIndex = HolderIndex(*before);
}

const ProfileSet* RecoveryState::beforeOf(const ProfileSet& set) const {
    const std::optional<std::size_t> at = before ? beforeIndex.find(set) : std::nullopt;
    return at ? &(*before)[*at] : nullptr;
}

std::optional<std::size_t> RecoveryState::beforeIndexOf(const ProfileSet* set) const {
    if (!set)
        return std::nullopt;
    return std::size_t(set - before->data());
}

bool RecoveryState::wholeBody(const std::vector<uint8_t>& plain) const {
    return isWholeProfileBody(plain) && !holdsFillRun(plain, key);
}

ProfileRecovery recoverProfileFile(const std::vector<uint8_t>& stored, std::string_view key, bool userFile,
                                   const RecoveryHints& hints) {
    RecoveryState state(stored, key, userFile, hints);
    const std::vector<uint8_t> plain = plainBodyOf(stored, key);
    const bool hasCheckValue = stored.size() >= kProfileCheckValueSize;
    const bool wholeAsItLay = state.wholeBody(plain);

    // With a save before, the recovery (which confirms or tells by name) is
    // taken over a mend the check value alone vouches for.
    std::optional<Mended> unsure;
    if (hasCheckValue) {
        if (std::optional<Mended> mended = mendFileEnd(state))
            return finished(state, std::move(*mended));
        if (std::optional<Mended> mended = mendStart(state))
            return finished(state, std::move(*mended));
        // Where the lines show more damage than one byte makes, the check
        // value is not asked where one lies.
        std::optional<Mended> oneByte;
        if (withinOneByteOfAWholeBody(plain))
            oneByte = mendOneByte(state, plain, storedCheckValue(stored), wholeAsItLay);
        if (std::optional<Mended> mended = std::move(oneByte)) {
            // A byte the check value locates in a body that reads whole is
            // no line end a tool moved.
            if (mended->sure)
                return finished(state, std::move(*mended));
            state.askBefore();
            if (!state.before)
                unsure = std::move(mended);
        }
    }
    if (!unsure) {
        for (const auto attempt : {&mendLineEnds, &mendLineEndChoices, &mendLineEndsAroundAByte}) {
            std::optional<Mended> mended = attempt(state, wholeAsItLay);
            if (!mended)
                continue;
            if (mended->sure)
                return finished(state, std::move(*mended));
            // Unsure, and checked as it was made: taken where no save before
            // can do better.
            state.askBefore();
            if (!state.before)
                return finished(state, std::move(*mended));
            break;
        }
    }
    return readWhatIsLeft(state, plain, std::move(unsure));
}
