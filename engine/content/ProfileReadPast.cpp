#include "engine/content/CProfileParameters.h"
#include "engine/content/Crc32.h"
#include "engine/content/ProfileDamage.h"
#include "engine/content/ProfileLineEnds.h"
#include "engine/content/ProfileRecoveryState.h"
#include "engine/content/ProfileStoredForm.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CXmlStreamReader.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Reading a damaged file past the damage, where no mend gave it back.

namespace {

using Outcome = ProfileReadReport::Outcome;
using Mend = ProfileReadReport::Mend;

// Readings the check value is asked to confirm, and the bytes written for
// them at most: a few passes over a file of any size.
constexpr std::size_t kMostCandidates = 96;
constexpr std::size_t kCandidateBytes = std::size_t(48) << 20;
// Choices whose every combination is tried: a set read from the damaged
// file or from the save before, a player brought back or not.
constexpr std::size_t kMostChoices = 5;
// Past this many choices each is taken the same way in a reading.
constexpr std::size_t kChoiceBits = 64;

// The values a damaged body still shows of each of `sets`, each read as a
// set, in one text: each set wrapped as one, a comment after it. The lines
// of values read whole, so none holds a comment: the comment after each set
// is where the next begins, wherever the set's reading stopped. Values that
// may hold the wrapping's own elements open (an element "Set" or
// "Parameters" inside one kept as written could take in the end lines after
// it) are read alone.
std::vector<CRefHandle<CProfileParameters>> valuesOfSets(const std::vector<BodySet>& sets) {
    std::vector<CRefHandle<CProfileParameters>> out(sets.size());
    // Reads the sets at `indices` from one text.
    const auto read = [&](const std::vector<std::size_t>& indices) {
        std::u16string text;
        for (const std::size_t i : indices)
            text +=
                u"<Set>\r\n\t\t<Parameters>\r\n" + sets[i].values + u"\t\t</Parameters>\r\n</Set>\r\n<!--set-->\r\n";
        const std::vector<uint8_t> bytes = profileBodyOf(text);
        text = std::u16string();
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(bytes.data(), bytes.size()));
        std::size_t next = 0;
        bool inSet = false;
        while (next < indices.size() && reader->readNext()) {
            if (reader->nodeType() == CXmlStreamReader::Comment) {
                inSet = false;
                continue;
            }
            if (inSet || reader->nodeType() != CXmlStreamReader::Element || reader->nodeName() != u"Set")
                continue;
            const BodySet& set = sets[indices[next]];
            CRefHandle<CProfileParameters> values(new CProfileParameters(
                nullptr, set.holder == BodySet::Holder::Player ? CStringW(set.name) : CStringW()));
            static_cast<void>(values->readFrom(reader.get()));
            out[indices[next++]] = std::move(values);
            inSet = true;
        }
    };
    std::vector<std::size_t> together;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (sets[i].values.find(u"<Set") != std::u16string::npos ||
            sets[i].values.find(u"<Parameters") != std::u16string::npos)
            read({i});
        else
            together.push_back(i);
    }
    read(together);
    // Sets the text did not reach (never, as it is made) read alone, or as
    // none.
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (!out[i])
            read({i});
        if (!out[i])
            out[i].reset(new CProfileParameters(nullptr, CStringW()));
    }
    return out;
}

// The check values of bodies written from sets (writeProfileSets), without
// writing each body whole: the lines of each set are written once, and a
// body's check value is taken over its parts in order. Readings that differ
// in a few sets of many cost a pass of the check value each, not a write.
class SetLines {
public:
    explicit SetLines(bool userFile) : m_userFile(userFile) {}

    // The check value of the body `sets` are written as, and its size; none
    // when the writer failed.
    std::optional<std::pair<uint32_t, std::size_t>> checkValueOf(const ProfileSets& sets) {
        const ProfileSet* shared = findSharedSet(sets);
        // The parts not written yet, written together. A part is known by
        // its values, which are its holder's alone; a name other than the
        // one its part was written with (never, as readings are made) has
        // the body written whole.
        ProfileSets missing;
        std::vector<Key> keys;
        std::unordered_map<Key, const ProfileSet*, KeyHash> pending;
        bool conflict = false;
        const auto need = [&](const ProfileSet* set, bool isShared) {
            const Key key = keyOf(set, isShared);
            const std::u16string_view name = set && !isShared ? set->name.view() : std::u16string_view();
            if (const auto found = m_parts.find(key); found != m_parts.end()) {
                conflict = conflict || found->second.name != name;
                return;
            }
            const auto [at, added] = pending.emplace(key, set);
            if (!added) {
                conflict = conflict || (at->second ? at->second->name.view() : std::u16string_view()) != name;
                return;
            }
            if (set)
                missing.push_back(*set);
            keys.push_back(key);
        };
        need(shared, true);
        for (const ProfileSet& set : sets)
            if (!set.shared && set.values)
                need(&set, false);
        if (conflict) {
            std::vector<uint8_t> body;
            if (!writeProfileSets(sets, m_userFile, body))
                return std::nullopt;
            return std::pair{updateCrc32(0, body.data(), body.size()), body.size()};
        }
        if (!keys.empty() && !write(missing, keys))
            return std::nullopt;
        uint32_t reg = 0xFFFFFFFFu;
        std::size_t size = 0;
        const auto add = [&](const Part& part) {
            reg = updateCrc32Register(reg, m_bytes.data() + part.offset, part.size);
            size += part.size;
        };
        add(m_start);
        add(m_parts.at(keyOf(shared, true)));
        for (const ProfileSet& set : sets)
            if (!set.shared && set.values)
                add(m_parts.at(keyOf(&set, false)));
        add(m_end);
        return std::pair{reg ^ 0xFFFFFFFFu, size};
    }

private:
    // Where a part's lines lie in `m_bytes`, and the name they were written
    // with.
    struct Part {
        std::size_t offset = 0;
        std::size_t size = 0;
        std::u16string name;
    };
    // What a part's lines are written from: its values (none: the shared
    // part of a body without a shared set), whether it is the shared one,
    // and whether it is active.
    struct Key {
        const CProfileParameters* values = nullptr;
        bool shared = false;
        bool active = false;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return std::hash<const void*>()(key.values) ^ (key.shared ? 0x9E3779B9u : 0) ^
                   (key.active ? 0x7F4A7C15u : 0);
        }
    };

    static Key keyOf(const ProfileSet* set, bool shared) {
        return Key{set ? set->values.get() : nullptr, shared, set && !shared && set->active};
    }

    // Writes the sets `missing` and keeps their parts under `keys`, in
    // order: first the shared part where it is among them (the writer
    // writes one, of no values where `missing` holds no shared set), then
    // the players'.
    bool write(const ProfileSets& missing, const std::vector<Key>& keys) {
        std::vector<uint8_t> body;
        std::vector<std::size_t> ends;
        if (!writeProfileSets(missing, m_userFile, body, &ends) || ends.size() < 2)
            return false;
        const std::size_t base = m_bytes.size();
        m_bytes.insert(m_bytes.end(), body.begin(), body.end());
        if (m_end.size == 0) {
            m_start = {base, ends[0], {}};
            m_end = {base + ends.back(), body.size() - ends.back(), {}};
        }
        std::size_t k = 0;
        if (keys.front().shared)
            m_parts[keys[k++]] = {base + ends[0], ends[1] - ends[0], {}};
        std::size_t player = 0;
        for (const ProfileSet& set : missing) {
            if (set.shared)
                continue;
            if (k >= keys.size() || player + 2 >= ends.size())
                return false;
            m_parts[keys[k++]] = {base + ends[player + 1], ends[player + 2] - ends[player + 1],
                                  std::u16string(set.name.view())};
            ++player;
        }
        return k == keys.size();
    }

    bool m_userFile;
    std::vector<uint8_t> m_bytes;
    Part m_start;
    Part m_end;
    std::unordered_map<Key, Part, KeyHash> m_parts;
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

// Reads a damaged file past the damage: what the damage cannot have
// touched from the file, the rest from the save before, as the check value
// confirms it or told.
class PastDamageReader {
public:
    explicit PastDamageReader(RecoveryState& state) : m_state(state) {}

    ProfileRecovery readWhatIsLeft(const std::vector<uint8_t>& plain, std::optional<Mended> unsure) {
        m_state.askBefore();
        Decoded decoded = decode(plain);
        // Characters the realigning made up are read as they were made where
        // the check value may confirm the reading; past that, they are
        // damage.
        if (!decoded.guessed.empty()) {
            if (std::optional<ProfileRecovery> confirmed = readPastDamage(decoded, std::nullopt, true))
                return std::move(*confirmed);
            for (const std::size_t place : decoded.guessed)
                for (std::size_t i = place; i < place + 2 && i < decoded.plain.size(); ++i)
                    decoded.plain[i] = 0;
        }
        return *readPastDamage(decoded, std::move(unsure), false);
    }

private:
    // The body the damaged file is read from: as it lies, or with the bytes
    // a tool or the damage moved set back in place, or with a text-mode
    // copy's sure choices made; the one that reads with the fewest
    // characters in damaged lines. With the check values its last bytes may hold.
    struct Decoded {
        std::vector<uint8_t> plain;
        std::vector<uint32_t> checkValues;
        bool realigned = false;
        // Characters the realigning made up (RealignedBody::guessed).
        std::vector<std::size_t> guessed = {};
    };

    Decoded decode(const std::vector<uint8_t>& plain) {
        // A copy whose line ends each stand for one of two bytes reads as
        // its choices tell: read as it lies, or realigned, a line whose
        // byte was the other may read whole, and wrong.
        if (!m_state.choices.plain.empty()) {
            Decoded decoded{m_state.choices.plain, m_state.choices.checkValues, true};
            unmakeFillRuns(decoded.plain, m_state.key);
            return decoded;
        }
        std::vector<uint32_t> directCheckValue;
        if (m_state.stored.size() >= kProfileCheckValueSize)
            directCheckValue.push_back(storedCheckValue(m_state.stored));
        Decoded best{plain, directCheckValue, false};
        unmakeFillRuns(best.plain, m_state.key);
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
            unmakeFillRuns(other.plain, m_state.key);
            const std::size_t damaged = damagedCharacters(other.plain, *fewest);
            if (damaged < *fewest) {
                fewest = damaged;
                best = std::move(other);
            }
        };
        if (const std::vector<uint8_t> file = withoutReturnsBeforeFeeds(m_state.stored);
            file.size() >= kProfileCheckValueSize)
            consider(Decoded{plainBodyOf(file, m_state.key), {storedCheckValue(file)}, true});
        // The start set right where bytes were taken out of it or put in;
        // then the bytes moved further on set back in place, where the body
        // starts as every body does (a file no body was written in has
        // nothing to set back).
        const std::vector<uint8_t>& file = m_state.startSetRight.empty() ? m_state.stored : m_state.startSetRight;
        if (!m_state.startSetRight.empty())
            consider(Decoded{plainBodyOf(m_state.startSetRight, m_state.key), directCheckValue, true});
        if (storedStartsAsWritten(file) && bestDamage() > 0) {
            RealignedBody realigned = realignBody(file, m_state.key);
            if (realigned.moved || &file == &m_state.startSetRight)
                consider(Decoded{std::move(realigned.plain), directCheckValue, true, std::move(realigned.guessed)});
        }
        return best;
    }

    // Whose the sets the damaged file shows are, in body order: the pieces
    // read (the shared set, each player by name, the first of a name), and
    // the traces of sets none of whose holders could be read (values whose
    // opening went, an opening whose name went).
    struct Shown {
        std::vector<Piece> pieces;
        // Where each trace stands among the body's sets.
        std::vector<std::size_t> traces;
    };

    Shown showOf(const BodyReading& reading) {
        Shown shown;
        bool shared = false;
        std::unordered_set<std::u16string_view> names;
        std::vector<CRefHandle<CProfileParameters>> values = valuesOfSets(reading.sets);
        for (std::size_t i = 0; i < reading.sets.size(); ++i) {
            const BodySet& body = reading.sets[i];
            bool isShared = body.holder == BodySet::Holder::Shared;
            if (isShared && !body.openingWhole) {
                // Values whose opening went, before any other set: the
                // shared set's only where their end says so, or where their
                // names are more the shared set's than a player's. A
                // player's values are never taken for the shared settings.
                isShared = body.closedAs == BodySet::Holder::Shared ||
                           (body.closedAs == BodySet::Holder::Unknown && looksShared(*values[i], reading, values));
            }
            if (body.holder == BodySet::Holder::Unknown || (body.holder == BodySet::Holder::Shared && !isShared) ||
                (body.holder == BodySet::Holder::Player && body.name.empty())) {
                shown.traces.push_back(i);
                continue;
            }
            if (isShared ? std::exchange(shared, true) : !names.insert(body.name).second) {
                shown.traces.push_back(i);
                continue;
            }
            Piece piece;
            piece.set.shared = isShared;
            piece.set.name = isShared ? CStringW() : CStringW(std::u16string_view(body.name));
            piece.set.active = body.active;
            piece.set.values = values[i];
            piece.touched = body.touched;
            piece.openingWhole = body.openingWhole;
            piece.before = m_state.beforeOf(piece.set);
            piece.index = i;
            shown.pieces.push_back(std::move(piece));
        }
        return shown;
    }

    // A name the save before does not hold, where a player of the save
    // before is missing, is that player's name damaged: players are
    // appended as they are made, so a player the save before lacks stands
    // after every one it holds. Where a player the save before holds
    // stands after it in the file, and exactly one the file lacks stood
    // between its neighbours, the piece is that player's, touched. One pass
    // over the pieces, each gap looked up among the players the file lacks.
    void renameDamagedNames(std::vector<Piece>& pieces) {
        if (!m_state.before)
            return;
        std::unordered_set<std::u16string_view> inFile;
        for (const Piece& piece : pieces)
            if (!piece.set.shared && piece.before)
                inFile.insert(piece.before->name.view());
        MissingPlayers missing(*m_state.before, inFile);
        // The save before's place of the next piece it holds, after each.
        std::vector<std::optional<std::size_t>> next(pieces.size());
        std::optional<std::size_t> ahead;
        for (std::size_t k = pieces.size(); k-- > 0;) {
            next[k] = ahead;
            if (!pieces[k].set.shared && pieces[k].before)
                ahead = m_state.beforeIndexOf(pieces[k].before);
        }
        std::optional<std::size_t> from;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            Piece& piece = pieces[k];
            if (!piece.set.shared && !piece.before && next[k]) {
                const std::size_t first = from ? *from + 1 : 0;
                if (const ProfileSet* lacked = missing.onlyOneBetween(first, *next[k])) {
                    missing.found(lacked);
                    piece.set.name = lacked->name;
                    piece.set.values = copyOf(piece.set).values;
                    piece.before = lacked;
                    piece.touched = true;
                }
            }
            if (!piece.set.shared && piece.before)
                from = m_state.beforeIndexOf(piece.before);
        }
    }

    // The save before's players a reading lacks, by their place in it: which
    // lies between two places when only one does, as players are found.
    class MissingPlayers {
    public:
        MissingPlayers(const ProfileSets& before, const std::unordered_set<std::u16string_view>& held)
            : m_before(before) {
            for (std::size_t i = 0; i < before.size(); ++i)
                if (!before[i].shared && !held.count(before[i].name.view()))
                    m_places.insert(i);
        }
        // The one player lacked at a place in [first, end), or null when
        // none or more than one is.
        const ProfileSet* onlyOneBetween(std::size_t first, std::size_t end) const {
            const auto at = m_places.lower_bound(first);
            if (at == m_places.end() || *at >= end || (std::next(at) != m_places.end() && *std::next(at) < end))
                return nullptr;
            return &m_before[*at];
        }
        void found(const ProfileSet* set) { m_places.erase(std::size_t(set - m_before.data())); }

    private:
        const ProfileSets& m_before;
        std::set<std::size_t> m_places;
    };

    // The reading of `decoded`: as the check value confirms it, or (unless
    // `onlyConfirmed`) the unsure mend, or what can be read past the damage,
    // told.
    std::optional<ProfileRecovery> readPastDamage(const Decoded& decoded, std::optional<Mended> unsure,
                                                  bool onlyConfirmed) {
        ProfileRecovery recovery;
        const BodyReading reading = readBodySets(decoded.plain);
        recovery.damagedLines = reading.damagedLines;
        recovery.realigned = decoded.realigned;
        // The file's check value can still confirm a reading where the body
        // ends as written, with its check value after it.
        const bool checkable = !reading.cutShort && !decoded.checkValues.empty();

        Shown shown = showOf(reading);
        std::vector<Piece>& pieces = shown.pieces;
        renameDamagedNames(pieces);
        indexPieces(pieces);
        // The save before's players the file does not hold: taken by the
        // damage, or removed by the player in the last save. Nothing but
        // the check value tells which (whole neighbours prove nothing of
        // the lines between them): each comes back, and is named, unless
        // the check value confirms a reading without it.
        std::vector<const ProfileSet*> broughtBack;
        if (m_state.before) {
            for (const ProfileSet& old : *m_state.before)
                if (!old.shared && !findPiece(pieces, old))
                    broughtBack.push_back(&old);
            if (!findSharedPiece(pieces) && m_state.beforeIndex.shared())
                broughtBack.insert(broughtBack.begin(), &(*m_state.before)[*m_state.beforeIndex.shared()]);
        }

        // Who is active: the player a whole opening line says is, else not
        // known where an opening went.
        std::optional<CStringW> active;
        bool openingLost = !shown.traces.empty() || !broughtBack.empty();
        for (const Piece& piece : pieces) {
            if (!piece.set.shared && piece.openingWhole && piece.set.active && !active)
                active = piece.set.name;
            openingLost = openingLost || (!piece.set.shared && !piece.openingWhole);
        }
        if (!active && !openingLost)
            active = CStringW();

        if (checkable && confirmedReading(recovery, pieces, broughtBack, active, decoded.checkValues))
            return recovery;
        if (onlyConfirmed)
            return std::nullopt;
        if (unsure)
            return finished(m_state, std::move(*unsure));

        // What the damage cannot have touched from the file, the rest from
        // the save before. Where the file's check value could have confirmed
        // the reading and did not, a set the file holds otherwise than the
        // save before may be what the damage changed: the save before holds
        // it as the player had it.
        recovery.report.outcome = Outcome::Recovered;
        ProfileSets sets;
        bool unverified = false;
        for (const Piece& piece : pieces) {
            const bool differs = piece.before && !sameValues(*piece.before, piece.set);
            const bool fromBefore = piece.before && (piece.touched || (differs && checkable));
            sets.push_back(copyOf(fromBefore ? *piece.before : piece.set));
            unverified = unverified || (!fromBefore && !piece.touched && !piece.before);
        }
        insertInPlace(sets, pieces, broughtBack);
        setActive(sets, active ? *active : m_state.before ? activeOf(*m_state.before) : CStringW());
        ProfileReadReport& report = recovery.report;
        // What was read whole from a file whose check value could have
        // confirmed it, and did not, may differ from what was saved where
        // nothing else checked it; so may what was read from bytes set back
        // in place.
        report.unlocated = (checkable || decoded.realigned) && unverified;
        tell(report, sets, pieces, shown.traces, broughtBack);
        // Cut short: the body starts as every body does, and ends early (a
        // file no body was ever written in is damaged, not cut).
        report.cutShort = reading.cutShort && startsAsWritten(decoded.plain);
        report.textCopyCut = reading.cutShort && stopsWhereATextCopyStops(m_state.stored, m_state.key, expectedPlain());
        recovery.sets = std::move(sets);
        return recovery;
    }

    // What the player is told of a reading that is no mend: what was read
    // (`sets`) against the save before and what the file shows (`pieces`,
    // and `traces` of sets whose holders could not be read). Where the
    // damage could not be placed (`report.unlocated`, set before), every
    // player read from the file that the save before does not hold as read
    // is named as unchecked.
    void tell(ProfileReadReport& report, const ProfileSets& sets, const std::vector<Piece>& pieces,
              const std::vector<std::size_t>& traces, const std::vector<const ProfileSet*>& broughtBack) const {
        CArray<CStringW> shownBefore;
        for (const ProfileSet& set : sets) {
            const Piece* piece = findPiece(pieces, set);
            const ProfileSet* old = m_state.beforeOf(set);
            // The file shows it whole and as the save before holds it: read
            // as saved, whichever was taken.
            const bool asBefore = old && sameValues(set, *old);
            const bool shownAsBefore = piece && !piece->touched && old && sameValues(piece->set, *old);
            if (set.shared) {
                if (asBefore && !shownAsBefore)
                    report.sharedSavedBefore = true;
                else if (!asBefore && (!piece || piece->touched))
                    report.sharedLost = true;
                continue;
            }
            if (asBefore && !shownAsBefore) {
                if (piece) {
                    shownBefore.push_back(set.name);
                } else {
                    report.savedBeforePlayers.push_back(set.name);
                    ++report.broughtBack;
                }
            } else if (piece && piece->touched && !asBefore) {
                report.damagedPlayers.push_back(set.name);
            } else if (piece && (m_state.before || report.unlocated) && !asBefore) {
                // Read from the file, and proven by nothing: the check value
                // failed, and no save before holds it so (lines reading
                // whole prove nothing on their own).
                report.uncheckedPlayers.push_back(set.name);
            }
        }
        // The shared settings lost where the file shows sets at all; a file
        // that shows none lost every player it held, and nothing names them.
        if (!findSharedSet(sets) && (!pieces.empty() || !traces.empty()))
            report.sharedLost = true;
        report.noSetShown = pieces.empty() && traces.empty() && sets.empty();
        for (const CStringW& name : shownBefore)
            report.savedBeforePlayers.push_back(name);
        // A trace none of whose holders could be read is a player brought
        // back from the save before where it stands between two players the
        // file holds as the save before does, with that one missing between
        // them; past the last such player it may be one added since, and is
        // told as a player that could not be read.
        // The traces and the pieces both stand in body order: one pass over
        // both, and the players brought back not yet claimed looked up by
        // their place in the save before.
        std::set<std::size_t> unclaimed;
        for (const ProfileSet* old : broughtBack)
            if (!old->shared)
                unclaimed.insert(*m_state.beforeIndexOf(old));
        std::vector<std::size_t> held;
        for (std::size_t k = 0; k < pieces.size(); ++k)
            if (!pieces[k].set.shared && pieces[k].before)
                held.push_back(k);
        std::size_t after = 0;
        for (std::size_t trace : traces) {
            while (after < held.size() && pieces[held[after]].index < trace)
                ++after;
            const std::optional<std::size_t> from =
                after > 0 ? m_state.beforeIndexOf(pieces[held[after - 1]].before) : std::nullopt;
            const std::optional<std::size_t> to =
                after < held.size() ? m_state.beforeIndexOf(pieces[held[after]].before) : std::nullopt;
            const auto claim = to ? unclaimed.lower_bound(from ? *from + 1 : 0) : unclaimed.end();
            if (claim != unclaimed.end() && *claim < *to)
                unclaimed.erase(claim);
            else
                ++report.unreadPlayers;
        }
    }

    // Whether values whose set's opening went, before any other set, are
    // the shared set's: their names are more those of the shared set (in the
    // save before, or the shared defaults) than those of a player (in the
    // save before, the player defaults, or the players read whole).
    bool looksShared(const CProfileParameters& values, const BodyReading& reading,
                     const std::vector<CRefHandle<CProfileParameters>>& valuesOfSets) const {
        // How many of the values' names another set has: counted through the
        // names, once each, so that sets of many values cost their length.
        std::unordered_map<std::string_view, std::size_t> named;
        for (uint32_t i = 0; i < values.getCount(); ++i)
            ++named[std::string_view(values.getNameAt(i).c_str(), values.getNameAt(i).length())];
        const auto overlap = [&named](const CProfileParameters& other) {
            std::size_t count = 0;
            std::unordered_set<std::string_view> seen;
            for (uint32_t i = 0; i < other.getCount(); ++i) {
                const std::string_view name(other.getNameAt(i).c_str(), other.getNameAt(i).length());
                if (const auto found = named.find(name); found != named.end() && seen.insert(name).second)
                    count += found->second;
            }
            return count;
        };
        std::size_t shared = 0;
        std::size_t player = 0;
        if (m_state.hints.sharedDefaults)
            shared = std::max(shared, overlap(*m_state.hints.sharedDefaults));
        if (m_state.hints.playerDefaults)
            player = std::max(player, overlap(*m_state.hints.playerDefaults));
        if (m_state.before) {
            for (const ProfileSet& set : *m_state.before) {
                if (!set.values)
                    continue;
                (set.shared ? shared : player) = std::max(set.shared ? shared : player, overlap(*set.values));
            }
        }
        for (std::size_t i = 0; i < reading.sets.size(); ++i) {
            const BodySet& set = reading.sets[i];
            if (set.holder != BodySet::Holder::Player || !set.openingWhole)
                continue;
            player = std::max(player, overlap(*valuesOfSets[i]));
            break;
        }
        return player <= shared;
    }

    // The start of every body: its mark, the declaration, the root.
    static const std::vector<uint8_t>& bodyStart() {
        static const std::vector<uint8_t> start = profileBodyOf(u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n\t<");
        return start;
    }

    bool storedStartsAsWritten(const std::vector<uint8_t>& stored) const {
        const std::size_t compared = std::min(stored.size(), bodyStart().size());
        for (std::size_t i = 0; i < compared; ++i)
            if (uint8_t(stored[i] ^ profileKeyByte(m_state.key, i)) != bodyStart()[i])
                return false;
        return true;
    }

    static bool startsAsWritten(const std::vector<uint8_t>& plain) {
        const std::size_t compared = std::min(plain.size(), bodyStart().size());
        return std::equal(plain.begin(), plain.begin() + std::ptrdiff_t(compared), bodyStart().begin());
    }

    // The pieces by holder, for finding one without a search.
    void indexPieces(const std::vector<Piece>& pieces) {
        m_pieceIndex =
            HolderIndex(pieces.size(), [&pieces](std::size_t i) -> const ProfileSet& { return pieces[i].set; });
    }
    const Piece* findPiece(const std::vector<Piece>& pieces, const ProfileSet& set) const {
        const std::optional<std::size_t> at = m_pieceIndex.find(set);
        return at ? &pieces[*at] : nullptr;
    }
    const Piece* findSharedPiece(const std::vector<Piece>& pieces) const {
        return m_pieceIndex.shared() ? &pieces[*m_pieceIndex.shared()] : nullptr;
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
            if (const std::optional<std::size_t> at = m_state.beforeIndexOf(pieces[i].before))
                held.emplace_back(*at, i);
        std::sort(held.begin(), held.end());
        std::size_t next = 0;
        std::optional<std::size_t> sharedBack;
        std::optional<std::size_t> place;
        for (const ProfileSet* old : back) {
            if (old->shared) {
                after[kAfterShared].push_back(old);
                sharedBack = m_state.beforeIndex.shared();
                continue;
            }
            const std::size_t at = *m_state.beforeIndexOf(old);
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

    // A reading the file's check value confirms, put into `recovery`: the
    // sets the damage touched from the save before, each set the file holds
    // otherwise than the save before from either, each player the save
    // before alone holds brought back or not, and whoever may be active. The
    // first whose body has the file's check value; false when none has, or
    // when a touched set has no save before.
    bool confirmedReading(ProfileRecovery& recovery, const std::vector<Piece>& pieces,
                          const std::vector<const ProfileSet*>& broughtBack, const std::optional<CStringW>& active,
                          const std::vector<uint32_t>& checkValues) {
        std::vector<bool> differs(pieces.size(), false);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            if (piece.touched && !piece.before)
                return false;
            if (!piece.touched && piece.before && !sameValues(*piece.before, piece.set)) {
                differs[i] = true;
                ++differing;
            }
        }
        // A name the save before does not hold, after the last player the
        // file holds that it does, where players it holds after that one
        // are missing: each such name, in order, may be that player's,
        // damaged with its line still whole. A choice each.
        std::vector<const ProfileSet*> renameTo(pieces.size(), nullptr);
        // Where each player brought back stands among them, for leaving out
        // one that took a damaged name's place.
        std::unordered_map<const ProfileSet*, std::size_t> backAt;
        for (std::size_t k = 0; k < broughtBack.size(); ++k)
            backAt.emplace(broughtBack[k], k);
        std::size_t renames = 0;
        {
            std::optional<std::size_t> lastHeld;
            std::size_t after = 0;
            for (std::size_t i = 0; i < pieces.size(); ++i)
                if (!pieces[i].set.shared && pieces[i].before) {
                    lastHeld = m_state.beforeIndexOf(pieces[i].before);
                    after = i + 1;
                }
            std::vector<const ProfileSet*> missing;
            for (const ProfileSet* old : broughtBack)
                if (!old->shared && (!lastHeld || *m_state.beforeIndexOf(old) > *lastHeld))
                    missing.push_back(old);
            for (std::size_t i = after; i < pieces.size() && renames < missing.size(); ++i)
                if (!pieces[i].set.shared && !pieces[i].before && !pieces[i].touched)
                    renameTo[i] = missing[renames++];
        }
        const std::size_t choices = differing + broughtBack.size() + renames;
        std::vector<CStringW> actives;
        if (active) {
            actives.push_back(*active);
        } else {
            for (const CStringW& name : {m_state.before ? activeOf(*m_state.before) : CStringW(), CStringW()})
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
        SetLines lines(m_state.userFile);
        std::vector<const ProfileSet*> back;
        // A damaged name taken for a save before's player: the values as the
        // file holds them first (the player's last change since the save
        // before among them), then the save before's (the damage may have
        // touched values beside the name).
        for (const bool renamedAsBefore : {false, true})
            for (uint64_t combination : combinations) {
                if (renamedAsBefore && renames == 0)
                    break;
                ProfileSets sets;
                bool fromBefore = false;
                std::size_t bit = 0;
                std::vector<bool> renamed(broughtBack.size(), false);
                // The active player's name where a damaged one was taken for it.
                std::optional<std::pair<CStringW, CStringW>> activeRenamed;
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    const Piece& piece = pieces[i];
                    if (renameTo[i] && other(combination, bit++)) {
                        // Under the name the damage took.
                        ProfileSet set = renamedAsBefore ? *renameTo[i] : piece.set;
                        set.name = renameTo[i]->name;
                        if (piece.set.active)
                            activeRenamed.emplace(piece.set.name, set.name);
                        sets.push_back(std::move(set));
                        if (const auto at = backAt.find(renameTo[i]); at != backAt.end())
                            renamed[at->second] = true;
                        fromBefore = true;
                        continue;
                    }
                    const bool takeBefore = piece.touched || (differs[i] && other(combination, bit++));
                    sets.push_back(takeBefore ? *piece.before : piece.set);
                    fromBefore = fromBefore || (takeBefore && !sameValues(*piece.before, piece.set));
                }
                // Brought back unless this combination leaves them out, or took
                // a damaged name's place.
                back.clear();
                for (std::size_t k = 0; k < broughtBack.size(); ++k)
                    if (!other(combination, bit++) && !renamed[k])
                        back.push_back(broughtBack[k]);
                insertInPlace(sets, pieces, back);
                fromBefore = fromBefore || !back.empty();
                for (const CStringW& name : actives) {
                    if (tried++ >= kMostCandidates || written > kCandidateBytes)
                        return false;
                    setActive(sets, activeRenamed && activeRenamed->first == name ? activeRenamed->second : name);
                    const std::optional<std::pair<uint32_t, std::size_t>> check = lines.checkValueOf(sets);
                    if (!check)
                        continue;
                    written += check->second;
                    if (std::find(checkValues.begin(), checkValues.end(), check->first) != checkValues.end()) {
                        // Each set's values are its own: no two sets of a
                        // reading share them.
                        recovery.report.outcome = Outcome::Mended;
                        recovery.report.mend = fromBefore ? Mend::SaveBefore : Mend::ReadPastDamage;
                        recovery.sets = std::move(sets);
                        return true;
                    }
                }
            }
        return false;
    }

    // The plain byte the file held just past `prefix` (the plain bytes it
    // starts with), where it is known: the declaration and root every body
    // starts with, or the save before's where it starts with `prefix`.
    std::function<int(const std::vector<uint8_t>&)> expectedPlain() {
        return [this](const std::vector<uint8_t>& prefix) -> int {
            const std::size_t position = prefix.size();
            if (position < bodyStart().size())
                return bodyStart()[position];
            if (!m_state.before)
                return -1;
            std::vector<uint8_t> body;
            if (!writeProfileSets(*m_state.before, m_state.userFile, body) || position >= body.size())
                return -1;
            for (std::size_t i = 0; i < position; ++i)
                if (prefix[i] != body[i])
                    return -1;
            return body[position];
        };
    }

    RecoveryState& m_state;
    // The pieces by holder, as indexPieces found them.
    HolderIndex m_pieceIndex;
};

} // namespace

ProfileRecovery readWhatIsLeft(RecoveryState& state, const std::vector<uint8_t>& plain, std::optional<Mended> unsure) {
    return PastDamageReader(state).readWhatIsLeft(plain, std::move(unsure));
}
