#pragma once

#include "engine/core/CEvent.h"

#include <cstdint>

// The base of the key events: the character the key gives (0 for none), the
// virtual key code and the modifier keys held. An input event of the keyboard
// group.
class CEventKey : public CEvent {
public:
    // The virtual key codes the engine and the game look for. A letter's code
    // is its capital's ('A' is 65).
    static constexpr int32_t KeyBackspace = 8;
    static constexpr int32_t KeyReturn = 13;
    static constexpr int32_t KeyAlt = 18;
    static constexpr int32_t KeyEscape = 27;
    static constexpr int32_t KeyEnd = 35;
    static constexpr int32_t KeyHome = 36;
    static constexpr int32_t KeyLeft = 37;
    static constexpr int32_t KeyUp = 38;
    static constexpr int32_t KeyRight = 39;
    static constexpr int32_t KeyDown = 40;
    static constexpr int32_t KeyDelete = 46;
    static constexpr int32_t KeyA = 'A';
    static constexpr int32_t KeyD = 'D';
    static constexpr int32_t KeyE = 'E';
    static constexpr int32_t KeyI = 'I';
    static constexpr int32_t KeyK = 'K';
    static constexpr int32_t KeyL = 'L';
    static constexpr int32_t KeyR = 'R';
    static constexpr int32_t KeyS = 'S';
    static constexpr int32_t KeyT = 'T';
    static constexpr int32_t KeyU = 'U';
    // The digits' codes are their characters ('1' is 49).
    static constexpr int32_t Key1 = '1';
    static constexpr int32_t Key2 = '2';
    static constexpr int32_t Key3 = '3';
    // The numeric keypad's operators.
    static constexpr int32_t KeyMultiply = 106;
    static constexpr int32_t KeyAdd = 107;
    static constexpr int32_t KeySubtract = 109;
    static constexpr int32_t KeyDecimal = 110;
    static constexpr int32_t KeyDivide = 111;
    static constexpr int32_t KeyF1 = 112;
    static constexpr int32_t KeyF2 = 113;
    static constexpr int32_t KeyF3 = 114;
    static constexpr int32_t KeyF10 = 121;

    [[nodiscard]] bool isKindOf(int32_t id) const override {
        return id == KindKeyboard || id == KindInput || CEvent::isKindOf(id);
    }

    [[nodiscard]] int32_t getCharacter() const { return m_character; }
    [[nodiscard]] int32_t getKeyCode() const { return m_keyCode; }
    [[nodiscard]] bool isShift() const { return m_shift; }
    [[nodiscard]] bool isControl() const { return m_control; }
    [[nodiscard]] bool isAlt() const { return m_alt; }

protected:
    CEventKey(int32_t character, int32_t keyCode, bool shift, bool control, bool alt)
        : CEvent(MaskKeyboard), m_character(character), m_keyCode(keyCode), m_shift(shift), m_control(control),
          m_alt(alt) {}
    ~CEventKey() override = default;

private:
    int32_t m_character;
    int32_t m_keyCode;
    bool m_shift;
    bool m_control;
    bool m_alt;
};
