#include "engine/content/CProfileParameters.h"
#include "engine/content/Crc32.h"
#include "engine/content/ProfileDamage.h"
#include "engine/content/ProfileLineEnds.h"
#include "engine/content/ProfileRecoveryState.h"
#include "engine/content/ProfileStoredForm.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The mends the check value makes sure (or, for one byte in a body that
// reads whole, likely): each gives back the file as it was stored, or
// nothing.

namespace {

using Mend = ProfileReadReport::Mend;

// A mend the check value alone places (one byte in a body whose every line
// read whole) is taken only where damage of several bytes elsewhere leaves
// a check value one byte explains less often than once in this many such
// damages: about 255 × size / 2^32 of them do, as a byte of the body may be
// changed in 255 ways, each giving a check value of its own.
constexpr uint64_t kUnsureMendOdds = 1000;

// Whether, in a body of `size` bytes, such luck is rarer than once in
// kUnsureMendOdds: below 16,843 bytes.
constexpr bool luckRarerThanStated(std::size_t size) {
    return uint64_t(255) * uint64_t(size) * kUnsureMendOdds < (uint64_t(1) << 32);
}

// The start every body of this file starts with, stored: its mark, the
// declaration, the root, the shared set's opening and its values'.
std::vector<uint8_t> storedStart(const RecoveryState& state) {
    std::vector<uint8_t> start =
        profileBodyOf(state.userFile ? u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n\t<CommonProfile>\r\n"
                                       u"\t\t<Parameters>\r\n"
                                     : u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n\t<GlobalProfile>\r\n"
                                       u"\t\t<Parameters>\r\n");
    scrambleProfileBytes(start.data(), start.size(), state.key);
    return start;
}

// Whether a mend the check value alone vouches for keeps every set the
// file as it lay (`shown`, whole) shows: the shared set and the players,
// in their order, none lost (the mended byte may give back a set's
// holder, or change the one name it lies in), and no set's end lost (a
// set of the mended body holds each of its values' names once). Names
// in `mended.players` exactly the players whose values (or active flag)
// it changed.
bool keepsWhatTheFileShows(const RecoveryState& state, Mended& mended, const std::vector<uint8_t>& shown) {
    const ProfileSets as = readProfileSets(shown.data(), shown.size(), state.userFile);
    const ProfileSets after = readProfileSets(mended.plain.data(), mended.plain.size(), state.userFile);
    const auto same = [](const ProfileSet& a, const ProfileSet& b) {
        return a.shared == b.shared && (a.shared || a.name == b.name);
    };
    if (after.size() == as.size()) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < as.size(); ++i)
            differing += same(as[i], after[i]) ? 0 : 1;
        if (differing > 1)
            return false;
    } else if (after.size() == as.size() + 1) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < after.size() && k < as.size(); ++i)
            k += same(as[k], after[i]) ? 1 : 0;
        if (k != as.size())
            return false;
    } else {
        return false;
    }
    for (const BodySet& set : readBodySets(mended.plain).sets)
        if (set.holder == BodySet::Holder::Unknown || set.touched)
            return false;
    mended.players.clear();
    const HolderIndex asIndex(as);
    for (const ProfileSet& set : firstOfEach(after)) {
        if (set.shared)
            continue;
        const std::optional<std::size_t> at = asIndex.find(set);
        const ProfileSet* was = at ? &as[*at] : nullptr;
        if (!was || !sameProfileSet(*was, set))
            mended.players.push_back(set.name);
    }
    return true;
}

} // namespace

// A line end a tool put after the check value (a newline, or CR LF,
// that an editor or a text tool appends), or took from it (a check
// value whose last byte is 0x0A or 0x0D, taken for the text's last
// line end): the check value confirms the file as it was stored. A
// pass of the check value for each of at most three forms.
std::optional<Mended> mendFileEnd(const RecoveryState& state) {
    const std::size_t size = state.stored.size();
    std::vector<std::vector<uint8_t>> forms;
    const auto endsWith = [&](std::initializer_list<uint8_t> end) {
        return size >= end.size() + kProfileCheckValueSize &&
               std::equal(end.begin(), end.end(), state.stored.end() - std::ptrdiff_t(end.size()));
    };
    for (const std::initializer_list<uint8_t> end : {std::initializer_list<uint8_t>{0x0D, 0x0A}, {0x0A}, {0x0D}})
        if (endsWith(end))
            forms.emplace_back(state.stored.begin(), state.stored.end() - std::ptrdiff_t(end.size()));
    // Every file the store writes is of an even size: an odd one may
    // have lost its last byte.
    if (size % 2 == 1)
        for (const uint8_t end : {uint8_t(0x0A), uint8_t(0x0D)}) {
            forms.push_back(state.stored);
            forms.back().push_back(end);
        }
    for (const std::vector<uint8_t>& file : forms) {
        if (!holdsItsCheckValue(file, state.key))
            continue;
        std::vector<uint8_t> plain = plainBodyOf(file, state.key);
        if (state.wholeBody(plain))
            return Mended{std::move(plain), Mend::LineEnds, true, {}, false};
    }
    return std::nullopt;
}

// One to three bytes taken out of or put into the start every body
// starts with (a damaged sector's first bytes, a copy that lost or
// doubled a few): every byte after them lies under another key byte,
// and no line reads. The start is known, so what was taken out is put
// back from it; the bytes after it in the start show how many moved, and
// the check value confirms the file so made. The file with the start
// set right (`state.startSetRight`) is read past other damage; a few
// comparisons over the start, and a pass over the file for each count
// that fits, so a hostile file costs no more than reading it.
std::optional<Mended> mendStart(RecoveryState& state) {
    const std::vector<uint8_t> start = storedStart(state);
    const std::size_t known = start.size();
    std::size_t first = 0;
    while (first < known && first < state.stored.size() && state.stored[first] == start[first])
        ++first;
    // As written, or moved past where a few bytes can show it.
    constexpr std::size_t kShown = 16;
    if (first == known || first + 3 + kShown > known || state.stored.size() < known + kProfileCheckValueSize)
        return std::nullopt;
    for (const int moved : {1, 2, 3, -1, -2, -3}) {
        // Taken out (moved > 0): the start's bytes from `first + moved`
        // on stand at `first`; put in: at `first + |moved|`.
        const std::size_t count = std::size_t(moved > 0 ? moved : -moved);
        bool fits = true;
        for (std::size_t i = first; fits && i + count < known; ++i)
            fits = moved > 0 ? state.stored[i] == start[i + count] : state.stored[i + count] == start[i];
        if (!fits)
            continue;
        std::vector<uint8_t> file(start);
        const std::size_t from = moved > 0 ? known - count : known + count;
        file.insert(file.end(), state.stored.begin() + std::ptrdiff_t(from), state.stored.end());
        if (holdsItsCheckValue(file, state.key))
            return Mended{plainBodyOf(file, state.key), Mend::ReadPastDamage, true, {}, false};
        if (state.startSetRight.empty())
            state.startSetRight = std::move(file);
    }
    return std::nullopt;
}

// One damaged byte, the usual damage of a disk or of memory, located by
// the check value and mended where the body then reads whole. Sure where
// the body showed the damage (a line that did not read whole, and reads
// whole once mended), or where the damage was the check value's alone
// (the body read whole, and the check value differed in one byte), or
// where the sets the mend changed are the save before's. Otherwise it
// rests on the check value alone, which damage of several bytes
// elsewhere misleads as often as one of the 255 × size changes of one
// byte happens to explain the check value (luckRarerThanStated): taken
// only where that is rarer than once in kUnsureMendOdds, and it keeps
// every set the file shows.
std::optional<Mended> mendOneByte(RecoveryState& state, const std::vector<uint8_t>& plain, uint32_t checkValue,
                                  bool wholeAsItLay) {
    const Crc32ByteDamage damage = findCrc32ByteDamage(plain.data(), plain.size(), checkValue);
    const bool oneBit = (damage.flip & (damage.flip - 1)) == 0;
    if (damage.where == Crc32ByteDamage::Where::CheckValue) {
        if (!wholeAsItLay)
            return std::nullopt;
        return Mended{plain, Mend::CheckValue, true, {}, oneBit};
    }
    if (damage.where != Crc32ByteDamage::Where::Data)
        return std::nullopt;
    Mended mended{plain, Mend::OneByte, !wholeAsItLay, {}, oneBit};
    mended.plain[damage.position] ^= damage.flip;
    // A byte whose mend leaves a line that does not read whole is not
    // what was damaged (the file was written whole): several bytes were,
    // and one byte there explains the check value by chance.
    if (!state.wholeBody(mended.plain))
        return std::nullopt;
    if (!mended.sure) {
        // The sets the mend changed, and whether the save before holds
        // them as mended.
        state.askBefore();
        const ProfileSets as = setsOf(plain, state.userFile);
        const ProfileSets after = setsOf(mended.plain, state.userFile);
        bool vouched = state.before != nullptr;
        bool changedAny = false;
        const HolderIndex asIndex(as);
        for (const ProfileSet& set : after) {
            const std::optional<std::size_t> at = asIndex.find(set);
            const ProfileSet* was = at ? &as[*at] : nullptr;
            if (was && sameProfileSet(*was, set))
                continue;
            changedAny = true;
            const ProfileSet* old = state.beforeOf(set);
            vouched = vouched && old && sameValues(*old, set);
        }
        mended.sure = changedAny && vouched;
        if (!mended.sure && (!luckRarerThanStated(plain.size()) || !keepsWhatTheFileShows(state, mended, plain)))
            return std::nullopt;
    }
    return mended;
}

// Line ends a tool that took the stored file for text rewrote, as the
// check value confirms. Sure where the body did not read whole as it lay
// and does once given back (a file never written whole, that the check
// value alone confirms, is not).
std::optional<Mended> mendLineEnds(RecoveryState& state, bool wholeAsItLay) {
    const std::vector<uint8_t> restored = restoreStoredLineEnds(state.stored, state.key);
    if (restored.empty())
        return std::nullopt;
    Mended mended{plainBodyOf(restored, state.key), Mend::LineEnds, false, {}, false};
    mended.sure = !wholeAsItLay && isWholeProfileBody(mended.plain);
    return mended;
}

// A copy that wrote 0x0D 0x0A for every 0x0D and 0x0A, or turned every
// 0x0D into 0x0A, given back where the check value chooses each byte; the
// lines of the save before help choose, read and gathered only once a
// choice asks (a file that is no such copy asks none).
std::optional<Mended> mendLineEndChoices(RecoveryState& state, bool) {
    std::unordered_set<std::u16string> beforeLines;
    bool gathered = false;
    const auto known = [&](std::u16string_view line) {
        if (!std::exchange(gathered, true)) {
            state.askBefore();
            std::vector<uint8_t> body;
            if (state.before && writeProfileSets(*state.before, state.userFile, body)) {
                const std::u16string text = profileBodyText(body);
                for (std::size_t begin = 0; begin < text.size();) {
                    std::size_t end = text.find(u"\r\n", begin);
                    end = end == std::u16string::npos ? text.size() : end;
                    beforeLines.insert(text.substr(begin, end - begin));
                    begin = end + 2;
                }
            }
        }
        return beforeLines.count(std::u16string(line)) > 0;
    };
    state.choices = chooseLineEnds(state.stored, state.key, known);
    if (state.choices.restored.empty())
        return std::nullopt;
    return Mended{plainBodyOf(state.choices.restored, state.key), Mend::LineEndChoices, true, {}, false};
}

// Line ends a tool rewrote, over a byte that the damage had made 0x0D or
// 0x0A.
std::optional<Mended> mendLineEndsAroundAByte(RecoveryState& state, bool) {
    const LineEndsAroundAByte restored = restoreLineEndsAroundADamagedByte(state.stored, state.key);
    if (restored.file.empty())
        return std::nullopt;
    Mended mended{plainBodyOf(restored.file, state.key), Mend::LineEndsAndByte, restored.sure, {}, false};
    if (!mended.sure) {
        // Every line read whole before the byte was mended: what it
        // changed is told, as of a byte mended in a file alone.
        std::vector<uint8_t> shown = mended.plain;
        shown[restored.position] ^= restored.flip;
        if (!keepsWhatTheFileShows(state, mended, shown))
            return std::nullopt;
    }
    return mended;
}
