#pragma once

#include "engine/core/IClipboard.h"

class CStringW;

// The desktop's clipboard as text, through the windowing system. Works once
// the video system runs; before, and on systems without a clipboard, it
// holds no text and setting text does nothing.
class CSystemClipboard : public IClipboard {
public:
    CSystemClipboard() = default;

    void setText(const CStringW& text) override;
    [[nodiscard]] CStringW text() const override;

protected:
    ~CSystemClipboard() override = default;
};
