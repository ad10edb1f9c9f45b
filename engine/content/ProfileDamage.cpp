#include "engine/content/ProfileDamage.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

std::u16string profileBodyText(const std::vector<uint8_t>& plain) {
    std::u16string text;
    if (plain.size() < 2)
        return text;
    text.resize((plain.size() - 2) / 2);
    for (std::size_t k = 0; k < text.size(); ++k)
        text[k] = char16_t(plain[2 + 2 * k] | plain[3 + 2 * k] << 8);
    return text;
}

std::vector<uint8_t> profileBodyOf(std::u16string_view text) {
    std::vector<uint8_t> plain(2 + 2 * text.size());
    plain[0] = 0xFF;
    plain[1] = 0xFE;
    for (std::size_t k = 0; k < text.size(); ++k) {
        plain[2 + 2 * k] = uint8_t(text[k] & 0xFF);
        plain[3 + 2 * k] = uint8_t(text[k] >> 8);
    }
    return plain;
}

namespace {

// A 0 ends the reader's text: the rest of the file would be lost with it.
// Line breaks are the writer's alone: inside a text or value it escapes them.
bool isWrittenAsItIs(char16_t c) { return c != 0 && c != u'\r' && c != u'\n'; }

// A character of an element's or attribute's name. The writer writes names
// as the reader read them; what structures a tag (a blank, a bracket, a
// slash, an equals sign, a quote) is taken for damage.
bool isNameCharacter(char16_t c) {
    switch (c) {
    case u'<':
    case u'>':
    case u'/':
    case u'=':
    case u'"':
    case u' ':
    case u'\t':
        return false;
    default:
        return isWrittenAsItIs(c);
    }
}

// A character the writer leaves as it is in a text or an attribute value:
// all but what XML needs escaped (control characters and DEL among them).
bool isPlainCharacter(char16_t c) { return isWrittenAsItIs(c) && c != u'<' && c != u'>' && c != u'"' && c != u'&'; }

class LineReader {
public:
    LineReader(const char16_t* at, const char16_t* end) : m_at(at), m_end(end) {}

    // Tabs, then tags and texts to the end.
    bool whole() {
        skipTabs();
        while (m_at < m_end)
            if (!item())
                return false;
        return true;
    }

    // Where the longest start of the line that holds whole tags ends: its
    // tabs, then whole tags (and texts between them) up to the end of the
    // last whole tag. The line's start when its first tag is not whole.
    const char16_t* wholeTagsEnd() {
        const char16_t* good = m_at;
        skipTabs();
        while (m_at < m_end) {
            const bool isTag = *m_at == u'<';
            if (!item())
                break;
            if (isTag)
                good = m_at;
        }
        return good;
    }

private:
    void skipTabs() {
        while (m_at < m_end && *m_at == u'\t')
            ++m_at;
    }

    bool item() { return *m_at == u'<' ? tag() : characters(u'<'); }

    // Plain characters and entities up to `stop` (not taken) or the end.
    bool characters(char16_t stop) {
        while (m_at < m_end && *m_at != stop) {
            if (*m_at == u'&') {
                if (!entity())
                    return false;
            } else if (isPlainCharacter(*m_at)) {
                ++m_at;
            } else {
                return false;
            }
        }
        return true;
    }

    // "&name;" or "&#number;".
    bool entity() {
        const char16_t* start = ++m_at;
        while (m_at < m_end && ((*m_at >= u'a' && *m_at <= u'z') || (*m_at >= u'A' && *m_at <= u'Z') ||
                                (*m_at >= u'0' && *m_at <= u'9') || *m_at == u'#'))
            ++m_at;
        return m_at > start && take(u';');
    }

    // A name as the writer writes one: it may be empty.
    void name() {
        while (m_at < m_end && isNameCharacter(*m_at))
            ++m_at;
    }

    bool take(char16_t c) {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // "<?...?>", "</name>", or "<name attribute="value" ...>" closed by ">"
    // or "/>". A "<!" is no tag the writer writes.
    bool tag() {
        ++m_at;
        if (take(u'?')) {
            while (m_at + 1 < m_end && !(m_at[0] == u'?' && m_at[1] == u'>')) {
                if (!isPlainCharacter(*m_at) && *m_at != u'"')
                    return false;
                ++m_at;
            }
            return take(u'?') && take(u'>');
        }
        if (take(u'/')) {
            name();
            return take(u'>');
        }
        if (m_at < m_end && *m_at == u'!')
            return false;
        name();
        for (;;) {
            if (take(u'>'))
                return true;
            if (take(u'/'))
                return take(u'>');
            if (!take(u' '))
                return false;
            while (take(u' ')) {
            }
            if (m_at < m_end && (*m_at == u'/' || *m_at == u'>'))
                continue;
            name();
            if (!take(u'=') || !take(u'"') || !characters(u'"') || !take(u'"'))
                return false;
        }
    }

    const char16_t* m_at;
    const char16_t* m_end;
};

// Calls `line(begin, end, next, broken)` for each line of `text`: [begin,
// end) is the line without its "\r\n", `next` where the following line
// starts, `broken` that the line ended in a "\n" without its "\r" (a line
// break made by damage). The last line may end the text without a break.
template <typename Visit> void forEachLine(const std::u16string& text, Visit&& line) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find(u'\n', start);
        const std::size_t stop = feed == std::u16string::npos ? text.size() : feed;
        const bool withReturn = stop > start && text[stop - 1] == u'\r';
        const bool broken = feed != std::u16string::npos && !withReturn;
        line(start, withReturn ? stop - 1 : stop, feed == std::u16string::npos ? text.size() : feed + 1, broken);
        start = feed == std::u16string::npos ? text.size() : feed + 1;
    }
}

bool wholeLine(std::u16string_view line) { return LineReader(line.data(), line.data() + line.size()).whole(); }

std::u16string_view withoutTabs(std::u16string_view line) {
    while (!line.empty() && line.front() == u'\t')
        line.remove_prefix(1);
    return line;
}

// A line as the writer writes lines: whole, and tags from its indent to its
// end. A text of its own on a line is no line the writer writes (it escapes
// line breaks inside texts): bytes read under the wrong key bytes make such
// text, without a bracket or a quote, far more often than a tag.
bool writtenLine(std::u16string_view line) {
    const std::u16string_view tags = withoutTabs(line);
    return !tags.empty() && tags.front() == u'<' && tags.back() == u'>' && wholeLine(line);
}

// What a whole line is to the sets of the file.
enum class LineKind { OpensShared, OpensPlayer, ClosesSet, OpensParameters, ClosesParameters, Record, EndsRoot, Other };

LineKind kindOf(std::u16string_view line) {
    const std::u16string_view tag = withoutTabs(line);
    const auto opens = [&tag](std::u16string_view name) {
        return tag.size() > name.size() && tag.starts_with(name) &&
               (tag[name.size()] == u'>' || tag[name.size()] == u' ' || tag[name.size()] == u'/');
    };
    const bool selfClosing = tag.ends_with(u"/>");
    if (opens(u"<CommonProfile") || opens(u"<GlobalProfile"))
        return selfClosing ? LineKind::ClosesSet : LineKind::OpensShared;
    if (opens(u"<Profile"))
        return selfClosing ? LineKind::ClosesSet : LineKind::OpensPlayer;
    if (tag == u"</Profile>" || tag == u"</CommonProfile>" || tag == u"</GlobalProfile>")
        return LineKind::ClosesSet;
    if (opens(u"<Parameters"))
        return selfClosing ? LineKind::Other : LineKind::OpensParameters;
    if (tag == u"</Parameters>")
        return LineKind::ClosesParameters;
    if (tag == u"</Profiles>")
        return LineKind::EndsRoot;
    // A value of a set: the writer indents them by three tabs; what a value
    // kept as written holds lies deeper.
    if (line.size() - tag.size() == 3 && tag.starts_with(u"<") && !tag.starts_with(u"</"))
        return LineKind::Record;
    return LineKind::Other;
}

// Whose set a line that closes one ends: the shared set's or a player's.
BodySet::Holder closedHolder(std::u16string_view line) {
    const std::u16string_view tag = withoutTabs(line);
    if (tag == u"</Profile>")
        return BodySet::Holder::Player;
    if (tag == u"</CommonProfile>" || tag == u"</GlobalProfile>")
        return BodySet::Holder::Shared;
    return BodySet::Holder::Unknown;
}

// The value of a record line's "Name" attribute, as written.
std::u16string_view recordName(std::u16string_view line) {
    const std::size_t at = line.find(u" Name=\"");
    if (at == std::u16string_view::npos)
        return std::u16string_view();
    const std::size_t begin = at + 7;
    const std::size_t end = line.find(u'"', begin);
    return end == std::u16string_view::npos ? std::u16string_view() : line.substr(begin, end - begin);
}

// The name of the player whose opening tag a damaged line still holds
// whole, as written (escaped): a "<Profile Name="...">" whose quote closes
// as the writer closes it. None when its name is not all there.
std::optional<std::u16string> playerNamedIn(std::u16string_view line) {
    static constexpr std::u16string_view kOpening = u"<Profile Name=\"";
    const std::size_t at = line.rfind(kOpening);
    if (at == std::u16string_view::npos)
        return std::nullopt;
    const std::size_t begin = at + kOpening.size();
    std::size_t end = begin;
    while (end < line.size() && line[end] != u'"') {
        if (!isPlainCharacter(line[end]) && line[end] != u'&')
            return std::nullopt;
        ++end;
    }
    if (end + 1 >= line.size() || (line[end + 1] != u' ' && line[end + 1] != u'>' && line[end + 1] != u'/'))
        return std::nullopt;
    const std::u16string_view name = line.substr(begin, end - begin);
    // Entities whole: the name reads as it was written.
    if (!wholeLine(std::u16string(u"<a b=\"") + std::u16string(name) + u"\">"))
        return std::nullopt;
    return std::u16string(name);
}

// Where a whole line starts again after the damage in [from, end) of
// `line`: the first '<' from which the rest of the line is whole. No tag
// holds a '<' but its first character, and a text ends at one: the rest of
// the line from a '<' is whole when each piece from one '<' to the next is,
// so one pass over the pieces finds the first '<' after the last piece that
// is not.
std::size_t wholeEndFrom(std::u16string_view line, std::size_t from) {
    std::size_t resumed = line.find(u'<', from);
    for (std::size_t at = resumed; at != std::u16string_view::npos;) {
        const std::size_t next = line.find(u'<', at + 1);
        const std::size_t end = next == std::u16string_view::npos ? line.size() : next;
        if (!LineReader(line.data() + at, line.data() + end).whole())
            resumed = next;
        at = next;
    }
    return resumed;
}

// What an opening line names: the "Name" of the element it opens and
// whether its "Active" is "true", as the XML reader reads them.
struct Opening {
    std::u16string name;
    bool active = false;
};

Opening openingOf(std::u16string_view line) {
    const std::vector<uint8_t> bytes = profileBodyOf(line);
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(bytes.data(), bytes.size()));
    Opening opening;
    while (reader->readNext()) {
        if (reader->nodeType() == CXmlStreamReader::Element) {
            opening.name = std::u16string(reader->attribute("Name").view());
            opening.active = reader->attribute("Active") == u"true";
            break;
        }
    }
    return opening;
}

// A line one tab in that opens an element with a "Name": a player's
// opening whose element name is not the writer's.
bool opensNamedHolder(std::u16string_view line) {
    const std::u16string_view tag = withoutTabs(line);
    return line.size() - tag.size() == 1 && tag.starts_with(u"<") && !tag.starts_with(u"</") && !tag.ends_with(u"/>") &&
           !recordName(tag).empty();
}

// Walks a damaged body line by line and gathers its sets, keeping what
// opens and closes in step so that each value goes to the set it belongs
// to or to none.
class SetWalk {
public:
    explicit SetWalk(BodyReading& out) : m_out(out) {}

    void wholeLine(std::u16string_view line, std::u16string_view lineEnd) {
        const LineKind kind = kindOf(line);
        if (m_phase == Phase::Held) {
            if (kind == LineKind::Record || kind == LineKind::Other) {
                hold(line, lineEnd, kind);
                return;
            }
            settle();
        }
        const bool followsRecord = m_lastRecordAt != std::u16string::npos;
        m_lastRecordAt = std::u16string::npos;
        switch (kind) {
        case LineKind::OpensShared:
        case LineKind::OpensPlayer:
            endSet(false);
            beginSet(kind == LineKind::OpensShared ? BodySet::Holder::Shared : BodySet::Holder::Player, line);
            return;
        case LineKind::ClosesSet:
            if (setOpen()) {
                const BodySet::Holder closed = closedHolder(line);
                // The end of another holder's set after damage inside the
                // values: the damage took this set's end and the next set's
                // opening, and the values after it are that set's.
                // With no damaged line among its values, a run of damage that
                // read whole took them: none of them is known to be the
                // set's own, and all go with the set whose opening went.
                if (closed != BodySet::Holder::Unknown && current().holder != BodySet::Holder::Unknown &&
                    closed != current().holder) {
                    if (!m_splitAt)
                        m_splitAt = 0;
                    splitAtDamage(closed);
                    return;
                }
                current().closedAs = closed;
                endSet(m_phase == Phase::AfterValues);
            } else
                m_damageSinceEnd = true; // an end whose set's opening went
            return;
        case LineKind::OpensParameters:
            if (m_phase == Phase::Holder) {
                m_phase = Phase::Values;
            } else if (valuesOpen()) {
                // The set's end and the next set's opening went with a line
                // that ran over them, and read whole.
                lostEndAndOpening(followsRecord);
                beginLostSet();
            } else {
                // Values with no opening before them: the damage took it.
                endSet(false);
                beginLostSet();
            }
            return;
        case LineKind::ClosesParameters:
            if (valuesOpen())
                m_phase = Phase::AfterValues;
            else
                touch();
            return;
        case LineKind::Record:
            if (m_phase == Phase::Holder) {
                // Its "Parameters" line went.
                touch();
                m_phase = Phase::Values;
            } else if (!valuesOpen()) {
                endSet(false);
                beginLostSet();
            } else if (m_seen.count(recordName(line)) > 0) {
                // A set holds each name once: the next set's values, whose
                // opening and this set's end went with a line that ran over
                // them and read whole.
                lostEndAndOpening(followsRecord);
                beginLostSet();
            }
            addValue(line, lineEnd, true);
            return;
        case LineKind::Other:
            // What lies deeper in a value kept as written; outside a set's
            // values the declaration and the root's opening, or a set's
            // opening whose element name the damage changed: the player it
            // still names.
            if (valuesOpen()) {
                addValue(line, lineEnd, false);
            } else if (opensNamedHolder(line)) {
                m_damageSinceEnd = true;
                touch();
                m_lostName = openingOf(line).name;
            }
            return;
        case LineKind::EndsRoot:
            endSet(false);
            m_rootEnded = true;
            return;
        }
    }

    // Whether `line`, which reads whole, cannot stand where it does as the
    // writer writes lines: inside a set's values, a line less deep than a
    // value that does not end them, or a value whose element closes itself
    // with more after it. Damage that read whole ran over it; where its
    // first tag ends (the most of it that is whole), or none.
    [[nodiscard]] std::optional<std::size_t> outOfPlace(std::u16string_view line) const {
        if (!valuesOpen())
            return std::nullopt;
        const LineKind kind = kindOf(line);
        const std::size_t depth = line.size() - withoutTabs(line).size();
        // In a line that reads whole no '>' stands inside a text or value.
        const std::size_t firstTagEnd = line.find(u'>') + 1;
        if (kind == LineKind::Other && depth < 3)
            return firstTagEnd;
        if (kind == LineKind::Record && firstTagEnd < line.size() && line[firstTagEnd - 2] == u'/')
            return firstTagEnd;
        return std::nullopt;
    }

    // A line that does not read whole (or, `wholeUpTo`, reads whole only
    // that far as the writer writes lines).
    void damagedLine(std::u16string_view line, std::size_t wholeUpTo = std::u16string_view::npos) {
        ++m_out.damagedLines;
        m_damageSinceEnd = true;
        // The whole tags at its start stay, in a line of their own.
        const std::size_t keptEnd = std::min(
            wholeUpTo, std::size_t(LineReader(line.data(), line.data() + line.size()).wholeTagsEnd() - line.data()));
        if (!withoutTabs(line.substr(0, keptEnd)).empty())
            wholeLine(line.substr(0, keptEnd), u"\r\n");
        m_lastRecordAt = std::u16string::npos;
        const std::u16string_view rest = withoutTabs(line.substr(keptEnd));
        if (std::optional<std::u16string> named = playerNamedIn(line)) {
            std::u16string name = openingOf(u"<Profile Name=\"" + *named + u"\">").name;
            if (!name.empty())
                m_lostName = std::move(name);
        }
        // What the damage begins with: the end of a set's values ("</P"...)
        // holds no value of the set; what follows is not the set's.
        const bool closing =
            rest.size() >= 3 && rest[0] == u'<' && rest[1] == u'/' && rest[2] >= u'A' && rest[2] <= u'Z';
        if (closing && (m_phase == Phase::Values || m_phase == Phase::AfterValues)) {
            // Every value of the set came before: it ends whole; what
            // follows is not its own.
            endSet(true);
            m_damageSinceEnd = true;
        } else {
            touch();
            if (m_phase == Phase::Values) {
                // Its end and the next set's opening may have gone with the
                // damage: the values after it show whose they are.
                m_phase = Phase::Held;
                m_repeats = false;
                m_splitAt = current().values.size();
            }
        }
        // The whole tags at its end stay as well, with their indent: the
        // depth tells a set's values from what lies deeper.
        const std::size_t from = keptEnd + 1;
        if (from < line.size()) {
            std::size_t resumed = wholeEndFrom(line, from);
            if (resumed != std::u16string_view::npos) {
                while (resumed > from && line[resumed - 1] == u'\t')
                    --resumed;
                wholeLine(line.substr(resumed), u"\r\n");
            }
        }
        m_lastRecordAt = std::u16string::npos;
    }

    // The end of the text; `cutShort` when it stops before the end of its
    // root.
    void finish(bool cutShort) {
        if (m_phase == Phase::Held)
            settle();
        endSet(false);
        m_out.cutShort = cutShort;
        m_out.damageAfterLast = m_damageSinceEnd || cutShort || !m_rootEnded;
    }

private:
    // Where the walk stands.
    enum class Phase {
        Outside,     // no set open: before the first, or after a set's end
        Holder,      // a set's opening read, its values not yet opened
        Values,      // inside a set's values
        AfterValues, // the set's values ended, its end line not yet read
        Held,        // inside values after a damaged line: the values that
                     // follow are held back until they show whose they are
    };

    [[nodiscard]] bool setOpen() const { return m_phase != Phase::Outside; }
    [[nodiscard]] bool valuesOpen() const { return m_phase == Phase::Values || m_phase == Phase::Held; }
    [[nodiscard]] BodySet& current() { return m_out.sets.back(); }

    void touch() {
        if (setOpen())
            current().touched = true;
    }

    void beginSet(BodySet::Holder holder, std::u16string_view line) {
        BodySet set;
        set.holder = holder;
        set.openingWhole = true;
        set.damageBefore = m_damageSinceEnd;
        if (holder == BodySet::Holder::Player) {
            Opening opening = openingOf(line);
            set.name = std::move(opening.name);
            set.active = opening.active;
        }
        m_out.sets.push_back(std::move(set));
        m_phase = Phase::Holder;
        m_seen.clear();
        m_lostName.reset();
        m_damageSinceEnd = false;
        m_splitAt.reset();
    }

    // Ends the open set where damage lay inside its values; the values
    // after it are a set of its own whose opening went, ended by `closed`'s
    // end line: the player a damaged line named, or one nothing tells.
    void splitAtDamage(BodySet::Holder closed) {
        BodySet lost;
        lost.touched = true;
        lost.damageBefore = true;
        lost.closedAs = closed;
        if (closed == BodySet::Holder::Player && m_lostName) {
            lost.holder = BodySet::Holder::Player;
            lost.name = *m_lostName;
        }
        lost.values = current().values.substr(*m_splitAt);
        current().values.resize(*m_splitAt);
        current().touched = true;
        m_out.sets.push_back(std::move(lost));
        m_phase = Phase::Outside;
        m_damageSinceEnd = false;
        m_lostName.reset();
        m_splitAt.reset();
    }

    // A set whose opening the damage took, its values open: the player a
    // damaged line since the last set still names whole, the shared set
    // before any other, or one nothing tells whose it is.
    void beginLostSet() {
        BodySet set;
        set.touched = true;
        set.damageBefore = true;
        if (m_lostName) {
            set.holder = BodySet::Holder::Player;
            set.name = *m_lostName;
        } else if (m_out.sets.empty()) {
            set.holder = BodySet::Holder::Shared;
        }
        m_out.sets.push_back(std::move(set));
        m_phase = Phase::Values;
        m_seen.clear();
        m_lostName.reset();
        m_damageSinceEnd = false;
        m_splitAt.reset();
    }

    // Ends the open set; `properly` when its values and its end line were
    // read.
    void endSet(bool properly) {
        if (!setOpen())
            return;
        if (!properly)
            current().touched = true;
        m_phase = Phase::Outside;
        m_damageSinceEnd = !properly;
    }

    // The open set's end and the next set's opening are gone: the value line
    // just before, when one came right before, took the noise over them into
    // its value, and goes as well.
    void lostEndAndOpening(bool followsRecord) {
        if (followsRecord && m_lastRecordLength > 0)
            current().values.resize(current().values.size() - m_lastRecordLength);
        ++m_out.damagedLines;
        endSet(false);
        m_damageSinceEnd = true;
    }

    void addValue(std::u16string_view line, std::u16string_view lineEnd, bool record) {
        BodySet& set = current();
        if (record) {
            m_seen.insert(recordName(line));
            m_lastRecordAt = set.values.size();
            m_lastRecordLength = line.size() + lineEnd.size();
        }
        set.values.append(line);
        set.values.append(lineEnd);
    }

    void hold(std::u16string_view line, std::u16string_view lineEnd, LineKind kind) {
        if (kind == LineKind::Record && m_seen.count(recordName(line)) > 0)
            m_repeats = true;
        m_held.emplace_back(line, lineEnd);
    }

    // The values held back after a damaged line go to the open set, or, when
    // they repeat the names of its values before the damage, to the set
    // whose opening the damage took.
    void settle() {
        std::vector<std::pair<std::u16string_view, std::u16string_view>> held;
        held.swap(m_held);
        if (m_repeats) {
            endSet(false);
            beginLostSet();
        } else {
            m_phase = Phase::Values;
        }
        for (const auto& [line, lineEnd] : held)
            addValue(line, lineEnd, kindOf(line) == LineKind::Record);
        m_lastRecordAt = std::u16string::npos;
    }

    BodyReading& m_out;
    Phase m_phase = Phase::Outside;
    // The names of the open set's values (views of the body's text, as
    // every line read is).
    std::unordered_set<std::u16string_view> m_seen;
    // Where the value line written last starts in the open set's values,
    // while nothing came after it; npos otherwise.
    std::size_t m_lastRecordAt = std::u16string::npos;
    std::size_t m_lastRecordLength = 0;
    // The player a damaged line since the last set's opening still names.
    std::optional<std::u16string> m_lostName;
    // Damage since the last set's end (or the body's start).
    bool m_damageSinceEnd = false;
    bool m_rootEnded = false;
    // Values held back after a damaged line inside a set's values, and
    // whether one of them repeats a name of the set.
    std::vector<std::pair<std::u16string_view, std::u16string_view>> m_held;
    bool m_repeats = false;
    // Where in the open set's values the last damaged line inside them lay.
    std::optional<std::size_t> m_splitAt;
};
} // namespace

bool isWholeProfileBody(const std::vector<uint8_t>& plain) {
    if (plain.size() < 2 || plain[0] != 0xFF || plain[1] != 0xFE || plain.size() % 2 != 0)
        return false;
    // The end first: most damage leaves it, most garbage does not.
    static const std::u16string ending(u"</Profiles>\r\n");
    if (plain.size() < 2 + 2 * ending.size())
        return false;
    for (std::size_t k = 0; k < ending.size(); ++k) {
        const std::size_t at = plain.size() - 2 * (ending.size() - k);
        if (char16_t(plain[at] | plain[at + 1] << 8) != ending[k])
            return false;
    }
    const std::u16string text = profileBodyText(plain);
    bool whole = true;
    forEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t, bool broken) {
        whole = whole && !broken && writtenLine(std::u16string_view(text).substr(begin, end - begin));
    });
    return whole;
}

bool withinOneByteOfAWholeBody(const std::vector<uint8_t>& plain) {
    // A byte changes neither the size nor, in the mark, the lines.
    if (plain.size() < 2 || plain.size() % 2 != 0)
        return false;
    const bool markWhole = plain[0] == 0xFF && plain[1] == 0xFE;
    const std::u16string text = profileBodyText(plain);
    std::size_t damaged = 0;
    std::size_t line = 0;
    std::size_t lastDamaged = 0;
    bool apart = false;
    forEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t, bool broken) {
        if (!apart && damaged <= 2 && (broken || !writtenLine(std::u16string_view(text).substr(begin, end - begin)))) {
            apart = damaged > 0 && lastDamaged + 1 != line;
            ++damaged;
            lastDamaged = line;
        }
        ++line;
    });
    return !apart && damaged <= 2 && (markWhole || damaged == 0);
}

bool isWholeProfileLine(std::u16string_view line) { return writtenLine(line); }

bool looksLikeAWrittenLine(std::u16string_view line) {
    const std::u16string_view tags = withoutTabs(line);
    if (!tags.starts_with(u'<') || !tags.ends_with(u'>') || !wholeLine(line))
        return false;
    std::size_t beyondAscii = 0;
    bool inName = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const char16_t c = tags[i];
        beyondAscii += c >= 0x80;
        // An element's name follows its bracket (and slash).
        if (c == u'<' || (c == u'/' && i > 0 && tags[i - 1] == u'<')) {
            inName = true;
            continue;
        }
        if (inName && !isNameCharacter(c))
            inName = false;
        if (inName && c >= 0x80)
            return false;
    }
    return beyondAscii <= std::max<std::size_t>(16, tags.size() / 4);
}

std::size_t wholeProfileLineStart(std::u16string_view line) {
    return std::size_t(LineReader(line.data(), line.data() + line.size()).wholeTagsEnd() - line.data());
}

BodyReading readBodySets(const std::vector<uint8_t>& plain) {
    BodyReading reading;
    if (plain.size() < 2) {
        reading.cutShort = true;
        reading.damageAfterLast = true;
        return reading;
    }
    const std::u16string text = profileBodyText(plain);
    SetWalk walk(reading);
    const std::u16string_view view(text);
    bool lastDamaged = false;
    forEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t next, bool broken) {
        const std::u16string_view line = view.substr(begin, end - begin);
        lastDamaged = broken || !writtenLine(line);
        const std::optional<std::size_t> wholeUpTo = lastDamaged ? std::nullopt : walk.outOfPlace(line);
        lastDamaged = lastDamaged || wholeUpTo.has_value();
        if (lastDamaged)
            walk.damagedLine(line, wholeUpTo.value_or(std::u16string_view::npos));
        else
            walk.wholeLine(line, view.substr(end, next - end));
    });
    // A body that stops inside a line, or after a whole line that does not
    // end the root, was cut; one whose last line is damaged, its line
    // break there, ends where the writer ended it.
    const bool endsWithBreak = text.ends_with(u"\r\n");
    walk.finish(!text.ends_with(u"</Profiles>\r\n") && !(endsWithBreak && lastDamaged));
    return reading;
}

std::size_t damagedCharacters(const std::vector<uint8_t>& plain, std::size_t most) {
    if (plain.size() < 2)
        return 1;
    const std::u16string text = profileBodyText(plain);
    std::size_t count = 0;
    const std::u16string_view view(text);
    forEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t next, bool broken) {
        if (count < most && (broken || !looksLikeAWrittenLine(view.substr(begin, end - begin))))
            count += next - begin;
    });
    return std::min(count, most);
}
