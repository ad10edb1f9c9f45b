#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>

// The level-wide values that level modifiers change, kept in the level
// configuration. The level scene never accumulates changes: it resets the
// block and applies every modifier in force again whenever it recalculates.
// Each value is one kind of modifier: its row in kLevelModifierKinds below
// names it and says how a modifier applies to it.
struct GLevelModifierValues {
    float MaterialDeliveryTimeM = 1.0f;
    float WorkerDeliveryTimeM = 1.0f;
    float GoldDeliveryTimeM = 1.0f;
    float MaterialPriceM = 1.0f;
    float WorkerPriceM = 1.0f;
    float GoldM = 1.0f;
    // Added, not multiplied: floor(value + 0.5) fewer workers for building,
    // repairing and destroying.
    float WorkersCostA = 0.0f;
    float BuildTimeM = 1.0f;
    bool CanReceiveMoneyLetters = false;
    bool CanBuildingsBroke = true;
    float GuestsCountM = 1.0f;
    float RandomResourceAppearTimeM = 1.0f;
    float ActiveFeatureRechargingTimeM = 1.0f;

    // Restores the defaults above.
    void reset() { *this = GLevelModifierValues(); }

    // The Money a worker offer of `price` costs, and the Money producing
    // something priced `money` costs: the price at its factor.
    [[nodiscard]] int workerPrice(int price) const { return priced(price, WorkerPriceM); }
    [[nodiscard]] int materialPrice(int money) const { return priced(money, MaterialPriceM); }
    // The Gold a production of `gold` yields: the amount at GoldM, rounded
    // as a price is.
    [[nodiscard]] int goldYield(int gold) const { return priced(gold, GoldM); }

    // floor(price x factor + 0.5) in single precision, held within the int
    // range: prices and factors both come from files.
    [[nodiscard]] static int priced(int price, float factor) {
        const double r = double(std::floor(float(price) * factor + 0.5f));
        if (!(r > double(INT_MIN)))
            return INT_MIN;
        return r >= double(INT_MAX) ? INT_MAX : int(r);
    }
};

// One kind of level modifier: the name a "Modifier" element's Type gives,
// the value it sets and how its Value applies to it.
struct GLevelModifierKind {
    enum How : uint8_t {
        Factor, // multiplied into the number
        Term,   // added to the number
        Flag,   // sets the flag to (Value > 0)
    };
    const char16_t* name;
    How how;
    float GLevelModifierValues::*number; // Factor and Term
    bool GLevelModifierValues::*flag;    // Flag
};

// Every kind, in the block's order; a modifier is known by its index here.
// The level tools read the names from this table.
inline constexpr GLevelModifierKind kLevelModifierKinds[] = {
    {u"MaterialDeliveryTimeM", GLevelModifierKind::Factor, &GLevelModifierValues::MaterialDeliveryTimeM, nullptr},
    {u"WorkerDeliveryTimeM", GLevelModifierKind::Factor, &GLevelModifierValues::WorkerDeliveryTimeM, nullptr},
    {u"GoldDeliveryTimeM", GLevelModifierKind::Factor, &GLevelModifierValues::GoldDeliveryTimeM, nullptr},
    {u"MaterialPriceM", GLevelModifierKind::Factor, &GLevelModifierValues::MaterialPriceM, nullptr},
    {u"WorkerPriceM", GLevelModifierKind::Factor, &GLevelModifierValues::WorkerPriceM, nullptr},
    {u"GoldM", GLevelModifierKind::Factor, &GLevelModifierValues::GoldM, nullptr},
    {u"WorkersCostA", GLevelModifierKind::Term, &GLevelModifierValues::WorkersCostA, nullptr},
    {u"BuildTimeM", GLevelModifierKind::Factor, &GLevelModifierValues::BuildTimeM, nullptr},
    {u"CanReceiveMoneyLetters", GLevelModifierKind::Flag, nullptr, &GLevelModifierValues::CanReceiveMoneyLetters},
    {u"CanBuildingsBroke", GLevelModifierKind::Flag, nullptr, &GLevelModifierValues::CanBuildingsBroke},
    {u"GuestsCountM", GLevelModifierKind::Factor, &GLevelModifierValues::GuestsCountM, nullptr},
    {u"RandomResourceAppearTimeM", GLevelModifierKind::Factor, &GLevelModifierValues::RandomResourceAppearTimeM,
     nullptr},
    {u"ActiveFeatureRechargingTimeM", GLevelModifierKind::Factor, &GLevelModifierValues::ActiveFeatureRechargingTimeM,
     nullptr},
};
inline constexpr int kLevelModifierKindCount = int(std::size(kLevelModifierKinds));

// Each row sets the one value its way names, and no two rows share a name.
consteval bool levelModifierKindsAreSound() {
    for (int i = 0; i < kLevelModifierKindCount; ++i) {
        const GLevelModifierKind& kind = kLevelModifierKinds[i];
        if ((kind.how == GLevelModifierKind::Flag) != (kind.flag != nullptr) ||
            (kind.how == GLevelModifierKind::Flag) != (kind.number == nullptr))
            return false;
        for (int j = 0; j < i; ++j) {
            const char16_t* a = kind.name;
            const char16_t* b = kLevelModifierKinds[j].name;
            while (*a && *a == *b) {
                ++a;
                ++b;
            }
            if (*a == *b)
                return false;
        }
    }
    return true;
}
static_assert(levelModifierKindsAreSound());
