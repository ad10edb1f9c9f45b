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

int valueInt(const CXmlStreamReader& reader) { return reader.attributeInt("Value", 0); }

float valueFloat(const CXmlStreamReader& reader) { return reader.attributeFloat("Value", 0.0f); }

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

} // namespace

int checkedAttributeInt(const CXmlStreamReader& reader, const char* attribute, int fallback, const CStringW& what,
                        int min, int max, AbsentAttribute absent) {
    if (!hasAttribute(reader, attribute)) {
        const int held = fallback < min ? min : fallback > max ? max : fallback;
        if (absent == AbsentAttribute::Told)
            CLog::instance()->log(CStringW(u"Configuration value missing, read as ") + held + u": " + what,
                                  CLog::Warning);
        return held;
    }
    const CStringW& text = reader.attribute(attribute);
    const auto said = [&](const CStringW& fault) {
        CLog::instance()->log(CStringW(u"Configuration value ") + fault + u": " + what + u" = \"" + text + u"\"",
                              CLog::Warning);
    };
    const auto limited = [&](double value) {
        const int held = value < double(min) ? min : max;
        said(CStringW(u"out of range, limited to ") + held);
        return held;
    };
    // A value left empty (a damaged file, an editor's slip) is taken as a
    // missing one, and said.
    const char16_t* start = text.c_str();
    while (isBlank(*start))
        ++start;
    if (*start == 0) {
        const int held = fallback < min ? min : fallback > max ? max : fallback;
        said(CStringW(u"empty, read as ") + held);
        return held;
    }
    // A blank before or after the number is read past, as every reader of
    // numbers reads past it, and said: the value may not be the one meant.
    const char16_t* end = text.c_str() + text.length();
    while (end > start && isBlank(end[-1]))
        --end;
    const bool blanks = start != text.c_str() || end != text.c_str() + text.length();
    if (const std::optional<int64_t> whole = wholeNumber(start)) {
        if (*whole < min || *whole > max)
            return limited(double(*whole));
        if (blanks)
            said(CStringW(u"with a blank around it, read as ") + int(*whole));
        return int(*whole);
    }
    // A number with a fraction or an exponent is read for its value ("1e30"
    // is the largest there is, not 1); a text that only begins with digits
    // as those digits.
    if (const std::optional<double> real = realNumber(start)) {
        if (!(*real >= double(min)) || !(*real <= double(max)))
            return limited(*real);
        const int value = int(*real);
        said(CStringW(u"not a whole number, read as ") + value);
        return value;
    }
    const int parsed = parseInt(start);
    if (parsed < min || parsed > max)
        return limited(double(parsed));
    said(CStringW(u"not a whole number, read as ") + parsed);
    return parsed;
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
