#pragma once

#include "engine/core/CName.h"

#include <cstddef>

// The text of a name given in the code, as a template argument.
template <size_t N> struct CNameText {
    char text[N];
    // Implicit: the template argument is written as the bare literal.
    constexpr CNameText(const char (&literal)[N]) {
        for (size_t i = 0; i < N; ++i)
            text[i] = literal[i];
    }
};

// The name of `Text`, interned on first use and kept for the run: code that
// asks for a fixed name often writes `internedName<"Selector">()`.
template <CNameText Text> [[nodiscard]] CName internedName() {
    static const CName id(Text.text);
    return id;
}
