#include "engine/content/ProfileLineEnds.h"

#include "engine/content/Crc32.h"
#include "engine/content/ProfileDamage.h"
#include "engine/content/ProfileStoredForm.h"
#include "engine/io/ArchiveSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kFeed = 0x0A;
constexpr std::size_t kCheckValueSize = kProfileCheckValueSize;
// Changes tried in each direction, and the most places a change is looked
// for at: a file of many players holds a few dozen 0x0A bytes.
constexpr uint32_t kCandidates = 4096;
constexpr std::size_t kMostPlaces = 256;

// The stored file without the 0x0D bytes that may have been put in or lost
// (the skeleton), the places where one may stand (before the byte at each
// place), and the fewest and most of them a candidate puts back.
struct Search {
    // The skeleton: its own bytes, or the stored file's when it is that.
    std::vector<uint8_t> own;
    const std::vector<uint8_t>* skeleton = &own;
    std::vector<std::size_t> places;
    uint32_t fewest = 0;
    uint32_t most = 0;
};

// Where the first 0x0D 0x0A of `stored` at or after `from` stands, or its
// size where none does. A scrambled file holds few 0x0D bytes: the search
// goes from one to the next.
std::size_t nextReturnFeed(const std::vector<uint8_t>& stored, std::size_t from) {
    const uint8_t* data = stored.data();
    const std::size_t size = stored.size();
    while (from + 1 < size) {
        const void* found = std::memchr(data + from, kReturn, size - 1 - from);
        if (!found)
            return size;
        const std::size_t at = std::size_t(static_cast<const uint8_t*>(found) - data);
        if (data[at + 1] == kFeed)
            return at;
        from = at + 1;
    }
    return size;
}

// True when `stored` holds a 0x0D 0x0A.
bool holdsReturnFeed(const std::vector<uint8_t>& stored) { return nextReturnFeed(stored, 0) < stored.size(); }

// Tries the candidates of `search` against the check value. Each candidate
// is the skeleton with a 0x0D before the places of one subset. The CRC is
// linear in the bytes: each byte adds to the check value what it leaves in
// the register once the bytes after it have stepped it to the end. A run of
// the skeleton between two places, read under the key as shifted by the
// 0x0D bytes before it, adds the same whatever comes before it, stepped on
// by the 0x0D bytes after it; so a candidate's check value is put together
// from a few numbers made once for each place, and costs a few operations
// for each 0x0D it puts back, not a pass over the file. A candidate is
// taken when `accepts(difference, bodySize, chosen, places)` (the difference
// of its body's CRC-32 and the stored one, the places it puts a 0x0D back
// before as indices into the places tried) answers true; `take(file, at,
// places)` gets it with the places it put a 0x0D back before, and answers
// whether the search is done.
template <class Accepts, class Take>
void tryCandidates(const Search& search, std::string_view key, uint32_t& budget, Accepts&& accepts, Take&& take) {
    const std::vector<uint8_t>& skeleton = *search.skeleton;
    if (skeleton.size() < kCheckValueSize)
        return;
    const std::size_t bodyEnd = skeleton.size() - kCheckValueSize;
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
                    block[count] = skeleton[at] ^ profileKeyByte(key, at + shift);
                reg = updateCrc32Register(reg, block, count);
            }
            fromBoundary[shift * boundaries + j] =
                fromBoundary[shift * boundaries + j + 1] ^ shiftCrc32Register(reg, bodyEnd - end);
            if (j > 0) {
                const uint8_t plain = kReturn ^ profileKeyByte(key, begin + shift);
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
            if (accepts(difference(), bodyEnd + count, chosen, places)) {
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
                std::vector<std::size_t> at;
                at.reserve(count);
                for (std::size_t k : chosen)
                    at.push_back(places[k]);
                if (take(std::move(file), at, places))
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
// that the file held. Only the places a search tries are kept.
Search insertedReturns(const std::vector<uint8_t>& stored, uint32_t most) {
    Search search;
    if (!holdsReturnFeed(stored))
        return search;
    search.own.reserve(stored.size());
    for (std::size_t from = 0; from < stored.size();) {
        const std::size_t at = nextReturnFeed(stored, from);
        search.own.insert(search.own.end(), stored.begin() + std::ptrdiff_t(from), stored.begin() + std::ptrdiff_t(at));
        if (at == stored.size())
            break;
        if (search.places.size() < kMostPlaces)
            search.places.push_back(search.own.size());
        from = at + 1;
    }
    search.fewest = 0;
    search.most = most;
    return search;
}

// The search for 0x0D bytes taken out before 0x0A bytes: the skeleton is
// the file; one to three of its first 0x0A bytes had one before them.
Search lostReturns(const std::vector<uint8_t>& stored) {
    Search search;
    search.skeleton = &stored;
    for (std::size_t at = 0; at < stored.size() && search.places.size() < kMostPlaces; ++at)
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
    if (stored.size() < kCheckValueSize + size)
        return false;
    const std::size_t begin = stored.size() - kCheckValueSize - size;
    int differing = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = kEnding[i / 2];
        const uint8_t expected = uint8_t(i % 2 == 0 ? c & 0xFF : c >> 8);
        if (uint8_t(stored[begin + i] ^ profileKeyByte(key, begin + i + shift)) != expected)
            ++differing;
    }
    return differing <= 1;
}

// The places of a form, in its own positions, whose bytes the tool's change
// touched: a 0x0D put back and the 0x0A after it, or the 0x0A whose 0x0D
// was taken out. `inserted`: the search took 0x0D bytes out (all but the
// chosen ones); otherwise it put the chosen ones back.
std::vector<std::size_t> touchedPlaces(const std::vector<std::size_t>& chosen, const std::vector<std::size_t>& places,
                                       bool inserted) {
    std::vector<std::size_t> touched;
    std::size_t before = 0;
    std::size_t next = 0;
    for (std::size_t place : places) {
        const bool isChosen = next < chosen.size() && chosen[next] == place;
        if (isChosen) {
            touched.push_back(place + before);
            touched.push_back(place + before + 1);
            ++before;
            ++next;
        } else if (inserted) {
            touched.push_back(place + before);
        }
    }
    return touched;
}

// A 32-bit linear system over GF(2): which of the columns, XORed together,
// give the target. Answers the choice as bits, when there is exactly one;
// none when the columns are not independent (more than one choice would
// do) or no choice gives the target.
std::optional<uint64_t> solveUniquely(const std::vector<uint32_t>& columns, uint32_t target) {
    if (columns.size() > 32)
        return std::nullopt;
    uint32_t basis[32] = {};
    uint64_t made[32] = {};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        uint32_t column = columns[i];
        uint64_t from = uint64_t(1) << i;
        while (column != 0) {
            const int top = 31 - __builtin_clz(column);
            if (basis[top] == 0) {
                basis[top] = column;
                made[top] = from;
                break;
            }
            column ^= basis[top];
            from ^= made[top];
        }
        if (column == 0)
            return std::nullopt;
    }
    uint64_t choice = 0;
    while (target != 0) {
        const int top = 31 - __builtin_clz(target);
        if (basis[top] == 0)
            return std::nullopt;
        target ^= basis[top];
        choice ^= made[top];
    }
    return choice;
}

// What changing the byte at `position` of a body of `size` bytes by `flip`
// does to its CRC-32.
uint32_t checkValueChange(std::size_t position, std::size_t size, uint8_t flip) {
    return shiftCrc32Register(updateCrc32Register(0, &flip, 1), size - 1 - position);
}

// Decodes a stored body line by line, its bytes under the key as their
// places in the plain body tell, with one edit at most in a line: bytes put
// in before a stored byte, or stored bytes passed over.
class Realigner {
public:
    Realigner(const std::vector<uint8_t>& stored, std::string_view key)
        : m_stored(stored), m_key(key), m_end(stored.size() - kCheckValueSize),
          m_budget(stored.size() + (std::size_t(4) << 20)) {
        for (std::size_t at = 0; at < stored.size() && m_noLoneReturn; ++at)
            m_noLoneReturn = stored[at] != kReturn || (at + 1 < stored.size() && stored[at + 1] == kFeed);
    }

    RealignedBody run() {
        RealignedBody body;
        body.plain.reserve(m_end + 16);
        Cursor at;
        while (at.stored < m_end) {
            Line line = decode(at, {}, kLongestLine);
            if (!line.whole && m_budget > 0) {
                if (std::optional<Line> better = realigned(at, line)) {
                    line = std::move(*better);
                    body.moved = true;
                }
            }
            body.plain.insert(body.plain.end(), line.bytes.begin(), line.bytes.end());
            body.guessed.insert(body.guessed.end(), line.guessed.begin(), line.guessed.end());
            at = line.next;
        }
        return body;
    }

private:
    // The next stored byte and its place in the plain body.
    struct Cursor {
        std::size_t stored = 0;
        std::size_t plain = 0;
    };
    // `count` stored bytes `fill` put in before the stored byte `at` (or,
    // with `lost`, bytes whose value is not known: plain zeros, which no
    // line holds whole), or, with a negative count, that many stored bytes
    // passed over there.
    struct Edit {
        std::size_t at = 0;
        int count = 0;
        uint8_t fill = 0;
        bool lost = false;
    };
    struct Line {
        std::vector<uint8_t> bytes;
        Cursor next;
        // The place in the plain body where the last edit took effect.
        std::size_t editedAt = 0;
        // How many characters of its start read as whole tags.
        std::size_t wholeStart = 0;
        // It ended with a line break, after `text` characters.
        bool ended = false;
        std::size_t text = 0;
        // Where, in the plain body, a character an edit made up stands.
        std::vector<std::size_t> guessed;
        // It reads whole and ends with its line break, or ends the body as
        // the writer ends it.
        bool whole = false;
        bool endsBody = false;
    };

    // Most lines are shorter than this, in characters.
    static constexpr std::size_t kUsualLine = 128;
    // Lines tried after an edit are no longer than this, in characters.
    static constexpr std::size_t kTriedLine = 4096;
    // Lines longer than this are taken for damaged, and set right no more.
    static constexpr std::size_t kLongestLine = std::size_t(1) << 16;
    // Stored bytes looked at for a 0x0D taken out or put in.
    static constexpr std::size_t kEditWindow = 8192;
    static constexpr int kEditsTried = 32;

    // The line at `at`, with `edits` (in the order of their places) made.
    Line decode(Cursor at, const std::vector<Edit>& edits, std::size_t longest) {
        Line line;
        std::u16string text;
        // Room for a line as long as most are: one allocation each.
        line.bytes.reserve(kUsualLine * 2);
        text.reserve(kUsualLine);
        std::size_t nextEdit = 0;
        bool returnBefore = false;
        bool ended = false;
        const std::size_t start = at.plain;
        while (!ended) {
            if (nextEdit < edits.size() && at.stored == edits[nextEdit].at) {
                const Edit& edit = edits[nextEdit++];
                line.editedAt = at.plain;
                if (edit.count > 0) {
                    for (int k = 0; k < edit.count; ++k)
                        put(line, at, text, edit.lost ? 0 : uint8_t(edit.fill ^ profileKeyByte(m_key, at.plain)),
                            returnBefore, ended);
                } else {
                    at.stored += std::size_t(-edit.count);
                }
                continue;
            }
            if (at.stored >= m_end || text.size() > longest)
                break;
            put(line, at, text, uint8_t(m_stored[at.stored] ^ profileKeyByte(m_key, at.plain)), returnBefore, ended);
            ++at.stored;
        }
        m_budget -= std::min(m_budget, line.bytes.size());
        line.next = at;
        // The first line holds the mark before its text.
        std::u16string_view content(text);
        bool markWhole = true;
        if (start == 0) {
            markWhole = !content.empty() && content.front() == u'\xFEFF';
            if (!content.empty())
                content.remove_prefix(1);
        }
        if (ended)
            content.remove_suffix(2);
        // Noise without brackets, quotes or ampersands reads as whole text:
        // a line is whole here where it looks as the writer writes one.
        line.whole = markWhole && ended && looksLikeAWrittenLine(content);
        line.endsBody = line.whole && at.stored == m_end && content == u"</Profiles>";
        line.wholeStart = markWhole ? wholeProfileLineStart(content) : 0;
        line.ended = ended;
        line.text = text.size();
        return line;
    }

    // Appends a plain byte; each byte at an odd place completes a character.
    static void put(Line& line, Cursor& at, std::u16string& text, uint8_t byte, bool& returnBefore, bool& ended) {
        line.bytes.push_back(byte);
        if (at.plain % 2 == 1 && line.bytes.size() >= 2) {
            const char16_t c = char16_t(line.bytes[line.bytes.size() - 2] | byte << 8);
            text.push_back(c);
            ended = returnBefore && c == u'\n';
            returnBefore = c == u'\r';
        }
        ++at.plain;
    }

    // The next lines from `at` read whole, or the body ends there as written.
    bool followingWhole(Cursor at, int lines) {
        for (int k = 0; k < lines; ++k) {
            if (at.stored >= m_end)
                return false;
            const Line line = decode(at, {}, kTriedLine);
            if (!line.whole)
                return false;
            if (line.endsBody)
                return true;
            at = line.next;
        }
        return true;
    }

    // The place in the plain body where `edit`, one of `edits` in a line
    // from `at`, puts its bytes.
    static std::size_t plainPlaceOf(Cursor at, const std::vector<Edit>& edits, const Edit& edit) {
        std::ptrdiff_t shift = std::ptrdiff_t(at.plain) - std::ptrdiff_t(at.stored);
        for (const Edit& before : edits) {
            if (&before == &edit)
                break;
            shift += before.count;
        }
        return std::size_t(std::ptrdiff_t(edit.at) + shift);
    }

    // Makes the character at `place` of the body, in `line` that starts at
    // `start`, one that no line holds whole.
    static void unmake(Line& line, std::size_t start, std::size_t place) {
        for (std::size_t at = place & ~std::size_t(1); at <= (place | 1); ++at)
            if (at >= start && at - start < line.bytes.size())
                line.bytes[at - start] = 0;
        line.whole = false;
    }

    // A line that does not read whole, at `at`: the damage lies in it alone,
    // or bytes a tool or the damage moved put what follows under other key
    // bytes, which edits in it set right.
    std::optional<Line> realigned(Cursor at, const Line& damaged) {
        // 0x0D bytes moved first: where sixteen of them moved the bytes after
        // them by the key's length, the lines after a long damaged one read
        // whole again, and all between them would be lost.
        if (std::optional<Line> line = lineEndsSetRight(at, damaged))
            return line;
        // A line of the length of a line, ended by its line break, holds
        // its damage: the next line is looked at in its turn.
        if (damaged.ended && damaged.text <= kTriedLine)
            return std::nullopt;
        // One to three bytes taken out (their place in the line is not
        // known, and the line goes) or put in.
        for (const int count : {1, 2, 3, -1, -2, -3}) {
            if (m_budget == 0)
                break;
            Line line = decode(at, {Edit{at.stored, count, 0, true}}, kTriedLine);
            if (line.next.stored < m_end ? followingWhole(line.next, 2) : line.endsBody)
                return line;
        }
        return std::nullopt;
    }

    // 0x0D bytes taken out before 0x0A bytes or put in before them, a few in
    // one line, from its start on: at each place where one may have been,
    // the bytes after it read as the writer's text (its tags are ASCII;
    // bytes under the wrong key bytes seldom are) with the edit or without
    // it, and the line must then read whole.
    std::optional<Line> lineEndsSetRight(Cursor at, const Line& damaged) {
        const std::size_t windowEnd = std::min({damaged.next.stored, at.stored + kEditWindow, m_end});
        std::vector<Edit> edits;
        std::ptrdiff_t shift = std::ptrdiff_t(at.plain) - std::ptrdiff_t(at.stored);
        // A 0x0D 0x0A that stood for a 0x0D or a 0x0A, where both read
        // whole.
        std::optional<std::size_t> eitherByte;
        int tried = 0;
        for (std::size_t p = at.stored; p < windowEnd && tried < kEditsTried && m_budget > 0; ++p) {
            std::vector<Edit> choices;
            if (m_stored[p] == kFeed) {
                choices.push_back(Edit{p, 1, kReturn, false});
            } else if (m_stored[p] == kReturn && p + 1 < m_end && m_stored[p + 1] == kFeed) {
                // A 0x0D put in before a 0x0A; or, in a copy that wrote 0x0D
                // 0x0A for every 0x0D as well (it left none alone), a 0x0D
                // 0x0A that stood for a 0x0D.
                choices.push_back(Edit{p, -1, 0, false});
                if (m_noLoneReturn)
                    choices.push_back(Edit{p + 1, -1, 0, false});
            } else {
                continue;
            }
            ++tried;
            const std::size_t plainAt = std::size_t(std::ptrdiff_t(p) + shift);
            int best = textLikeAfter(p, plainAt, nullptr);

            std::optional<Edit> chosen;
            for (const Edit& edit : choices) {
                const int score = textLikeAfter(p, plainAt, &edit);
                if (score > best) {
                    best = score;
                    chosen = edit;
                }
            }
            if (!chosen)
                continue;
            edits.push_back(*chosen);
            shift += chosen->count;
            if (choices.size() == 2) {
                std::vector<Edit> other = edits;
                other.back() = choices[chosen->at == p ? 1 : 0];
                if (decode(at, other, kTriedLine).whole)
                    eitherByte = plainAt;
            }
            Line line = decode(at, edits, kTriedLine);
            if (line.whole) {
                // Whichever byte it was, its character is not known.
                if (eitherByte)
                    unmake(line, at.plain, *eitherByte);
                // A 0x0D put back makes a character that only a tool's change
                // would vouch for: where bytes were lost instead, it is one
                // made up, and a line that reads whole with it may hold a
                // value never written. It is told as a guess.
                for (const Edit& edit : edits)
                    if (edit.count > 0)
                        line.guessed.push_back(plainPlaceOf(at, edits, edit) & ~std::size_t(1));
                return line;
            }
            // The line ended before the places still to look at.
            if (line.next.stored <= p + 2)
                break;
        }
        return std::nullopt;
    }

    // How many of the first characters after the stored byte `p`, read as
    // the place `plainAt` of the body with `edit` made there, are ASCII text
    // (a tab, a printable character).
    int textLikeAfter(std::size_t p, std::size_t plainAt, const Edit* edit) const {
        constexpr std::size_t kLook = 24;
        uint8_t bytes[kLook + 8];
        std::size_t count = 0;
        std::size_t stored = p;
        std::size_t place = plainAt;
        if (edit && edit->at == p && edit->count > 0) {
            for (int k = 0; k < edit->count; ++k, ++place)
                bytes[count++] = edit->lost ? 0 : uint8_t(edit->fill ^ profileKeyByte(m_key, place));
        } else if (edit && edit->count < 0) {
            // The byte at `p` itself read, and the one after passed over,
            // or the one at `p` passed over.
            if (edit->at != p)
                bytes[count++] = uint8_t(m_stored[stored++] ^ profileKeyByte(m_key, place++));
            stored += std::size_t(-edit->count);
        }
        for (; count < kLook && stored < m_end; ++count)
            bytes[count] = uint8_t(m_stored[stored++] ^ profileKeyByte(m_key, place++));
        // Whole characters: those that start at an even place.
        int score = 0;
        for (std::size_t k = plainAt % 2; k + 1 < count; k += 2) {
            const char16_t c = char16_t(bytes[k] | bytes[k + 1] << 8);
            score += c == u'\t' || (c >= 0x20 && c < 0x7F) ? 1 : 0;
        }
        return score;
    }

    const std::vector<uint8_t>& m_stored;
    std::string_view m_key;
    std::size_t m_end;
    std::size_t m_budget;
    // Every 0x0D of the file stands before a 0x0A.
    bool m_noLoneReturn = true;
};

// A copy whose line ends stand each for one stored byte, 0x0D or 0x0A, and
// the choices left to make.
struct ChoiceModel {
    // The copy with each of those bytes as 0x0A: as long as the stored file.
    std::vector<uint8_t> file;
    std::vector<std::size_t> slots;
};

// The most choices a copy may leave for the solver, and the most it may
// hold at all (a file that holds more is no copy of one the game wrote, or
// too large to choose in): the check value's 32 bits must still check the
// choice made.
constexpr std::size_t kMostUnknowns = 24;
constexpr std::size_t kMostSlots = std::size_t(1) << 16;

// A text-mode copy that also read the file as text: every 0x0D 0x0A of it
// stands for one byte, and it holds no other 0x0D or 0x0A.
std::optional<ChoiceModel> textCopyModel(const std::vector<uint8_t>& stored) {
    ChoiceModel model;
    model.file.reserve(stored.size());
    for (std::size_t at = 0; at < stored.size(); ++at) {
        if (stored[at] == kReturn && at + 1 < stored.size() && stored[at + 1] == kFeed) {
            if (model.slots.size() == kMostSlots)
                return std::nullopt;
            model.slots.push_back(model.file.size());
            model.file.push_back(kFeed);
            ++at;
        } else if (stored[at] == kReturn || stored[at] == kFeed) {
            return std::nullopt;
        } else {
            model.file.push_back(stored[at]);
        }
    }
    if (model.slots.empty())
        return std::nullopt;
    return model;
}

// mac2unix: every lone 0x0A stands for a 0x0D or a 0x0A; it leaves no lone
// 0x0D.
std::optional<ChoiceModel> macModel(const std::vector<uint8_t>& stored) {
    ChoiceModel model;
    for (std::size_t at = 0; at < stored.size(); ++at) {
        const bool pairStart = stored[at] == kReturn && at + 1 < stored.size() && stored[at + 1] == kFeed;
        if (stored[at] == kReturn && !pairStart)
            return std::nullopt;
        if (stored[at] == kFeed && (at == 0 || stored[at - 1] != kReturn)) {
            if (model.slots.size() == kMostSlots)
                return std::nullopt;
            model.slots.push_back(at);
        }
    }
    if (model.slots.empty())
        return std::nullopt;
    model.file = stored;
    return model;
}
// Choices in one line tried together.
constexpr std::size_t kMostInALine = 8;

LineEndChoices solveChoices(ChoiceModel model, std::string_view key,
                            const std::function<bool(std::u16string_view line)>& known) {
    LineEndChoices result;
    if (model.file.size() < kCheckValueSize + 2)
        return result;
    const std::size_t bodyEnd = model.file.size() - kCheckValueSize;
    std::vector<uint8_t> plain = plainBodyOf(model.file, key);
    std::vector<std::size_t> bodySlots;
    std::vector<std::size_t> trailerSlots;
    for (std::size_t slot : model.slots)
        (slot < bodyEnd ? bodySlots : trailerSlots).push_back(slot);

    // The choice at a place of the body: the plain byte with 0x0D in place
    // of 0x0A differs by 0x07.
    constexpr uint8_t kFlip = kReturn ^ kFeed;
    std::vector<std::size_t> unknown;
    std::vector<bool> unsure(plain.size(), false);
    {
        std::u16string text = profileBodyText(plain);
        // Slots by the line they lie in (lines as the text lies with every
        // choice 0x0A). The characters the combinations of a line read, at
        // most, over the body: a few passes over it; the choices of a line
        // past them are left to the check value, as those of a line of many.
        const std::size_t mostRead = 4 * text.size() + (std::size_t(1) << 20);
        std::size_t read = 0;
        std::size_t next = 0;
        while (next < bodySlots.size()) {
            const std::size_t first = bodySlots[next];
            if (first < 2) {
                unsure[first] = true;
                ++next;
                continue;
            }
            const std::size_t character = (first - 2) / 2;
            const std::size_t feed = text.rfind(u'\n', character);
            const std::size_t lineBegin = feed == std::u16string::npos ? 0 : feed + 1;
            std::size_t lineEnd = text.find(u'\n', character);
            lineEnd = lineEnd == std::u16string::npos ? text.size() : lineEnd;
            std::vector<std::size_t> inLine;
            while (next < bodySlots.size() && bodySlots[next] >= 2 && (bodySlots[next] - 2) / 2 < lineEnd)
                inLine.push_back(bodySlots[next++]);
            // Each combination of the line's choices that leaves it whole,
            // and those that leave a line of the save before.
            std::vector<uint32_t> whole;
            std::vector<uint32_t> inBefore;
            const std::size_t lineLength = lineEnd - lineBegin;
            if (inLine.size() <= kMostInALine && read + (lineLength << inLine.size()) <= mostRead) {
                read += lineLength << inLine.size();
                // One copy of the line, each combination's choices made in
                // it and taken back.
                std::u16string line = text.substr(lineBegin, lineLength);
                for (uint32_t combination = 0; combination < (1u << inLine.size()); ++combination) {
                    bool breaks = false;
                    for (std::size_t k = 0; k < inLine.size(); ++k) {
                        const std::size_t at = (inLine[k] - 2) / 2 - lineBegin;
                        if (combination >> k & 1)
                            line[at] ^= char16_t(inLine[k] % 2 == 0 ? kFlip : kFlip << 8);
                        breaks = breaks || line[at] == u'\r' || line[at] == u'\n';
                    }
                    std::u16string_view chosenLine = line;
                    if (!chosenLine.empty() && chosenLine.back() == u'\r')
                        chosenLine.remove_suffix(1);
                    const bool isWhole = !breaks && isWholeProfileLine(chosenLine);
                    if (isWhole) {
                        whole.push_back(combination);
                        if (known && known(chosenLine))
                            inBefore.push_back(combination);
                    }
                    for (std::size_t k = 0; k < inLine.size(); ++k)
                        if (combination >> k & 1)
                            line[(inLine[k] - 2) / 2 - lineBegin] ^= char16_t(inLine[k] % 2 == 0 ? kFlip : kFlip << 8);
                }
            }
            std::optional<uint32_t> chosen;
            if (whole.size() == 1)
                chosen = whole.front();
            else if (whole.size() > 1 && inBefore.size() == 1)
                chosen = inBefore.front();
            for (std::size_t k = 0; k < inLine.size(); ++k) {
                if (chosen) {
                    if (*chosen >> k & 1)
                        plain[inLine[k]] ^= kFlip;
                    continue;
                }
                // Sure where every whole combination agrees.
                bool agreed = !whole.empty();
                for (uint32_t combination : whole)
                    agreed = agreed && ((combination >> k & 1) == (whole.front() >> k & 1));
                if (agreed) {
                    if (whole.front() >> k & 1)
                        plain[inLine[k]] ^= kFlip;
                } else {
                    unknown.push_back(inLine[k]);
                    unsure[inLine[k]] = true;
                }
            }
        }
    }
    // The trailer's choices: each gives a check value.
    for (uint32_t combination = 0; combination < (1u << trailerSlots.size()); ++combination) {
        std::vector<uint8_t> trailer(model.file.end() - std::ptrdiff_t(kCheckValueSize), model.file.end());
        for (std::size_t k = 0; k < trailerSlots.size(); ++k)
            if (combination >> k & 1)
                trailer[trailerSlots[k] - bodyEnd] = kReturn;
        result.checkValues.push_back(readLe32(trailer.data()));
    }
    if (unknown.size() <= kMostUnknowns) {
        std::vector<uint32_t> columns;
        for (std::size_t place : unknown)
            columns.push_back(checkValueChange(place, plain.size(), kFlip));
        const uint32_t base = updateCrc32(0, plain.data(), plain.size());
        std::optional<std::vector<uint8_t>> solved;
        int solutions = 0;
        for (uint32_t checkValue : result.checkValues) {
            const std::optional<uint64_t> choice = solveUniquely(columns, base ^ checkValue);
            if (!choice)
                continue;
            std::vector<uint8_t> body = plain;
            for (std::size_t k = 0; k < unknown.size(); ++k)
                if (*choice >> k & 1)
                    body[unknown[k]] ^= kFlip;
            if (!isWholeProfileBody(body))
                continue;
            ++solutions;
            std::vector<uint8_t> file = body;
            for (std::size_t i = 0; i < file.size(); ++i)
                file[i] ^= profileKeyByte(key, i);
            for (int shift = 0; shift < 32; shift += 8)
                file.push_back(uint8_t(checkValue >> shift));
            solved = std::move(file);
        }
        if (solutions == 1) {
            result.restored = std::move(*solved);
            return result;
        }
    }
    // The lines of the choices left unmade do not read.
    for (std::size_t place : unknown)
        plain[place & ~std::size_t(1)] = plain[place | 1] = 0;
    result.plain = std::move(plain);
    return result;
}

} // namespace

std::vector<uint8_t> restoreStoredLineEnds(const std::vector<uint8_t>& stored, std::string_view key) {
    if (key.empty() || stored.size() < kCheckValueSize + 1)
        return {};
    // 0x0D bytes put in: all of them, or all but one or two the file held
    // (a file holds one 0x0D 0x0A in every few hundred 0x0A bytes).
    Search inserted = insertedReturns(stored, 2);
    // 0x0D bytes taken out: one to three of the 0x0A bytes had one before.
    // The body ends as the writer ends it only under the key as shifted by
    // the 0x0D bytes put back (one damaged byte there is borne): the
    // searches whose shift shows no such end are not made.
    bool insertedEnds = false;
    for (uint32_t shift = 0; shift <= inserted.most && !inserted.places.empty(); ++shift)
        insertedEnds = insertedEnds || endsAsWritten(*inserted.skeleton, key, shift);
    if (!insertedEnds)
        inserted.places.clear();
    Search lost;
    for (uint32_t shift = 1; shift <= 3 && lost.places.empty(); ++shift) {
        if (endsAsWritten(stored, key, shift)) {
            lost = lostReturns(stored);
            lost.fewest = lost.most = shift;
        }
    }
    std::vector<uint8_t> found;
    for (const Search* search : {static_cast<const Search*>(&inserted), static_cast<const Search*>(&lost)}) {
        if (search->places.empty())
            continue;
        uint32_t budget = kCandidates;
        tryCandidates(
            *search, key, budget,
            [](uint32_t difference, std::size_t, const std::vector<std::size_t>&, const std::vector<std::size_t>&) {
                return difference == 0;
            },
            [&found](std::vector<uint8_t>&& file, const std::vector<std::size_t>&, const std::vector<std::size_t>&) {
                found = std::move(file);
                return true;
            });
        if (!found.empty())
            return found;
    }
    return {};
}

LineEndsAroundAByte restoreLineEndsAroundADamagedByte(const std::vector<uint8_t>& stored, std::string_view key) {
    if (key.empty() || stored.size() < kCheckValueSize + 1)
        return {};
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
    LineEndsAroundAByte found;
    for (const Search* search : {&inserted, static_cast<const Search*>(&lost)}) {
        if (search->places.empty())
            continue;
        const bool insertedSearch = search == &inserted;
        // With every 0x0D put in taken out again there is one form of the
        // line ends, as there is of a file no tool touched: a byte the check
        // value locates anywhere in it is as sure as in such a file. So
        // nearly where one 0x0D 0x0A was the file's own: a form for each.
        const auto oneForm = [insertedSearch](const std::vector<std::size_t>& chosen) {
            return insertedSearch && chosen.size() <= 1;
        };
        uint32_t budget = uint32_t(std::clamp<std::size_t>(kSteps / stored.size(), 1, kMostPlaces + 1));
        tryCandidates(
            *search, key, budget,
            [&](uint32_t difference, std::size_t bodySize, const std::vector<std::size_t>& chosenIndices,
                const std::vector<std::size_t>& places) {
                // A byte the tool's change touched; elsewhere only in the
                // one form: one located elsewhere may be the mistake of a
                // wrong form.
                std::vector<std::size_t> chosen;
                for (std::size_t k : chosenIndices)
                    chosen.push_back(places[k]);
                for (std::size_t place : touchedPlaces(chosen, places, insertedSearch))
                    if (locateCrc32ByteDamageAt(difference, bodySize, place).where == Crc32ByteDamage::Where::Data)
                        return true;
                return oneForm(chosenIndices) &&
                       locateCrc32ByteDamage(difference, bodySize).where == Crc32ByteDamage::Where::Data;
            },
            [&](std::vector<uint8_t>&& file, const std::vector<std::size_t>& chosen,
                const std::vector<std::size_t>& places) {
                std::vector<uint8_t> body = plainBodyOf(file, key);
                const uint32_t difference =
                    updateCrc32(0, body.data(), body.size()) ^ readLe32(file.data() + body.size());
                Crc32ByteDamage damage;
                for (std::size_t place : touchedPlaces(chosen, places, insertedSearch))
                    if (const Crc32ByteDamage at = locateCrc32ByteDamageAt(difference, body.size(), place);
                        at.where == Crc32ByteDamage::Where::Data)
                        damage = at;
                const bool touched = damage.where == Crc32ByteDamage::Where::Data;
                if (!touched && oneForm(chosen))
                    damage = locateCrc32ByteDamage(difference, body.size());
                if (damage.where != Crc32ByteDamage::Where::Data)
                    return false;
                // Sure where the byte touched the line ends, or where the
                // body showed the damage (as of a file no tool touched).
                const bool showed = touched || !isWholeProfileBody(body);
                body[damage.position] ^= damage.flip;
                if (!isWholeProfileBody(body))
                    return false;
                file[damage.position] ^= damage.flip;
                found.file = std::move(file);
                found.sure = showed;
                found.position = damage.position;
                found.flip = damage.flip;
                return true;
            });
        if (!found.file.empty())
            return found;
    }
    return {};
}

LineEndChoices chooseLineEnds(const std::vector<uint8_t>& stored, std::string_view key,
                              const std::function<bool(std::u16string_view line)>& known) {
    if (key.empty() || stored.size() < kCheckValueSize + 2)
        return {};
    LineEndChoices first;
    for (std::optional<ChoiceModel> model : {textCopyModel(stored), macModel(stored)}) {
        if (!model)
            continue;
        LineEndChoices choices = solveChoices(std::move(*model), key, known);
        if (!choices.restored.empty())
            return choices;
        if (first.plain.empty())
            first = std::move(choices);
    }
    return first;
}

RealignedBody realignBody(const std::vector<uint8_t>& stored, std::string_view key) {
    if (key.empty() || stored.size() < kCheckValueSize + 2)
        return {};
    return Realigner(stored, key).run();
}

std::vector<uint8_t> withoutReturnsBeforeFeeds(const std::vector<uint8_t>& stored) {
    if (!holdsReturnFeed(stored))
        return {};
    std::vector<uint8_t> file;
    file.reserve(stored.size());
    bool any = false;
    for (std::size_t from = 0; from < stored.size();) {
        const std::size_t at = nextReturnFeed(stored, from);
        file.insert(file.end(), stored.begin() + std::ptrdiff_t(from), stored.begin() + std::ptrdiff_t(at));
        if (at == stored.size())
            break;
        any = true;
        from = at + 1;
    }
    return any ? file : std::vector<uint8_t>();
}

bool stopsWhereATextCopyStops(const std::vector<uint8_t>& stored, std::string_view key,
                              const std::function<int(const std::vector<uint8_t>& plain)>& expectedPlain) {
    constexpr uint8_t kEndOfText = 0x1A;
    if (key.empty() || std::find(stored.begin(), stored.end(), kEndOfText) != stored.end())
        return false;
    // The file as it lay before the copy: each 0x0D the copy wrote before a
    // 0x0A taken out. What the copy kept is all there is: no check value.
    std::vector<uint8_t> original = withoutReturnsBeforeFeeds(stored);
    if (original.empty())
        original = stored;
    const std::size_t length = original.size();
    for (std::size_t at = 0; at < length; ++at)
        original[at] ^= profileKeyByte(key, at);
    const int expected = expectedPlain(original);
    return expected >= 0 && uint8_t(uint8_t(expected) ^ profileKeyByte(key, length)) == kEndOfText;
}
