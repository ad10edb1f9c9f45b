#include "engine/content/ProfileDamage.h"

#include <string>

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

uint32_t dropDamagedLines(std::vector<uint8_t>& plain) {
    if (plain.size() < 2)
        return 0;
    const std::u16string text = textOf(plain);
    std::vector<uint8_t> kept(plain.begin(), plain.begin() + 2);
    kept.reserve(plain.size());
    uint32_t dropped = 0;
    forEachLine(text, [&](std::size_t begin, std::size_t end, std::size_t next, bool broken) {
        if (broken || !wholeLine(text, begin, end)) {
            ++dropped;
            return;
        }
        for (std::size_t i = begin; i < next; ++i) {
            kept.push_back(uint8_t(text[i] & 0xFF));
            kept.push_back(uint8_t(text[i] >> 8));
        }
    });
    plain = std::move(kept);
    return dropped;
}
