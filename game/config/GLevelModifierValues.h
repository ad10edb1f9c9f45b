#pragma once

#include <climits>
#include <cmath>

// The level-wide values that level modifiers change, kept in the level
// configuration. The level scene never accumulates changes: it resets the
// block and applies every modifier in force again whenever it recalculates.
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

    // floor(price x factor + 0.5) in single precision, held within the int
    // range: prices and factors both come from files.
    [[nodiscard]] static int priced(int price, float factor) {
        const double r = double(std::floor(float(price) * factor + 0.5f));
        if (!(r > double(INT_MIN)))
            return INT_MIN;
        return r >= double(INT_MAX) ? INT_MAX : int(r);
    }
};
