#include "engine/content/ProfileRecovery.h"

#include "engine/content/CProfileParameters.h"
#include "engine/content/Crc32.h"
#include "engine/content/ProfileDamage.h"
#include "engine/content/ProfileLineEnds.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/ArchiveSupport.h"
#include "engine/io/CXmlStreamReader.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using Outcome = ProfileReadReport::Outcome;
using Mend = ProfileReadReport::Mend;

constexpr std::size_t kTrailerBytes = 4;
// Readings the check value is asked to confirm, and the bytes written for
// them at most: a few passes over a file of any size.
constexpr std::size_t kMostCandidates = 96;
constexpr std::size_t kCandidateBytes = std::size_t(48) << 20;
// Choices whose every combination is tried: a set read from the damaged
// file or from the save before, a player brought back or not.
constexpr std::size_t kMostChoices = 5;
// Past this many choices each is taken the same way in a reading.
constexpr std::size_t kChoiceBits = 64;

// The values a damaged body still shows of a set, read as a set.
CRefHandle<CProfileParameters> valuesOf(const BodySet& set) {
    const std::vector<uint8_t> bytes =
        profileBodyOf(u"<Set>\r\n\t\t<Parameters>\r\n" + set.values + u"\t\t</Parameters>\r\n</Set>\r\n");
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(bytes.data(), bytes.size()));
    CRefHandle<CProfileParameters> values(
        new CProfileParameters(nullptr, set.holder == BodySet::Holder::Player ? CStringW(set.name) : CStringW()));
    while (reader->readNext()) {
        if (reader->nodeType() == CXmlStreamReader::Element && reader->nodeName() == u"Set") {
            static_cast<void>(values->readFrom(reader.get()));
            break;
        }
    }
    return values;
}

// The sets as the manager takes them: the first shared set, and the first
// player of each name, that name not empty.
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

// What an attempt made of the file: the body it reads as, how it was
// mended, whether that is sure, and the byte it changed.
struct Mended {
    std::vector<uint8_t> plain;
    Mend how = Mend::None;
    bool sure = false;
    // Not sure: the players whose values the mend changed.
    CArray<CStringW> players;
    bool oneBit = false;
};

// A set of the damaged file as it was read.
struct Piece {
    ProfileSet set;
    bool touched = false;
    // Its opening read whole: its name and active flag are the file's.
    bool openingWhole = false;
    // The save before's set of the same holder.
    const ProfileSet* before = nullptr;
    // Where it stands among the body's sets.
    std::size_t index = 0;
};

class Recoverer {
public:
    Recoverer(const std::vector<uint8_t>& stored, std::string_view key, bool userFile, const RecoveryHints& hints)
        : m_stored(stored), m_key(key), m_userFile(userFile), m_before(hints.before), m_hints(hints) {
        if (!m_before)
            return;
        // Where each holder first stands in the save before, as a search of
        // it finds them.
        for (std::size_t i = 0; i < m_before->size(); ++i) {
            const ProfileSet& set = (*m_before)[i];
            if (!set.shared)
                m_beforePlayers.emplace(std::u16string(set.name.view()), i);
            else if (!m_beforeShared)
                m_beforeShared = i;
        }
    }

    ProfileRecovery run() {
        const std::vector<uint8_t> plain = plainBodyOf(m_stored, m_key);
        const bool hasCheckValue = m_stored.size() >= kTrailerBytes;
        const uint32_t checkValue = hasCheckValue ? readLe32(m_stored.data() + plain.size()) : 0;
        const bool wholeAsItLay = isWholeProfileBody(plain);

        std::optional<Mended> unsure;
        if (hasCheckValue) {
            if (std::optional<Mended> mended = mendOneByte(plain, checkValue, wholeAsItLay)) {
                // A byte the check value locates in a body that reads whole
                // is no line end a tool moved. Only the save before can do
                // better than the mend: confirm a reading of its own.
                if (mended->sure || !m_before)
                    return finished(std::move(*mended));
                unsure = std::move(mended);
            }
        }
        if (!unsure) {
            for (const auto& attempt :
                 {&Recoverer::mendLineEnds, &Recoverer::mendLineEndChoices, &Recoverer::mendLineEndsAroundAByte}) {
                if (std::optional<Mended> mended = (this->*attempt)(wholeAsItLay))
                    return finished(std::move(*mended));
            }
        }
        return readWhatIsLeft(plain, std::move(unsure));
    }

private:
    // One damaged byte, the usual damage of a disk or of memory, located by
    // the check value and mended where the body then reads whole. Sure where
    // the body showed the damage (a line that did not read whole, and reads
    // whole once mended), or where the damage was the check value's alone
    // (the body read whole, and the check value differed in one byte), or
    // where the sets the mend changed are the save before's. Otherwise it
    // rests on the check value alone, which damage of several bytes
    // elsewhere misleads about once in 4,000 such damages of a file of 4
    // kilobytes, once in 1,400 of 12 (one byte explains that many check
    // values).
    std::optional<Mended> mendOneByte(const std::vector<uint8_t>& plain, uint32_t checkValue, bool wholeAsItLay) {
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
        if (!isWholeProfileBody(mended.plain))
            return std::nullopt;
        if (!mended.sure) {
            // The sets the mend changed, and whether the save before holds
            // them as mended.
            const ProfileSets as = setsOf(plain, m_userFile);
            const ProfileSets after = setsOf(mended.plain, m_userFile);
            bool vouched = m_before != nullptr;
            bool changedAny = false;
            for (const ProfileSet& set : after) {
                const ProfileSet* was = findProfileSet(as, set);
                if (was && sameProfileSet(*was, set))
                    continue;
                changedAny = true;
                const ProfileSet* old = m_before ? findProfileSet(*m_before, set) : nullptr;
                vouched = vouched && old && sameValues(*old, set);
                if (!set.shared)
                    mended.players.push_back(set.name);
            }
            mended.sure = changedAny && vouched;
        }
        return mended;
    }

    // Line ends a tool that took the stored file for text rewrote, as the
    // check value confirms. Sure where the body did not read whole as it lay
    // and does once given back (a file never written whole, that the check
    // value alone confirms, is not).
    std::optional<Mended> mendLineEnds(bool wholeAsItLay) {
        const std::vector<uint8_t> restored = restoreStoredLineEnds(m_stored, m_key);
        if (restored.empty())
            return std::nullopt;
        Mended mended{plainBodyOf(restored, m_key), Mend::LineEnds, false, {}, false};
        mended.sure = !wholeAsItLay && isWholeProfileBody(mended.plain);
        return mended;
    }

    // A copy that wrote 0x0D 0x0A for every 0x0D and 0x0A, or turned every
    // 0x0D into 0x0A, given back where the check value chooses each byte.
    std::optional<Mended> mendLineEndChoices(bool) {
        m_choices = chooseLineEnds(m_stored, m_key, knownLines());
        if (m_choices.restored.empty())
            return std::nullopt;
        return Mended{plainBodyOf(m_choices.restored, m_key), Mend::LineEndChoices, true, {}, false};
    }

    // Line ends a tool rewrote, over a byte that the damage had made 0x0D or
    // 0x0A.
    std::optional<Mended> mendLineEndsAroundAByte(bool) {
        const std::vector<uint8_t> restored = restoreLineEndsAroundADamagedByte(m_stored, m_key);
        if (restored.empty())
            return std::nullopt;
        return Mended{plainBodyOf(restored, m_key), Mend::LineEndsAndByte, true, {}, false};
    }

    // The lines of the save before, for choosing line ends back.
    std::function<bool(std::u16string_view)> knownLines() {
        if (!m_before)
            return {};
        if (m_beforeLines.empty()) {
            std::vector<uint8_t> body;
            if (writeProfileSets(*m_before, m_userFile, body)) {
                std::u16string text;
                for (std::size_t i = 2; i + 1 < body.size(); i += 2)
                    text.push_back(char16_t(body[i] | body[i + 1] << 8));
                for (std::size_t begin = 0; begin < text.size();) {
                    std::size_t end = text.find(u"\r\n", begin);
                    end = end == std::u16string::npos ? text.size() : end;
                    m_beforeLines.insert(text.substr(begin, end - begin));
                    begin = end + 2;
                }
            }
        }
        return [this](std::u16string_view line) { return m_beforeLines.count(std::u16string(line)) > 0; };
    }

    ProfileRecovery finished(Mended mended) {
        ProfileRecovery recovery;
        recovery.outcome = mended.sure ? Outcome::Mended : Outcome::MendedUnsure;
        recovery.mend = mended.how;
        recovery.sets = setsOf(mended.plain, m_userFile);
        recovery.oneBit = mended.oneBit;
        if (!mended.sure)
            recovery.report.mendedPlayers = std::move(mended.players);
        return recovery;
    }

    // The body the damaged file is read from: as it lies, or with the bytes
    // a tool or the damage moved set back in place, or with a text-mode
    // copy's sure choices made; the one that reads with the fewest
    // characters in damaged lines. With the check values its last bytes may hold.
    struct Decoded {
        std::vector<uint8_t> plain;
        std::vector<uint32_t> checkValues;
        bool realigned = false;
    };

    Decoded decode(const std::vector<uint8_t>& plain) {
        // A copy whose line ends each stand for one of two bytes reads as
        // its choices tell: read as it lies, or realigned, a line whose
        // byte was the other may read whole, and wrong.
        if (!m_choices.plain.empty())
            return Decoded{m_choices.plain, m_choices.checkValues, true};
        std::vector<uint32_t> directCheckValue;
        if (m_stored.size() >= kTrailerBytes)
            directCheckValue.push_back(readLe32(m_stored.data() + plain.size()));
        Decoded best{plain, directCheckValue, false};
        // Counted once there is another body to weigh it against.
        std::optional<std::size_t> fewest;
        const auto bestDamage = [&] {
            if (!fewest)
                fewest = damagedCharacters(best.plain, ~std::size_t(0));
            return *fewest;
        };
        const auto consider = [&](Decoded&& other) {
            if (bestDamage() == 0 || other.plain.size() < 2)
                return;
            const std::size_t damaged = damagedCharacters(other.plain, *fewest);
            if (damaged < *fewest) {
                fewest = damaged;
                best = std::move(other);
            }
        };
        if (const std::vector<uint8_t> file = withoutReturnsBeforeFeeds(m_stored); file.size() >= kTrailerBytes)
            consider(Decoded{plainBodyOf(file, m_key), {readLe32(file.data() + file.size() - kTrailerBytes)}, true});
        // Bytes set back in place where the body starts as every body does:
        // a file no body was written in has nothing to set back.
        if (startsAsWritten(plain) && bestDamage() > 0) {
            RealignedBody realigned = realignBody(m_stored, m_key);
            if (realigned.moved)
                consider(Decoded{std::move(realigned.plain), directCheckValue, true});
        }
        return best;
    }

    ProfileRecovery readWhatIsLeft(const std::vector<uint8_t>& plain, std::optional<Mended> unsure) {
        ProfileRecovery recovery;
        Decoded decoded = decode(plain);
        const BodyReading reading = readBodySets(decoded.plain);
        recovery.damagedLines = reading.damagedLines;
        recovery.realigned = decoded.realigned;
        // The file's check value can still confirm a reading where the body
        // ends as written, with its check value after it.
        const bool checkable = !reading.cutShort && !decoded.checkValues.empty();

        std::vector<Piece> pieces;
        std::size_t unknownSets = 0;
        {
            bool shared = false;
            std::unordered_set<std::u16string> names;
            for (std::size_t i = 0; i < reading.sets.size(); ++i) {
                const BodySet& body = reading.sets[i];
                if (body.holder == BodySet::Holder::Unknown) {
                    ++unknownSets;
                    continue;
                }
                const bool isShared = body.holder == BodySet::Holder::Shared;
                if (isShared ? std::exchange(shared, true) : body.name.empty() || !names.insert(body.name).second)
                    continue;
                CRefHandle<CProfileParameters> values = valuesOf(body);
                if (isShared && !body.openingWhole && !looksShared(*values, reading)) {
                    // Values before any set whose opening went: a player's,
                    // by their names, whose opening the damage took.
                    ++unknownSets;
                    shared = false;
                    continue;
                }
                Piece piece;
                piece.set.shared = isShared;
                piece.set.name = isShared ? CStringW() : CStringW(std::u16string_view(body.name));
                piece.set.active = body.active;
                piece.set.values = values;
                piece.touched = body.touched;
                piece.openingWhole = body.openingWhole;
                piece.before = beforeOf(piece.set);
                piece.index = i;
                pieces.push_back(std::move(piece));
            }
        }
        indexPieces(pieces);
        // The save before's players the file does not hold: taken by the
        // damage, or removed by the player in the last save, which shows as
        // the sets around where it stood read whole and next to each other.
        std::vector<const ProfileSet*> broughtBack;
        if (m_before) {
            const Surroundings around = surroundings(reading, pieces);
            for (std::size_t i = 0; i < m_before->size(); ++i) {
                const ProfileSet& old = (*m_before)[i];
                if (old.shared || findPiece(pieces, old))
                    continue;
                if (!removedByThePlayer(reading, around, i))
                    broughtBack.push_back(&old);
            }
            if (!findSharedPiece(pieces) && m_beforeShared)
                broughtBack.insert(broughtBack.begin(), &(*m_before)[*m_beforeShared]);
        }

        // Who is active: the player a whole opening line says is, else not
        // known where an opening went.
        std::optional<CStringW> active;
        bool openingLost = unknownSets > 0 || !broughtBack.empty();
        for (const Piece& piece : pieces) {
            if (!piece.set.shared && piece.openingWhole && piece.set.active && !active)
                active = piece.set.name;
            openingLost = openingLost || (!piece.set.shared && !piece.openingWhole);
        }
        if (!active && !openingLost)
            active = CStringW();

        if (checkable) {
            if (std::optional<ProfileSets> confirmed =
                    confirmedReading(pieces, broughtBack, active, decoded.checkValues)) {
                recovery.outcome = Outcome::Mended;
                recovery.mend = m_fromBefore ? Mend::SaveBefore : Mend::ReadPastDamage;
                recovery.sets = std::move(*confirmed);
                return recovery;
            }
        }
        if (unsure)
            return finished(std::move(*unsure));

        // What the damage cannot have touched from the file, the rest from
        // the save before. Where the file's check value could have confirmed
        // the reading and did not, a set the file holds otherwise than the
        // save before may be what the damage changed: the save before holds
        // it as the player had it.
        ProfileReadReport& report = recovery.report;
        recovery.outcome = Outcome::Recovered;
        bool unverified = false;
        ProfileSets sets;
        for (const Piece& piece : pieces) {
            const bool differs = piece.before && !sameValues(*piece.before, piece.set);
            const bool fromBefore = piece.before && (piece.touched || (differs && checkable));
            if (fromBefore) {
                sets.push_back(copyOf(*piece.before));
                if (piece.set.shared)
                    report.sharedSavedBefore = true;
                else
                    report.savedBeforePlayers.push_back(piece.set.name);
                continue;
            }
            sets.push_back(copyOf(piece.set));
            if (piece.touched) {
                if (!piece.set.shared)
                    report.damagedPlayers.push_back(piece.set.name);
            } else if (!piece.before) {
                unverified = true;
            }
        }
        insertInPlace(sets, pieces, broughtBack);
        for (const ProfileSet* old : broughtBack) {
            if (old->shared)
                report.sharedSavedBefore = true;
            else
                report.savedBeforePlayers.push_back(old->name);
        }
        const std::size_t namedBack = std::size_t(
            std::count_if(broughtBack.begin(), broughtBack.end(), [](const ProfileSet* old) { return !old->shared; }));
        report.unnamedSetLost = unknownSets > 0 && (!m_before || unknownSets > namedBack);
        // Cut short: the body starts as every body does, and ends early (a
        // file no body was ever written in is damaged, not cut).
        report.cutShort = reading.cutShort && startsAsWritten(decoded.plain);
        report.textCopyCut = reading.cutShort && stopsWhereATextCopyStops(m_stored, m_key, expectedPlain());
        // What was read whole from a file whose check value could have
        // confirmed it, and did not, may differ from what was saved; so may
        // what was read from bytes set back in place.
        report.unlocated = (checkable || decoded.realigned) && unverified;
        setActive(sets, active ? *active : m_before ? activeOf(*m_before) : CStringW());
        recovery.sets = std::move(sets);
        return recovery;
    }

    // Whether values whose set's opening went, before any other set, are
    // the shared set's: their names are more those of the shared set (in the
    // save before, or the shared defaults) than those of a player (in the
    // save before, the player defaults, or the players read whole).
    bool looksShared(const CProfileParameters& values, const BodyReading& reading) const {
        const auto overlap = [&values](const CProfileParameters& other) {
            std::size_t count = 0;
            for (uint32_t i = 0; i < values.getCount(); ++i)
                count += other.has(values.getNameAt(i));
            return count;
        };
        std::size_t shared = 0;
        std::size_t player = 0;
        if (m_hints.sharedDefaults)
            shared = std::max(shared, overlap(*m_hints.sharedDefaults));
        if (m_hints.playerDefaults)
            player = std::max(player, overlap(*m_hints.playerDefaults));
        if (m_before) {
            for (const ProfileSet& set : *m_before) {
                if (!set.values)
                    continue;
                (set.shared ? shared : player) = std::max(set.shared ? shared : player, overlap(*set.values));
            }
        }
        for (const BodySet& set : reading.sets) {
            if (set.holder != BodySet::Holder::Player || !set.openingWhole)
                continue;
            player = std::max(player, overlap(*valuesOf(set)));
            break;
        }
        return player <= shared;
    }

    // The start of every body: its mark, the declaration, the root.
    static const std::vector<uint8_t>& bodyStart() {
        static const std::vector<uint8_t> start = profileBodyOf(u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n\t<");
        return start;
    }

    static bool startsAsWritten(const std::vector<uint8_t>& plain) {
        const std::size_t compared = std::min(plain.size(), bodyStart().size());
        return std::equal(plain.begin(), plain.begin() + std::ptrdiff_t(compared), bodyStart().begin());
    }

    // The save before's set of the holder of `set`: the first, as a search
    // of it finds.
    const ProfileSet* beforeOf(const ProfileSet& set) const {
        if (!m_before)
            return nullptr;
        if (set.shared)
            return m_beforeShared ? &(*m_before)[*m_beforeShared] : nullptr;
        const auto found = m_beforePlayers.find(std::u16string(set.name.view()));
        return found == m_beforePlayers.end() ? nullptr : &(*m_before)[found->second];
    }
    std::optional<std::size_t> beforeIndexOf(const ProfileSet* set) const {
        if (!set)
            return std::nullopt;
        return std::size_t(set - m_before->data());
    }

    // The pieces by holder, for finding one without a search.
    void indexPieces(const std::vector<Piece>& pieces) {
        m_piecePlayers.clear();
        m_sharedPiece.reset();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].set.shared)
                m_sharedPiece = m_sharedPiece ? m_sharedPiece : i;
            else
                m_piecePlayers.emplace(std::u16string(pieces[i].set.name.view()), i);
        }
    }
    const Piece* findPiece(const std::vector<Piece>& pieces, const ProfileSet& set) const {
        if (set.shared)
            return findSharedPiece(pieces);
        const auto found = m_piecePlayers.find(std::u16string(set.name.view()));
        return found == m_piecePlayers.end() ? nullptr : &pieces[found->second];
    }
    const Piece* findSharedPiece(const std::vector<Piece>& pieces) const {
        return m_sharedPiece ? &pieces[*m_sharedPiece] : nullptr;
    }

    // For each of the save before's sets, where the file holds the nearest
    // player before and after it in the save before; and for the body's
    // sets, how many up to each are not whole players added since, or
    // follow damage.
    struct Surroundings {
        std::vector<std::optional<std::size_t>> from;
        std::vector<std::optional<std::size_t>> to;
        std::vector<std::size_t> notAddedBefore;
        // Where the body holds the shared set.
        std::optional<std::size_t> shared;
    };

    Surroundings surroundings(const BodyReading& reading, const std::vector<Piece>& pieces) const {
        const ProfileSets& before = *m_before;
        Surroundings around;
        around.from.resize(before.size());
        around.to.resize(before.size());
        std::optional<std::size_t> last;
        for (std::size_t i = 0; i < before.size(); ++i) {
            around.from[i] = last;
            if (const Piece* piece = findPiece(pieces, before[i]); piece && !before[i].shared)
                last = piece->index;
        }
        last.reset();
        for (std::size_t i = before.size(); i-- > 0;) {
            around.to[i] = last;
            if (const Piece* piece = findPiece(pieces, before[i]); piece && !before[i].shared)
                last = piece->index;
        }
        if (const Piece* shared = findSharedPiece(pieces))
            around.shared = shared->index;
        around.notAddedBefore.resize(reading.sets.size() + 1);
        for (std::size_t i = 0; i < reading.sets.size(); ++i) {
            const BodySet& set = reading.sets[i];
            const bool added = set.holder == BodySet::Holder::Player && set.openingWhole && !set.touched &&
                               m_beforePlayers.count(set.name) == 0;
            around.notAddedBefore[i + 1] = around.notAddedBefore[i] + (!added || set.damageBefore ? 1 : 0);
        }
        return around;
    }

    // Whether the save before's player at `at` is one the player removed:
    // the sets the file holds of the players before and after it in the
    // save before (or the body's start and end) read whole, with nothing
    // between them but whole players added since, and no damage.
    bool removedByThePlayer(const BodyReading& reading, const Surroundings& around, std::size_t at) const {
        const std::optional<std::size_t> from = around.from[at] ? around.from[at] : around.shared;
        const std::optional<std::size_t> to = around.to[at];
        const std::size_t first = from ? *from + 1 : 0;
        const std::size_t last = to ? *to : reading.sets.size();
        if (first < last && around.notAddedBefore[last] != around.notAddedBefore[first])
            return false;
        if (from && reading.sets[*from].touched)
            return false;
        return to ? !reading.sets[*to].damageBefore : !reading.damageAfterLast;
    }

    static ProfileSet copyOf(const ProfileSet& set) {
        ProfileSet copy = set;
        copy.values.reset(new CProfileParameters(nullptr, set.name));
        for (uint32_t i = 0; i < set.values->getCount(); ++i)
            copy.values->copyEntry(*set.values, i);
        return copy;
    }

    // Puts each of the save before's sets `back` (in its order, the shared
    // set first) where it stood, into `sets` (the pieces' sets, in their
    // order): the shared set first; a player after the last set before it
    // in the save before that the sets then hold, or first where they hold
    // none. Each goes after the one put before it, or after a set of the
    // file that follows that one: the sets put after each place are kept
    // apart and joined once.
    void insertInPlace(ProfileSets& sets, const std::vector<Piece>& pieces,
                       const std::vector<const ProfileSet*>& back) const {
        if (back.empty())
            return;
        // The places: first of all; the shared set put back and those after
        // it; after each of `sets`.
        constexpr std::size_t kFirst = 0;
        constexpr std::size_t kAfterShared = 1;
        std::vector<std::vector<const ProfileSet*>> after(sets.size() + 2);
        // The file's sets by where their holder first stands in the save
        // before.
        std::vector<std::pair<std::size_t, std::size_t>> held;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (const std::optional<std::size_t> at = beforeIndexOf(pieces[i].before))
                held.emplace_back(*at, i);
        std::sort(held.begin(), held.end());
        std::size_t next = 0;
        std::optional<std::size_t> sharedBack;
        std::optional<std::size_t> place;
        for (const ProfileSet* old : back) {
            if (old->shared) {
                after[kAfterShared].push_back(old);
                sharedBack = m_beforeShared;
                continue;
            }
            const std::size_t at = *beforeIndexOf(old);
            for (; next < held.size() && held[next].first < at; ++next)
                place = std::max(place.value_or(0), held[next].second + 2);
            if (sharedBack && *sharedBack < at)
                place = std::max(place.value_or(0), kAfterShared);
            place = place.value_or(kFirst);
            after[*place].push_back(old);
        }
        ProfileSets placed;
        placed.reserve(sets.size() + back.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (i >= 2)
                placed.push_back(std::move(sets[i - 2]));
            for (const ProfileSet* old : after[i])
                placed.push_back(copyOf(*old));
        }
        sets = std::move(placed);
    }

    static CStringW activeOf(const ProfileSets& sets) {
        for (const ProfileSet& set : sets)
            if (!set.shared && set.active)
                return set.name;
        return CStringW();
    }

    static void setActive(ProfileSets& sets, const CStringW& name) {
        for (ProfileSet& set : sets)
            set.active = !set.shared && !name.empty() && set.name == name;
    }

    // A reading the file's check value confirms: the sets the damage touched
    // from the save before, each set the file holds otherwise than the save
    // before from either, each player the save before alone holds brought
    // back or not, and whoever may be active. The first whose body has the
    // file's check value; none when a touched set has no save before.
    std::optional<ProfileSets> confirmedReading(const std::vector<Piece>& pieces,
                                                const std::vector<const ProfileSet*>& broughtBack,
                                                const std::optional<CStringW>& active,
                                                const std::vector<uint32_t>& checkValues) {
        std::vector<bool> differs(pieces.size(), false);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            if (piece.touched && !piece.before)
                return std::nullopt;
            if (!piece.touched && piece.before && !sameValues(*piece.before, piece.set)) {
                differs[i] = true;
                ++differing;
            }
        }
        const std::size_t choices = differing + broughtBack.size();
        std::vector<CStringW> actives;
        if (active) {
            actives.push_back(*active);
        } else {
            for (const CStringW& name : {m_before ? activeOf(*m_before) : CStringW(), CStringW()})
                if (std::find(actives.begin(), actives.end(), name) == actives.end())
                    actives.push_back(name);
            for (const Piece& piece : pieces)
                if (!piece.set.shared && !piece.openingWhole && actives.size() < 4)
                    actives.push_back(piece.set.name);
            for (const ProfileSet* old : broughtBack)
                if (!old->shared && actives.size() < 4)
                    actives.push_back(old->name);
        }
        // Every combination of few choices; of many, the file's sets and
        // the save before's.
        std::vector<uint64_t> combinations;
        if (choices <= kMostChoices) {
            for (uint64_t combination = 0; combination < (uint64_t(1) << choices); ++combination)
                combinations.push_back(combination);
        } else {
            combinations = {0, ~uint64_t(0)};
        }
        // Whether a combination takes the other way at a choice: of many,
        // every choice is taken the same way.
        const auto other = [](uint64_t combination, std::size_t bit) {
            return bit < kChoiceBits ? (combination >> bit & 1) != 0 : combination != 0;
        };
        std::size_t tried = 0;
        std::size_t written = 0;
        std::vector<uint8_t> body;
        std::vector<const ProfileSet*> back;
        for (uint64_t combination : combinations) {
            ProfileSets sets;
            bool fromBefore = false;
            std::size_t bit = 0;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const Piece& piece = pieces[i];
                const bool takeBefore = piece.touched || (differs[i] && other(combination, bit++));
                sets.push_back(takeBefore ? *piece.before : piece.set);
                fromBefore = fromBefore || (takeBefore && !sameValues(*piece.before, piece.set));
            }
            // Brought back unless this combination leaves them out.
            back.clear();
            for (const ProfileSet* old : broughtBack)
                if (!other(combination, bit++))
                    back.push_back(old);
            insertInPlace(sets, pieces, back);
            fromBefore = fromBefore || !back.empty();
            for (const CStringW& name : actives) {
                if (tried++ >= kMostCandidates || written > kCandidateBytes)
                    return std::nullopt;
                setActive(sets, name);
                if (!writeProfileSets(sets, m_userFile, body))
                    continue;
                written += body.size();
                const uint32_t crc = updateCrc32(0, body.data(), body.size());
                if (std::find(checkValues.begin(), checkValues.end(), crc) != checkValues.end()) {
                    m_fromBefore = fromBefore;
                    ProfileSets confirmed;
                    for (const ProfileSet& set : sets)
                        confirmed.push_back(copyOf(set));
                    return confirmed;
                }
            }
        }
        return std::nullopt;
    }

    // The plain byte the file held just past `prefix` (the plain bytes it
    // starts with), where it is known: the declaration and root every body
    // starts with, or the save before's where it starts with `prefix`.
    std::function<int(const std::vector<uint8_t>&)> expectedPlain() {
        return [this](const std::vector<uint8_t>& prefix) -> int {
            const std::size_t position = prefix.size();
            if (position < bodyStart().size())
                return bodyStart()[position];
            if (!m_before)
                return -1;
            std::vector<uint8_t> body;
            if (!writeProfileSets(*m_before, m_userFile, body) || position >= body.size())
                return -1;
            for (std::size_t i = 0; i < position; ++i)
                if (prefix[i] != body[i])
                    return -1;
            return body[position];
        };
    }

    const std::vector<uint8_t>& m_stored;
    std::string_view m_key;
    bool m_userFile;
    const ProfileSets* m_before;
    RecoveryHints m_hints;
    LineEndChoices m_choices;
    std::unordered_set<std::u16string> m_beforeLines;
    std::unordered_map<std::u16string, std::size_t> m_beforePlayers;
    std::optional<std::size_t> m_beforeShared;
    std::unordered_map<std::u16string, std::size_t> m_piecePlayers;
    std::optional<std::size_t> m_sharedPiece;
    bool m_fromBefore = false;
};

} // namespace

std::vector<uint8_t> plainBodyOf(const std::vector<uint8_t>& stored, std::string_view key) {
    const std::size_t bodySize = stored.size() >= kTrailerBytes ? stored.size() - kTrailerBytes : 0;
    std::vector<uint8_t> plain(stored.begin(), stored.begin() + std::ptrdiff_t(bodySize));
    // A key's length at a time: no division for each byte.
    for (std::size_t start = 0; !key.empty() && start < plain.size(); start += key.size())
        for (std::size_t k = 0; k < key.size() && start + k < plain.size(); ++k)
            plain[start + k] ^= uint8_t(key[k]);
    return plain;
}

ProfileRecovery recoverProfileFile(const std::vector<uint8_t>& stored, std::string_view key, bool userFile,
                                   const RecoveryHints& hints) {
    ProfileRecovery recovery = Recoverer(stored, key, userFile, hints).run();
    recovery.report.outcome = recovery.outcome;
    recovery.report.mend = recovery.mend;
    return recovery;
}
