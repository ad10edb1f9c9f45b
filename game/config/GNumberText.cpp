/*
 * Formats numbers for display. The thousands delimiter comes from the engine's dictionary when one
 * is loaded, and groupedNumber, moneyText and secondsText build on it. plainNumber and wholeNumber
 * need no dictionary.
 */
#include "game/config/GNumberText.h"

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CString.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

char16_t thousandsDelimiter() {
    const CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    return dictionary ? thousandsDelimiterFrom(*dictionary) : u',';
}

char16_t thousandsDelimiterFrom(const CDictionary& dictionary) {
    if (!dictionary.contains("ThousandsDelimiter"))
        return u',';
    const CStringW text = dictionary.get("ThousandsDelimiter");
    if (text.empty())
        return 0;
    const char16_t first = text[0];
    return first == u'\r' || first == u'\n' ? u' ' : first;
}

CStringW groupedNumber(int n) { return CStringW::formatIntegerWithSeparator(n, thousandsDelimiter()); }

CStringW plainNumber(int n) { return CStringW::formatIntegerWithSeparator(n, 0); }

CStringW moneyText(int n) {
    const CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    const CStringW number = groupedNumber(n);
    if (!dictionary)
        return number;
    return dictionary->format(CString("MoneyDollar"), number, CStringW(), CStringW(), CStringW());
}

int wholeNumber(float value) {
    // NaN is the only value that is not equal to itself.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return int(std::trunc(value));
}

CStringW secondsText(int milliseconds) {
    if (milliseconds <= 0)
        return plainNumber(0);
    // Rounds half up: 1499 ms gives 1 and 1500 gives 2. The sum is taken in 64 bits so that
    // INT_MAX milliseconds cannot overflow.
    const int64_t seconds = (int64_t(milliseconds) + 500) / 1000;
    // Times under 500 ms round to 0 but are shown as 1, e.g. 200 ms reads "1".
    return groupedNumber(int(std::max<int64_t>(seconds, 1)));
}
