#include "game/config/ConfigXml.h"

#include "engine/core/CEngineManagers.h"
#include "engine/core/CLog.h"
#include "engine/core/CRandom.h"
#include "engine/core/CString.h"
#include "engine/core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

void logDocumentCutShort(const char16_t* rootName) {
    CLog::instance()->log(CStringW(u"Configuration cut short, kept what was read: ") + rootName, CLog::Warning);
}

int drawFromRange(GIntRange range) {
    if (range.max <= range.min)
        return range.min;
    return CEngineManagers::instance().getRandom()->nextInRange(range.min, range.max);
}

float drawFromRange(GFloatRange range) {
    if (!(range.max > range.min))
        return range.min;
    return range.min + CEngineManagers::instance().getRandom()->nextFastFloat() * (range.max - range.min);
}

const CStringW& valueText(const CXmlStreamReader& reader) { return reader.attribute("Value"); }

int valueInt(const CXmlStreamReader& reader) {
    return checkedAttributeInt(reader, "Value", 0, reader.nodeName(), INT32_MIN, INT32_MAX, AbsentAttribute::Told);
}

float valueFloat(const CXmlStreamReader& reader) {
    return checkedAttributeFloat(reader, "Value", 0.0f, reader.nodeName(), AbsentAttribute::Told);
}

CName valueName(const CXmlStreamReader& reader) { return attributeName(reader, "Value"); }

bool valueIsTrue(const CXmlStreamReader& reader) { return valueText(reader) == u"true"; }

GIntRange valueIntRange(const CXmlStreamReader& reader) { return attributeIntRange(reader, "Value"); }

GFloatRange valueFloatRange(const CXmlStreamReader& reader) { return attributeFloatRange(reader, "Value"); }

CArray<CName> valueNames(const CXmlStreamReader& reader) { return attributeNames(reader, "Value"); }

namespace {

bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value of `text` when it is a number written with a fraction or an
// exponent ("2.5", "1e30", "-4.5E-3"), blanks after it allowed; none
// otherwise. Reckoned in doubles, whose range holds any such text a file
// may hold: a larger exponent makes an infinity, which no int holds either.
std::optional<double> realNumber(const char16_t* text) {
    const char16_t* p = text;
    const bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+')
        ++p;
    double value = 0.0;
    bool digits = false;
    for (; isDigit(*p); ++p, digits = true)
        value = value * 10.0 + double(*p - u'0');
    bool real = false;
    if (*p == u'.') {
        real = true;
        double scale = 0.1;
        for (++p; isDigit(*p); ++p, digits = true, scale /= 10.0)
            value += double(*p - u'0') * scale;
    }
    if (!digits)
        return std::nullopt;
    if (*p == u'e' || *p == u'E') {
        real = true;
        ++p;
        const bool negativeExponent = *p == u'-';
        if (*p == u'-' || *p == u'+')
            ++p;
        if (!isDigit(*p))
            return std::nullopt;
        int exponent = 0;
        for (; isDigit(*p); ++p)
            exponent = std::min(exponent * 10 + int(*p - u'0'), 100000);
        if (value != 0.0)
            value *= std::pow(10.0, negativeExponent ? -exponent : exponent);
    }
    while (isBlank(*p))
        ++p;
    if (!real || *p != 0)
        return std::nullopt;
    return negative ? -value : value;
}

// The value of `text` when it is a whole number (a sign, digits, blanks
// after), held at the ends of int64; none otherwise.
std::optional<int64_t> wholeNumber(const char16_t* text) {
    const char16_t* p = text;
    const bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+')
        ++p;
    if (!isDigit(*p))
        return std::nullopt;
    int64_t magnitude = 0;
    for (; isDigit(*p); ++p)
        magnitude = std::min<int64_t>(magnitude * 10 + int64_t(*p - u'0'), int64_t(1) << 40);
    while (isBlank(*p))
        ++p;
    if (*p != 0)
        return std::nullopt;
    return negative ? -magnitude : magnitude;
}

bool hasAttribute(const CXmlStreamReader& reader, const char* attribute) {
    const CStringW name{CString(attribute)};
    for (int i = 0; i < reader.attributeCount(); ++i)
        if (reader.attributeName(i) == name)
            return true;
    return false;
}

// What the checked readers share: the attribute's text with the blanks
// around it read past (as every reader of numbers reads past them), and the
// one line that says how a value not written as it reads was read.
class CheckedText {
public:
    CheckedText(const CXmlStreamReader& reader, const char* attribute, const CStringW& what)
        : m_present(hasAttribute(reader, attribute)), m_text(reader.attribute(attribute)), m_what(what) {
        start = m_text.c_str();
        while (isBlank(*start))
            ++start;
        end = m_text.c_str() + m_text.length();
        while (end > start && isBlank(end[-1]))
            --end;
        blanks = start != m_text.c_str() || end != m_text.c_str() + m_text.length();
    }

    // Whether the value is missing, or left empty (a damaged file, an
    // editor's slip) and so taken as missing, and reads as `held`: an empty
    // one is said, a missing one when `absent` asks.
    [[nodiscard]] bool readsAsMissing(const CStringW& held, AbsentAttribute absent) const {
        if (!m_present) {
            if (absent == AbsentAttribute::Told)
                CLog::instance()->log(CStringW(u"Configuration value missing, read as ") + held + u": " + m_what,
                                      CLog::Warning);
            return true;
        }
        if (start != end)
            return false;
        say(CStringW(u"empty, read as ") + held);
        return true;
    }
    void say(const CStringW& fault) const {
        CLog::instance()->log(CStringW(u"Configuration value ") + fault + u": " + m_what + u" = \"" + m_text + u"\"",
                              CLog::Warning);
    }

    const char16_t* start = nullptr; // the first character that is no blank
    const char16_t* end = nullptr;   // just past the last one
    bool blanks = false;             // whether a blank stands before or after

private:
    bool m_present;
    const CStringW& m_text;
    const CStringW& m_what;
};

} // namespace

int checkedAttributeInt(const CXmlStreamReader& reader, const char* attribute, int fallback, const CStringW& what,
                        int min, int max, AbsentAttribute absent) {
    const CheckedText text(reader, attribute, what);
    const int heldFallback = fallback < min ? min : fallback > max ? max : fallback;
    if (text.readsAsMissing(CStringW() + heldFallback, absent))
        return heldFallback;
    const auto limited = [&](double value) {
        const int held = value < double(min) ? min : max;
        text.say(CStringW(u"out of range, limited to ") + held);
        return held;
    };
    if (const std::optional<int64_t> whole = wholeNumber(text.start)) {
        if (*whole < min || *whole > max)
            return limited(double(*whole));
        if (text.blanks)
            text.say(CStringW(u"with a blank around it, read as ") + int(*whole));
        return int(*whole);
    }
    // A number with a fraction or an exponent is read for its value ("1e30"
    // is the largest there is, not 1); a text that only begins with digits
    // as those digits.
    if (const std::optional<double> real = realNumber(text.start)) {
        if (!(*real >= double(min)) || !(*real <= double(max)))
            return limited(*real);
        const int value = int(*real);
        text.say(CStringW(u"not a whole number, read as ") + value);
        return value;
    }
    const int parsed = parseInt(text.start);
    if (parsed < min || parsed > max)
        return limited(double(parsed));
    text.say(CStringW(u"not a whole number, read as ") + parsed);
    return parsed;
}

float checkedAttributeFloat(const CXmlStreamReader& reader, const char* attribute, float fallback, const CStringW& what,
                            AbsentAttribute absent) {
    const CheckedText text(reader, attribute, what);
    if (text.readsAsMissing(CStringW() + fallback, absent))
        return fallback;
    float value = 0.0f;
    const char16_t* stop = parseFloat(text.start, value);
    if (stop != text.end)
        text.say(CStringW(u"not a number, read as ") + value);
    else if (text.blanks)
        text.say(CStringW(u"with a blank around it, read as ") + value);
    return value;
}

CName attributeName(const CXmlStreamReader& reader, const char* attribute) {
    const CStringW& text = reader.attribute(attribute);
    return text.empty() ? CName() : CName(CString(text));
}

GIntRange attributeIntRange(const CXmlStreamReader& reader, const char* attribute) {
    GIntRange range;
    parseIntPair(reader.attribute(attribute).c_str(), range.min, range.max);
    return range;
}

GFloatRange attributeFloatRange(const CXmlStreamReader& reader, const char* attribute) {
    GFloatRange range;
    parseFloatPair(reader.attribute(attribute).c_str(), range.min, range.max);
    return range;
}

CArray<CName> attributeNames(const CXmlStreamReader& reader, const char* attribute) {
    CArray<CName> names;
    splitNames(names, CString(reader.attribute(attribute)), true);
    return names;
}

CName elementName(const CXmlStreamReader& reader) { return CName(CString(reader.nodeName())); }

CArray<CStringW> splitText(const CStringW& text, char16_t separator) {
    CArray<CStringW> pieces;
    const char16_t* start = text.c_str();
    const char16_t* const end = start + text.length();
    for (;;) {
        const char16_t* stop = start;
        while (stop != end && *stop != separator)
            ++stop;
        pieces.push_back(CStringW(start, int(stop - start)));
        if (stop == end)
            return pieces;
        start = stop + 1;
    }
}
