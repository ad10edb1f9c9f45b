/*
 * Keeps a table of texts by key and builds display strings from it. translate swaps each %key% in
 * a text for the key's entry, and format fills up to four #p slots in an entry and picks plural
 * forms written as {a|b} or {a|b|c}. load fills the table from an XML stream in either of two
 * layouts, Dictionary/s or texts/phrase, and reports how many entries it read and whether a
 * section ended early. A key with no entry comes back wrapped in '%', so a missing text stays
 * visible in the output.
 */
#include "engine/content/CDictionary.h"

#include "engine/core/CEngineManagers.h"
#include "engine/io/CXmlStreamReader.h"

#include <cstdint>

namespace {

CString narrowed(const char16_t* text, int count) {
    CString result;
    result.assign(text, count);
    return result;
}

// Index of the next '%' at or after `from`, or -1.
int findPercent(const CStringW& text, uint32_t from) {
    for (uint32_t i = from; i < text.length(); ++i)
        if (text[i] == u'%')
            return int(i);
    return -1;
}

} // namespace

CStringW CDictionary::translate(const CStringW& text) const {
    const uint32_t length = text.length();
    if (length < 2)
        return text;
    CStringW result;
    uint32_t i = 0;
    while (i + 1 < length) {
        const char16_t c = text[i];
        if (c != u'%') {
            result += c;
            ++i;
            continue;
        }
        if (text[i + 1] == u'%') {
            result += u'%';
            i += 2;
            continue;
        }
        // text[i + 1] is not '%' here, so any closing '%' lies at i + 2 or later and the key
        // between the two marks has at least one character.
        const int close = findPercent(text, i + 1);
        if (close < 0) {
            // No closing '%': the rest is plain text, kept as written.
            result += CStringW(text.c_str() + i, int(length - i));
            return result;
        }
        // The key runs from just after the opening '%' to just before the closing one; for
        // "x%ab%y", i = 1 and close = 4, so the key is "ab" and scanning resumes at 'y'.
        result += get(narrowed(text.c_str() + i + 1, close - int(i) - 1));
        i = uint32_t(close) + 1;
    }
    // The loop stops one short of the end so that text[i + 1] is always in range; a last character
    // not taken by a pair is added here, as with "ab", where 'b' arrives through this line.
    if (i < length)
        result += text[i];
    return result;
}

CStringW CDictionary::get(const CString& key) const {
    auto found = m_texts.find(key);
    if (found != m_texts.end())
        return found->value;
    // An unknown key comes back as "%key%", so translate leaves an unknown placeholder as it was
    // written.
    CStringW missing(u"%");
    missing += key;
    missing += u'%';
    return missing;
}

namespace {

// The number an argument shows: its digits, the separators and signs
// around them left out; false without a digit (or one too long to count).
bool countOf(const CStringW& text, uint64_t& count) {
    bool found = false;
    count = 0;
    for (uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9')
            continue;
        // The guard keeps count * 10 + 9 within uint64_t, so reading one more digit cannot wrap.
        if (count > (UINT64_MAX - 9) / 10)
            return false;
        count = count * 10 + uint64_t(c - u'0');
        found = true;
    }
    return found;
}

} // namespace

// With fewer than three forms, only 1 takes form 0. With three: 21 gives 0, 11 gives 2, 23 gives
// 1, 112 gives 2 because its last two digits are 12, and 5 gives 2.
uint32_t CDictionary::pluralForm(uint64_t count, uint32_t forms) {
    if (forms < 3)
        return count == 1 ? 0 : 1;
    const uint64_t last = count % 10;
    const uint64_t lastTwo = count % 100;
    if (last == 1 && lastTwo != 11)
        return 0;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return 1;
    return 2;
}

CStringW CDictionary::format(const CString& key, const CStringW& text1, const CStringW& text2, const CStringW& text3,
                             const CStringW& text4) const {
    const CStringW* const arguments[4] = {&text1, &text2, &text3, &text4};
    const CStringW text = get(key);
    const uint32_t length = text.length();
    CStringW result;
    uint32_t i = 0;
    int used = 0;
    bool counted = false;
    uint64_t count = 0;
    while (i < length) {
        // Arguments are used in order, one for each #p or #P; after the fourth, further markers
        // are copied literally. counted and count always describe the argument used most recently.
        if (i + 1 < length && used < 4 && text[i] == u'#' && (text[i + 1] == u'p' || text[i + 1] == u'P')) {
            const CStringW& argument = *arguments[used++];
            counted = countOf(argument, count);
            result += argument;
            i += 2;
            continue;
        }
        // A brace counts as a plural choice only after an argument holding a digit; otherwise it
        // is copied as plain text.
        if (text[i] == u'{' && counted) {
            // The forms up to the closing brace, split at '|'.
            uint32_t bars[2] = {0, 0};
            uint32_t barCount = 0;
            uint32_t end = i + 1;
            bool plain = true;
            // A nested '{' or a third '|' ends the scan and leaves the brace as literal text, as
            // does a brace that is never closed.
            for (; end < length && text[end] != u'}'; ++end) {
                if (text[end] == u'{') {
                    plain = false;
                    break;
                }
                if (text[end] == u'|') {
                    if (barCount == 2) {
                        plain = false;
                        break;
                    }
                    bars[barCount++] = end;
                }
            }
            // At least one '|' is needed: "{x}" is copied unchanged.
            if (plain && end < length && barCount > 0) {
                const uint32_t forms = barCount + 1;
                const uint32_t form = pluralForm(count, forms);
                // For "#p file{|s}" with "3", forms is 2 and form is 1, so the text runs from
                // after the bar to the '}' and gives "s". With "1", form 0 takes the empty text
                // before the bar.
                const uint32_t from = form == 0 ? i + 1 : bars[form - 1] + 1;
                const uint32_t to = form + 1 < forms ? bars[form] : end;
                result += CStringW(text.c_str() + from, int(to - from));
                i = end + 1;
                continue;
            }
        }
        result += text[i++];
    }
    return result;
}

// A key already present is overwritten, so a later entry in the stream replaces an earlier one.
void CDictionary::set(const CString& key, const CStringW& text) { m_texts[key] = text; }

void CDictionary::clear() { m_texts.clear(); }

bool CDictionary::load(CXmlStreamReader* reader) {
    LoadReport report;
    return load(reader, report);
}

// Elements other than the two section names are stepped over, but their children are still
// scanned. With a reader present the result is true even when a section is cut short; only
// report.cutShort shows that.
bool CDictionary::load(CXmlStreamReader* reader, LoadReport& report) {
    report = LoadReport();
    if (!reader)
        return false;
    while (reader->readNext()) {
        if (reader->nodeType() != CXmlStreamReader::Element)
            continue;
        // A self-closing section holds no entries and has no end to wait for.
        bool whole = true;
        if (reader->nodeName() == u"Dictionary" && !reader->isSelfClosing())
            whole = readDictionarySection(reader, report.entries);
        else if (reader->nodeName() == u"texts" && !reader->isSelfClosing())
            whole = readTextsSection(reader, report.entries);
        report.cutShort = report.cutShort || !whole;
    }
    return true;
}

// pending ties the key of the latest <s> to the next text node. An entry with an empty n is
// ignored. The result is false when the stream ends before </Dictionary>.
bool CDictionary::readDictionarySection(CXmlStreamReader* reader, uint32_t& entries) {
    CString key;
    bool pending = false;
    while (reader->readNext()) {
        switch (reader->nodeType()) {
        case CXmlStreamReader::Element:
            if (reader->nodeName() == u"s") {
                key = CString(reader->attribute("n"));
                pending = !key.empty();
                // A self-closing entry has no text and no end element: its
                // text is empty now, not whatever text comes next.
                if (pending && reader->isSelfClosing()) {
                    set(key, CStringW());
                    ++entries;
                    pending = false;
                }
            }
            break;
        case CXmlStreamReader::Text:
            if (pending) {
                set(key, reader->nodeText());
                ++entries;
                pending = false;
            }
            break;
        case CXmlStreamReader::ElementEnd:
            // Clearing pending here keeps text that follows </s> from landing in the previous
            // entry.
            if (reader->nodeName() == u"s") {
                if (pending) {
                    set(key, CStringW());
                    ++entries;
                }
                pending = false;
            } else if (reader->nodeName() == u"Dictionary") {
                return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

// Every phrase element adds one entry from its attributes alone, whether or not it is
// self-closing. The result is false if </texts> never arrives.
bool CDictionary::readTextsSection(CXmlStreamReader* reader, uint32_t& entries) {
    while (reader->readNext()) {
        if (reader->nodeType() == CXmlStreamReader::Element && reader->nodeName() == u"phrase") {
            set(CString(reader->attribute("tag")), reader->attribute("text"));
            ++entries;
        } else if (reader->nodeType() == CXmlStreamReader::ElementEnd && reader->nodeName() == u"texts") {
            return true;
        }
    }
    return false;
}

// The managers' slot lives in the core library, which cannot build a
// dictionary: the getter is defined here, where the class is. Texts read
// into it later reach every holder of the pointer.
CDictionary* CEngineManagers::getDictionary() {
    // The dictionary is built on first use; after that each call returns the same object.
    if (!m_dictionary.get())
        m_dictionary.reset(new CDictionary);
    return m_dictionary.get();
}
