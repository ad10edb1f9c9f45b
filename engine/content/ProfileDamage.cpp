#include "engine/content/ProfileDamage.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

// The text of a body after its mark (an odd last byte is no character).
std::u16string textOf(const std::vector<uint8_t>& plain) {
    std::u16string text;
    if (plain.size() < 2)
        return text;
    text.resize((plain.size() - 2) / 2);
    for (std::size_t k = 0; k < text.size(); ++k)
        text[k] = char16_t(plain[2 + 2 * k] | plain[3 + 2 * k] << 8);
    return text;
}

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

// `text` as a body: the mark, then each character little-endian.
std::vector<uint8_t> bodyOf(std::u16string_view text) {
    std::vector<uint8_t> plain = {0xFF, 0xFE};
    plain.reserve(2 + 2 * text.size());
    for (char16_t c : text) {
        plain.push_back(uint8_t(c & 0xFF));
        plain.push_back(uint8_t(c >> 8));
    }
    return plain;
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

// The "Name" of the element a whole line opens, as the XML reader reads it.
std::u16string nameOpenedBy(std::u16string_view line) {
    const std::vector<uint8_t> bytes = bodyOf(line);
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(bytes.data(), bytes.size()));
    while (reader->readNext())
        if (reader->nodeType() == CXmlStreamReader::Element)
            return std::u16string(reader->attribute("Name").view());
    return std::u16string();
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

// Rebuilds a damaged body line by line, keeping the sets it opens and
// closes in step, so that the XML reader takes each record into the set it
// belongs to or into none.
class BodyRepair {
public:
    explicit BodyRepair(std::vector<uint8_t>& out) : m_out(out) {}

    void wholeLine(std::u16string_view line, std::u16string_view lineEnd) {
        const LineKind kind = kindOf(line);
        if (m_watching) {
            if (kind == LineKind::Record || kind == LineKind::Other) {
                // The set's names are those of its values before the damage:
                // the held-back values join them only once settled.
                if (kind == LineKind::Record && m_seen.count(std::u16string(recordName(line))) > 0)
                    m_repeats = true;
                m_pending.emplace_back(std::u16string(line), std::u16string(lineEnd));
                return;
            }
            settleWatch();
        }
        switch (kind) {
        case LineKind::OpensShared:
        case LineKind::OpensPlayer: {
            closeOpenSet();
            m_dropping = false;
            const std::u16string_view tag = withoutTabs(line);
            m_name = kind == LineKind::OpensPlayer ? nameOpenedBy(line) : std::u16string();
            m_owner = kind == LineKind::OpensShared ? Owner::Shared : m_name.empty() ? Owner::None : Owner::Player;
            m_closer = kind == LineKind::OpensPlayer        ? u"\t</Profile>"
                       : tag.starts_with(u"<CommonProfile") ? u"\t</CommonProfile>"
                                                            : u"\t</GlobalProfile>";
            m_holderOpen = true;
            m_anySet = true;
            emit(line, lineEnd);
            return;
        }
        case LineKind::ClosesSet:
            // A set passed over goes with its end; a set whose records end
            // lost ends its records first.
            if (!m_dropping) {
                if (m_parametersOpen)
                    emit(u"\t\t</Parameters>", u"\r\n");
                emit(line, lineEnd);
            }
            m_parametersOpen = false;
            m_holderOpen = false;
            m_owner = Owner::None;
            m_dropping = false;
            forgetDamage();
            return;
        case LineKind::OpensParameters:
            if (m_dropping)
                return;
            if (m_parametersOpen && !m_closedByDamage && line.size() - withoutTabs(line).size() <= 2) {
                // A set's values opening inside the open set's: its end and
                // the next set's opening went, with the line that ran over
                // them. The set is the player's the damage still names.
                lostEndAndOpening();
                if (!takeLostSet(false)) {
                    dropLostSet();
                    return;
                }
            } else if (!m_holderOpen && m_openingLost) {
                // Without the holder the damage took, the set goes to the
                // player the damaged line names; else the reader gives a
                // holderless set to the shared set when it comes first, and
                // passes over any other.
                static_cast<void>(takeLostSet(false));
            }
            emit(line, lineEnd);
            m_parametersOpen = true;
            m_seen.clear();
            forgetDamage();
            return;
        case LineKind::ClosesParameters:
            if (m_dropping)
                return;
            emit(line, lineEnd);
            m_parametersOpen = false;
            return;
        case LineKind::EndsRoot:
            closeOpenSet();
            m_dropping = false;
            emit(line, lineEnd);
            return;
        case LineKind::Record:
            if (m_dropping)
                return;
            if (!(m_parametersOpen && !m_closedByDamage) && (m_openingLost || m_closedByDamage)) {
                // A value outside every open set after damage: what opened
                // its set (or only its "Parameters") was lost.
                if ((m_holderOpen && !m_closedByDamage) || (!m_anySet && !m_lostName)) {
                    // Its own holder's, or, before any set, the shared
                    // set's, which the reader gives a holderless one.
                    emit(u"\t\t<Parameters>", u"\r\n");
                    m_parametersOpen = true;
                    m_seen.clear();
                    forgetDamage();
                } else if (!takeLostSet(true)) {
                    dropLostSet();
                    return;
                }
            }
            if (m_parametersOpen && !m_closedByDamage && m_seen.count(std::u16string(recordName(line))) > 0) {
                // A set holds each name once: a name again, though every
                // line read whole, is the next set's, whose opening and this
                // set's end went with a line that ran over them.
                lostEndAndOpening();
                if (!takeLostSet(true)) {
                    dropLostSet();
                    return;
                }
            }
            m_seen.insert(std::u16string(recordName(line)));
            {
                const std::size_t at = m_out.size();
                emit(line, lineEnd);
                m_lastRecordAt = at;
            }
            return;
        case LineKind::Other:
            if (!m_dropping)
                emit(line, lineEnd);
            return;
        }
    }

    void damagedLine(std::u16string_view line) {
        ++m_result.count;
        if (m_watching)
            settleWatch();
        // The whole tags at its start stay, in a line of their own.
        const std::size_t keptEnd =
            std::size_t(LineReader(line.data(), line.data() + line.size()).wholeTagsEnd() - line.data());
        if (!withoutTabs(line.substr(0, keptEnd)).empty())
            wholeLine(line.substr(0, keptEnd), u"\r\n");
        const std::u16string_view rest = withoutTabs(line.substr(keptEnd));
        // What the damage begins with: the end of a set's values ("</P"...)
        // holds no value of this set.
        const bool closing =
            rest.size() >= 3 && rest[0] == u'<' && rest[1] == u'/' && rest[2] >= u'A' && rest[2] <= u'Z';
        if (!m_dropping) {
            if (m_owner == Owner::Player && !closing)
                tell(m_name);
            if (m_parametersOpen && !m_closedByDamage && !closing) {
                // Its end and the next set's opening may have gone with the
                // damage: the values after it show whose they are.
                m_watching = true;
                m_repeats = false;
                m_pending.clear();
                m_lostName = playerNamedIn(line);
            } else {
                m_openingLost = true;
                m_closedByDamage = m_closedByDamage || (closing && m_holderOpen);
                m_lostName = playerNamedIn(line);
            }
        }
        // The whole tags at its end stay as well.
        const std::size_t from = keptEnd + 1;
        if (from < line.size()) {
            std::size_t resumed = wholeEndFrom(line, from);
            if (resumed != std::u16string_view::npos) {
                // With its indent, where the damage left it: the depth tells
                // a set's values from what lies deeper.
                while (resumed > from && line[resumed - 1] == u'\t')
                    --resumed;
                wholeLine(line.substr(resumed), u"\r\n");
            }
        }
        // What a damaged line kept stays: it is no line that ran over a set's
        // end unseen.
        m_lastRecordAt = std::string::npos;
    }

    // The end of the text; `cutShort` when the body stops before the end of
    // its root: what came after the cut is lost, in the set it fell in.
    void finish(bool cutShort) {
        if (m_watching)
            settleWatch();
        if (cutShort) {
            ++m_result.count;
            if (m_owner == Owner::Player && !m_dropping)
                tell(m_name);
        }
    }

    [[nodiscard]] const DamagedLines& result() const { return m_result; }

private:
    enum class Owner { None, Shared, Player };

    void emit(std::u16string_view text, std::u16string_view lineEnd) {
        m_lastRecordAt = std::string::npos;
        for (std::u16string_view part : {text, lineEnd}) {
            for (char16_t c : part) {
                m_out.push_back(uint8_t(c & 0xFF));
                m_out.push_back(uint8_t(c >> 8));
            }
        }
    }

    void tell(const std::u16string& player) {
        if (!player.empty() && m_told.insert(player).second)
            m_result.players.push_back(player);
    }

    // The open set's end and the next set's opening are gone: the value line
    // just before, when one came right before, took the noise over them into
    // its value, and goes as well (a damaged line passed over, as is the
    // place itself when no line showed damage). Damage in the open set.
    void lostEndAndOpening() {
        if (m_lastRecordAt != std::string::npos) {
            m_out.resize(m_lastRecordAt);
            ++m_result.count;
        } else if (m_result.count == 0) {
            ++m_result.count;
        }
        m_lastRecordAt = std::string::npos;
        if (m_owner == Owner::Player)
            tell(m_name);
    }

    // Ends the set that is open: its values and its holder.
    void closeOpenSet() {
        if (m_parametersOpen)
            emit(u"\t\t</Parameters>", u"\r\n");
        if (m_holderOpen)
            emit(m_closer, u"\r\n");
        m_parametersOpen = false;
        m_holderOpen = false;
        m_owner = Owner::None;
        forgetDamage();
    }

    void forgetDamage() {
        m_openingLost = false;
        m_closedByDamage = false;
        m_lostName.reset();
    }

    // The set whose opening a damaged line took, read for the player the
    // line still names whole; false when it names none. `withValues`: its
    // "Parameters" went as well.
    bool takeLostSet(bool withValues) {
        if (!m_lostName)
            return false;
        const std::u16string opening = u"\t<Profile Name=\"" + *m_lostName + u"\">";
        closeOpenSet();
        m_anySet = true;
        emit(opening, u"\r\n");
        m_name = nameOpenedBy(opening);
        m_owner = m_name.empty() ? Owner::None : Owner::Player;
        m_closer = u"\t</Profile>";
        m_holderOpen = true;
        // Some of its values may have gone with its opening.
        tell(m_name);
        if (withValues) {
            emit(u"\t\t<Parameters>", u"\r\n");
            m_parametersOpen = true;
            m_seen.clear();
        }
        return true;
    }

    // Passes over the rest of a set nothing tells whose it was.
    void dropLostSet() {
        closeOpenSet();
        m_dropping = true;
        m_result.unnamedSetLost = true;
    }

    // The values held back after a damaged line inside a set go to it, or,
    // when they repeat the names of its values before the damage, to the
    // set whose opening the damage took.
    void settleWatch() {
        m_watching = false;
        std::vector<std::pair<std::u16string, std::u16string>> pending;
        pending.swap(m_pending);
        if (m_repeats) {
            if (!takeLostSet(true)) {
                dropLostSet();
                return;
            }
        }
        for (const auto& [line, lineEnd] : pending) {
            if (kindOf(line) == LineKind::Record)
                m_seen.insert(std::u16string(recordName(line)));
            emit(line, lineEnd);
        }
    }

    std::vector<uint8_t>& m_out;
    DamagedLines m_result;
    std::unordered_set<std::u16string> m_told;

    Owner m_owner = Owner::None;
    std::u16string m_name;
    std::u16string m_closer;
    // What the rebuilt body has opened and not yet closed.
    bool m_holderOpen = false;
    bool m_parametersOpen = false;
    // A set was opened before: a holderless one is not the shared set.
    bool m_anySet = false;
    // The names of the values of the open set.
    std::unordered_set<std::u16string> m_seen;
    // Where the value line written last starts in the rebuilt body, while
    // nothing came after it; npos otherwise.
    std::size_t m_lastRecordAt = std::string::npos;

    // After a damaged line: a set's opening may have gone with it; it began
    // with the end of the open set (values after it are not that set's);
    // the player it still names whole.
    bool m_openingLost = false;
    bool m_closedByDamage = false;
    std::optional<std::u16string> m_lostName;
    // The rest of a set passed over.
    bool m_dropping = false;
    // Values held back after a damaged line inside a set.
    bool m_watching = false;
    bool m_repeats = false;
    std::vector<std::pair<std::u16string, std::u16string>> m_pending;
};

} // namespace

bool isWholeProfileBody(const std::vector<uint8_t>& plain) {
    if (plain.size() < 2 || plain[0] != 0xFF || plain[1] != 0xFE || plain.size() % 2 != 0)
        return false;
    const std::u16string text = textOf(plain);
    static const std::u16string ending(u"</Profiles>\r\n");
    if (text.size() < ending.size() || text.compare(text.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    bool whole = true;
    forEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t, bool broken) {
        whole = whole && !broken && wholeLine(std::u16string_view(text).substr(begin, end - begin));
    });
    return whole;
}

DamagedLines dropDamagedLines(std::vector<uint8_t>& plain) {
    if (plain.size() < 2)
        return DamagedLines();
    const std::u16string text = textOf(plain);
    std::vector<uint8_t> kept(plain.begin(), plain.begin() + 2);
    kept.reserve(plain.size());
    BodyRepair repair(kept);
    const std::u16string_view view(text);
    forEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t next, bool broken) {
        const std::u16string_view line = view.substr(begin, end - begin);
        if (broken || !wholeLine(line))
            repair.damagedLine(line);
        else
            repair.wholeLine(line, view.substr(end, next - end));
    });
    repair.finish(!text.ends_with(u"</Profiles>\r\n"));
    plain = std::move(kept);
    return repair.result();
}

std::u16string playerAt(const std::vector<uint8_t>& plain, std::size_t position) {
    if (position < 2 || position >= plain.size())
        return std::u16string();
    const std::u16string text = textOf(plain);
    const std::size_t at = (position - 2) / 2;
    std::u16string player;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t feed = text.find(u'\n', begin);
        const std::size_t next = feed == std::u16string::npos ? text.size() : feed + 1;
        const std::u16string_view line =
            std::u16string_view(text).substr(begin, (feed == std::u16string::npos ? text.size() : feed) - begin);
        const std::u16string_view content = line.ends_with(u'\r') ? line.substr(0, line.size() - 1) : line;
        if (wholeLine(content)) {
            switch (kindOf(content)) {
            case LineKind::OpensPlayer:
                player = nameOpenedBy(content);
                break;
            case LineKind::OpensShared:
                player.clear();
                break;
            case LineKind::ClosesSet:
                // The line that closes a set is still the set's.
                if (at >= next)
                    player.clear();
                break;
            default:
                break;
            }
        }
        if (at < next)
            return player;
        begin = next;
    }
    return std::u16string();
}
