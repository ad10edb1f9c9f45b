#include "engine/content/ProfileLineEnds.h"

#include "engine/content/Crc32.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace {

constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kFeed = 0x0A;
constexpr std::size_t kTrailerSize = 4;
// Changes tried in each direction, and the most places a change is looked
// for at: a file of many players holds a few dozen 0x0A bytes.
constexpr uint32_t kCandidates = 4096;
constexpr std::size_t kMostPlaces = 256;

uint32_t readLe32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The stored file without the 0x0D bytes that may have been put in or lost
// (the skeleton), the places where one may stand (before the byte at each
// place), and the fewest and most of them a candidate puts back.
struct Search {
    std::vector<uint8_t> skeleton;
    std::vector<std::size_t> places;
    uint32_t fewest = 0;
    uint32_t most = 0;
};

// Tries the candidates of `search` against the check value. Each candidate
// is the skeleton with a 0x0D before the places of one subset. The CRC is
// linear in the bytes: each byte adds to the check value what it leaves in
// the register once the bytes after it have stepped it to the end. A run of
// the skeleton between two places, read under the key as shifted by the
// 0x0D bytes before it, adds the same whatever comes before it, stepped on
// by the 0x0D bytes after it; so a candidate's check value is put together
// from a few numbers made once for each place, and costs a few operations
// for each 0x0D it puts back, not a pass over the file. A candidate is
// taken when `accepts(difference, bodySize)` (the difference of its body's
// CRC-32 and the stored one) answers true; `take(file)` gets it, and
// answers whether the search is done.
template <class Accepts, class Take>
void tryCandidates(const Search& search, std::string_view key, uint32_t& budget, Accepts&& accepts, Take&& take) {
    const std::vector<uint8_t>& skeleton = search.skeleton;
    if (skeleton.size() < kTrailerSize)
        return;
    const std::size_t bodyEnd = skeleton.size() - kTrailerSize;
    const uint32_t stored = readLe32(skeleton.data() + bodyEnd);
    // A 0x0D put back inside the check value would make another four bytes
    // the check value; those places are not tried.
    std::vector<std::size_t> places;
    for (std::size_t place : search.places)
        if (place <= bodyEnd && places.size() < kMostPlaces)
            places.push_back(place);
    if (places.size() < search.fewest)
        return;
    const uint32_t shifts = search.most + 1;
    // Boundary j (0 to places + 1): the skeleton's start, each place, the
    // body's end.
    const std::size_t boundaries = places.size() + 2;
    const auto boundary = [&](std::size_t j) {
        return j == 0 ? std::size_t(0) : j <= places.size() ? places[j - 1] : bodyEnd;
    };
    // What the skeleton from boundary j to the end adds under the key
    // shifted by s, for each s; what a 0x0D at place j (boundary j) adds
    // under a shift of s.
    std::vector<uint32_t> fromBoundary(shifts * boundaries, 0);
    std::vector<uint32_t> returnAt(shifts * boundaries, 0);
    uint8_t block[1024];
    for (std::size_t j = boundaries - 1; j-- > 0;) {
        const std::size_t begin = boundary(j);
        const std::size_t end = boundary(j + 1);
        for (uint32_t shift = 0; shift < shifts; ++shift) {
            uint32_t reg = 0;
            for (std::size_t at = begin; at < end;) {
                std::size_t count = 0;
                for (; count < sizeof block && at < end; ++count, ++at)
                    block[count] = skeleton[at] ^ uint8_t(key[(at + shift) % key.size()]);
                reg = updateCrc32Register(reg, block, count);
            }
            fromBoundary[shift * boundaries + j] =
                fromBoundary[shift * boundaries + j + 1] ^ shiftCrc32Register(reg, bodyEnd - end);
            if (j > 0) {
                const uint8_t plain = kReturn ^ uint8_t(key[(begin + shift) % key.size()]);
                returnAt[shift * boundaries + j] =
                    shiftCrc32Register(updateCrc32Register(0, &plain, 1), bodyEnd - begin);
            }
        }
    }
    // The register's start, all ones, stepped over the body of each length,
    // and the steps over the few 0x0D bytes after a run.
    std::vector<Crc32Shift> after;
    for (uint32_t count = 0; count < shifts; ++count)
        after.emplace_back(count);
    std::vector<uint32_t> start(shifts);
    start[0] = shiftCrc32Register(0xFFFFFFFFu, bodyEnd);
    for (uint32_t count = 1; count < shifts; ++count)
        start[count] = after[1].apply(start[count - 1]);

    // The chosen places, as indices into `places`, in increasing order.
    std::vector<std::size_t> chosen;
    const auto difference = [&] {
        const std::size_t count = chosen.size();
        uint32_t reg = start[count];
        std::size_t from = 0;
        for (std::size_t k = 0; k <= count; ++k) {
            // The run from the last chosen place (or the start) to the next
            // (or the end), under a shift of k, then a 0x0D under it.
            const std::size_t to = k < count ? chosen[k] + 1 : boundaries - 1;
            reg ^= after[count - k].apply(fromBoundary[k * boundaries + from] ^ fromBoundary[k * boundaries + to]);
            if (k < count)
                reg ^= after[count - k - 1].apply(returnAt[k * boundaries + to]);
            from = to;
        }
        return (reg ^ 0xFFFFFFFFu) ^ stored;
    };
    for (uint32_t count = search.fewest; count <= search.most && count <= places.size(); ++count) {
        chosen.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            chosen[i] = i;
        for (;;) {
            if (budget == 0)
                return;
            --budget;
            if (accepts(difference(), bodyEnd + count)) {
                std::vector<uint8_t> file;
                file.reserve(skeleton.size() + count);
                std::size_t next = 0;
                for (std::size_t at = 0; at < skeleton.size(); ++at) {
                    if (next < chosen.size() && places[chosen[next]] == at) {
                        file.push_back(kReturn);
                        ++next;
                    }
                    file.push_back(skeleton[at]);
                }
                if (take(std::move(file)))
                    return;
            }
            // The next subset of `count` places, in order.
            std::size_t i = count;
            while (i > 0 && chosen[i - 1] == places.size() - count + i - 1)
                --i;
            if (i == 0)
                break;
            ++chosen[i - 1];
            for (std::size_t j = i; j < count; ++j)
                chosen[j] = chosen[j - 1] + 1;
        }
    }
}

// The search for 0x0D bytes put in before 0x0A bytes: the skeleton lacks
// the 0x0D of every 0x0D 0x0A; all of them were put in, or all but the few
// that the file held.
Search insertedReturns(const std::vector<uint8_t>& stored, uint32_t most) {
    Search search;
    search.skeleton.reserve(stored.size());
    for (std::size_t at = 0; at < stored.size(); ++at) {
        if (stored[at] == kReturn && at + 1 < stored.size() && stored[at + 1] == kFeed) {
            search.places.push_back(search.skeleton.size());
            continue;
        }
        search.skeleton.push_back(stored[at]);
    }
    search.fewest = 0;
    search.most = most;
    return search;
}

// The search for 0x0D bytes taken out before 0x0A bytes: the skeleton is
// the file; one to three of its 0x0A bytes had one before them.
Search lostReturns(const std::vector<uint8_t>& stored) {
    Search search;
    search.skeleton = stored;
    for (std::size_t at = 0; at < stored.size(); ++at)
        if (stored[at] == kFeed)
            search.places.push_back(at);
    search.fewest = 1;
    search.most = 3;
    return search;
}

// True when the body of `stored`, descrambled with `key` as shifted by
// `shift` 0x0D bytes taken out before it, ends with the line that ends the
// root, as the writer ends every body, but for one byte at most (the one
// damaged byte may lie there).
bool endsAsWritten(const std::vector<uint8_t>& stored, std::string_view key, std::size_t shift) {
    constexpr std::u16string_view kEnding = u"</Profiles>\r\n";
    const std::size_t size = 2 * kEnding.size();
    if (stored.size() < kTrailerSize + size)
        return false;
    const std::size_t begin = stored.size() - kTrailerSize - size;
    int differing = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = kEnding[i / 2];
        const uint8_t expected = uint8_t(i % 2 == 0 ? c & 0xFF : c >> 8);
        if (uint8_t(stored[begin + i] ^ uint8_t(key[(begin + i + shift) % key.size()])) != expected)
            ++differing;
    }
    return differing <= 1;
}

} // namespace

std::vector<uint8_t> restoreStoredLineEnds(const std::vector<uint8_t>& stored, std::string_view key) {
    if (key.empty() || stored.size() < kTrailerSize + 1)
        return {};
    // 0x0D bytes put in: all of them, or all but one or two the file held
    // (a file holds one 0x0D 0x0A in every few hundred 0x0A bytes).
    const Search inserted = insertedReturns(stored, 2);
    // 0x0D bytes taken out: one to three of the 0x0A bytes had one before.
    const Search lost = lostReturns(stored);
    std::vector<uint8_t> found;
    for (const Search* search : {&inserted, &lost}) {
        if (search->places.empty())
            continue;
        uint32_t budget = kCandidates;
        tryCandidates(
            *search, key, budget, [](uint32_t difference, std::size_t) { return difference == 0; },
            [&found](std::vector<uint8_t>&& file) {
                found = std::move(file);
                return true;
            });
        if (!found.empty())
            return found;
    }
    return {};
}

std::vector<std::vector<uint8_t>> lineEndFormsWithOneDamagedByte(const std::vector<uint8_t>& stored,
                                                                 std::string_view key, std::size_t most) {
    std::vector<std::vector<uint8_t>> forms;
    if (key.empty() || stored.size() < kTrailerSize + 1 || most == 0)
        return forms;
    // 0x0D bytes put in (all of them, or all but one), then 0x0D bytes taken
    // out (one to three). Locating the byte steps back over the whole body
    // for each candidate: fewer candidates than for the line ends alone, and
    // fewer still for a large file.
    // Each 0x0D taken out puts every byte after it under the key byte
    // before: the body ends as the writer ends it only under the key as
    // shifted by as many bytes as were taken out. Only that many are put
    // back, and none where no shift shows (a pass over the body for each
    // candidate is too much to spend on damage of another kind).
    const Search inserted = insertedReturns(stored, 1);
    Search lost;
    for (uint32_t shift = 1; shift <= 3 && lost.places.empty(); ++shift) {
        if (endsAsWritten(stored, key, shift)) {
            lost = lostReturns(stored);
            lost.fewest = lost.most = shift;
        }
    }
    constexpr std::size_t kSteps = std::size_t(64) << 20;
    for (const Search* search : {&inserted, static_cast<const Search*>(&lost)}) {
        if (search->places.empty() || forms.size() >= most)
            continue;
        uint32_t budget = uint32_t(std::clamp<std::size_t>(kSteps / stored.size(), 1, kMostPlaces + 1));
        tryCandidates(
            *search, key, budget,
            [](uint32_t difference, std::size_t bodySize) {
                return difference != 0 &&
                       locateCrc32ByteDamage(difference, bodySize).where != Crc32ByteDamage::Where::Nowhere;
            },
            [&](std::vector<uint8_t>&& file) {
                forms.push_back(std::move(file));
                return forms.size() >= most;
            });
    }
    return forms;
}

std::vector<uint8_t> withoutReturnsBeforeFeeds(const std::vector<uint8_t>& stored) {
    std::vector<uint8_t> file;
    file.reserve(stored.size());
    bool any = false;
    for (std::size_t at = 0; at < stored.size(); ++at) {
        if (stored[at] == kReturn && at + 1 < stored.size() && stored[at + 1] == kFeed) {
            any = true;
            continue;
        }
        file.push_back(stored[at]);
    }
    return any ? file : std::vector<uint8_t>();
}
