/*
 * Computes the serve-area economy's sums: what serving guests pays, per-area bonus tallies, daily
 * income and Gold, guest counts and worker limits. Products are widened to 64 bits and clamped to
 * int, sums go through addAmounts, and results that could turn negative are held at 0.
 */
#include "game/world/GServeEconomy.h"

#include "game/config/GNumberText.h"
#include "game/config/GResources.h"
#include "game/config/ServeArea.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

void GServeEconomy::ServeIncome::addServed(int guests, const ServeArea& area) {
    // The product is taken in 64 bits and clamped before adding, so many guests times a large
    // ServeIncome cannot overflow int.
    m_money =
        addAmounts(m_money, int(std::clamp(int64_t(guests) * area.ServeIncome, int64_t(INT_MIN), int64_t(INT_MAX))));
    // Gold stays fractional across areas and is rounded only when read: three areas paying 0.2
    // Gold to one guest each give 0.6, read as 1.
    m_gold += float(guests) * area.ServeIncomeGold;
}

int GServeEconomy::ServeIncome::getGold() const { return wholeNumber(std::floor(m_gold + 0.5f)); }

void GServeEconomy::BonusTally::add(Kind kind, CName areaName, int bonus) {
    // A zero bonus returns before its name is recorded, so a later nonzero bonus from the same
    // area still counts.
    if (bonus == 0 || counts(kind, areaName))
        return;
    m_totals[kind] = addAmounts(m_totals[kind], bonus);
    m_counted[kind].push_back(areaName);
}

bool GServeEconomy::BonusTally::counts(Kind kind, CName areaName) const {
    return m_counted[kind].indexOf(areaName) >= 0;
}

float GServeEconomy::dailyIncome(float baseIncome, int bonusPercent, int serveMoney) {
    // For example, base 100, bonus 50 and serve 20 give 20 + 100 × 1.5 = 170.
    const float value = float(serveMoney) + baseIncome * (1.0f + float(bonusPercent) * 0.01f);
    return value > 0.0f ? value : 0.0f;
}

int GServeEconomy::dailyGold(int baseGold, int serveGold) {
    const int gold = addAmounts(baseGold, serveGold);
    return gold > 0 ? gold : 0;
}

int GServeEconomy::luckinessBonus(int luckinessType, int lucky, int unlucky) {
    if (luckinessType == 1)
        return lucky;
    return luckinessType == -1 ? unlucky : 0;
}

int GServeEconomy::guestCount(int guests, float factor) {
    // For example, 7 guests at factor 1.5 give floor(10.5 + 0.5) = 11.
    const int rounded = wholeNumber(std::floor(float(guests) * factor + 0.5f));
    return rounded > 0 ? rounded : 0;
}

int GServeEconomy::workersLimit(int initialLimit, int guestsStep, int guests) {
    // For example, initial 5, step 10 and 25 guests give 5 + 2 = 7.
    return addAmounts(initialLimit, guestsStep > 0 ? guests / guestsStep : 0);
}

int GServeEconomy::guestsForWorkers(int initialLimit, int guestsStep, int workers) {
    if (workers <= initialLimit)
        return 0;
    // This inverts workersLimit: initial 5 and step 10 mean 7 workers need (7 − 5) × 10 = 20
    // guests.
    const int64_t guests = (int64_t(workers) - initialLimit) * guestsStep;
    return int(std::clamp(guests, int64_t(0), int64_t(INT_MAX)));
}
