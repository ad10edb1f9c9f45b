#include "engine/content/ProfileDamage.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// The text of a body after its mark (an odd last byte is no character).
std::u16string textOf(const std::vector<uint8_t>& plain) {
    std::u16string text;
    if (plain.size() < 2)
        return text;
    text.reserve((plain.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < plain.size(); i += 2)
        text.push_back(char16_t(plain[i] | plain[i + 1] << 8));
    return text;
}

// A 0 ends the reader's text: the rest of the file would be lost with it.
// Line breaks are the writer's alone: inside a text or value it escapes them.
bool isWrittenAsItIs(char16_t c) { return c != 0 && c != u'\r' && c != u'\n'; }

bool isNameCharacter(char16_t c) {
    switch (c) {
    case u'<':
    case u'>':
    case u'/':
    case u'=':
    case u'"':
    case u'\'':
    case u'&':
    case u'?':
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
        while (m_at < m_end && *m_at == u'\t')
            ++m_at;
        while (m_at < m_end) {
            if (*m_at == u'<') {
                if (!tag())
                    return false;
            } else if (!characters(u'<')) {
                return false;
            }
        }
        return true;
    }

private:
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

    bool name() {
        const char16_t* start = m_at;
        while (m_at < m_end && isNameCharacter(*m_at))
            ++m_at;
        return m_at > start;
    }

    bool take(char16_t c) {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // "<?...?>", "</name>", or "<name attribute="value" ...>" closed by ">"
    // or "/>".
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
        if (take(u'/'))
            return name() && take(u'>');
        if (!name())
            return false;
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
            if (!name() || !take(u'=') || !take(u'"') || !characters(u'"') || !take(u'"'))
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

bool wholeLine(const std::u16string& text, std::size_t begin, std::size_t end) {
    return LineReader(text.data() + begin, text.data() + end).whole();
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

// What a whole line does to the set its records belong to.
enum class SetLine { None, OpensShared, OpensPlayer, Closes };

SetLine setLineOf(std::u16string_view line) {
    while (!line.empty() && line.front() == u'\t')
        line.remove_prefix(1);
    const auto opens = [&line](std::u16string_view tag) {
        return line.size() > tag.size() && line.starts_with(tag) &&
               (line[tag.size()] == u'>' || line[tag.size()] == u' ');
    };
    if (opens(u"<CommonProfile") || opens(u"<GlobalProfile"))
        return line.ends_with(u"/>") ? SetLine::Closes : SetLine::OpensShared;
    if (opens(u"<Profile"))
        return line.ends_with(u"/>") ? SetLine::Closes : SetLine::OpensPlayer;
    if (line == u"</Profile>" || line == u"</CommonProfile>" || line == u"</GlobalProfile>")
        return SetLine::Closes;
    return SetLine::None;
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
        whole = whole && !broken && wholeLine(text, begin, end);
    });
    return whole;
}

bool restoreWrittenLineEnds(std::vector<uint8_t>& plain) {
    if (plain.size() < 2)
        return false;
    const std::u16string text = textOf(plain);
    bool anyBreak = false;
    for (std::size_t at = text.find(u'\n'); at != std::u16string::npos; at = text.find(u'\n', at + 1)) {
        anyBreak = true;
        // One "\r" and no more before it: a break as written.
        if (at >= 1 && text[at - 1] == u'\r' && (at < 2 || text[at - 2] != u'\r'))
            return false;
    }
    if (!anyBreak)
        return false;
    std::u16string restored;
    restored.reserve(text.size() + text.size() / 16);
    for (char16_t c : text) {
        if (c == u'\n') {
            while (!restored.empty() && restored.back() == u'\r')
                restored.pop_back();
            restored += u"\r\n";
        } else {
            restored += c;
        }
    }
    std::vector<uint8_t> body = bodyOf(restored);
    // The mark as it was, and a last odd byte kept.
    body[0] = plain[0];
    body[1] = plain[1];
    if (plain.size() % 2 != 0)
        body.push_back(plain.back());
    plain = std::move(body);
    return true;
}

DamagedLines dropDamagedLines(std::vector<uint8_t>& plain) {
    DamagedLines dropped;
    if (plain.size() < 2)
        return dropped;
    const std::u16string text = textOf(plain);
    std::vector<uint8_t> kept(plain.begin(), plain.begin() + 2);
    kept.reserve(plain.size());
    enum class Owner { None, Shared, Player } owner = Owner::None;
    std::u16string player;
    std::unordered_set<std::u16string> named;
    const auto lost = [&] {
        ++dropped.count;
        if (owner == Owner::Player && named.insert(player).second)
            dropped.players.push_back(player);
    };
    forEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t next, bool broken) {
        if (broken || !wholeLine(text, begin, end)) {
            lost();
            return;
        }
        const std::u16string_view line(text.data() + begin, end - begin);
        switch (setLineOf(line)) {
        case SetLine::OpensShared:
            owner = Owner::Shared;
            break;
        case SetLine::OpensPlayer:
            player = nameOpenedBy(line);
            owner = player.empty() ? Owner::None : Owner::Player;
            break;
        case SetLine::Closes:
            owner = Owner::None;
            break;
        case SetLine::None:
            break;
        }
        for (std::size_t i = begin; i < next; ++i) {
            kept.push_back(uint8_t(text[i] & 0xFF));
            kept.push_back(uint8_t(text[i] >> 8));
        }
    });
    // A body cut short lost what came after the cut, in the set it fell in.
    if (!text.ends_with(u"</Profiles>\r\n"))
        lost();
    plain = std::move(kept);
    return dropped;
}
