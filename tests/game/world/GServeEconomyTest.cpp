// The serve-area arithmetic on plain numbers, without a level or places:
// what serving pays, how area bonuses add up, daily income and the workers
// the guests allow, at the edges a file can reach.

#include "game/world/GServeEconomy.h"

#include "game/config/ServeArea.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

ServeArea paying(int money, float gold) {
    ServeArea area;
    area.Name = CName("Food");
    area.ServeIncome = money;
    area.ServeIncomeGold = gold;
    return area;
}

} // namespace

TEST(GServeEconomy, ServeIncomeSumsEveryServedPlaceAndRoundsGoldHalfUp) {
    const struct {
        const char* what;
        std::vector<std::pair<int, ServeArea>> served;
        int money;
        int gold;
    } cases[] = {
        {"nobody served", {}, 0, 0},
        {"one place", {{4, paying(10, 0.25f)}}, 40, 1},
        {"gold below a half rounds down", {{1, paying(0, 0.49f)}}, 0, 0},
        {"a place two areas cover pays twice", {{3, paying(5, 0.5f)}, {3, paying(5, 0.5f)}}, 30, 3},
        {"gold adds up before rounding", {{1, paying(0, 0.3f)}, {1, paying(0, 0.3f)}}, 0, 1},
        {"a negative area takes money", {{2, paying(-7, 0.0f)}, {1, paying(3, 0.0f)}}, -11, 0},
        {"money saturates", {{INT_MAX, paying(1000, 0.0f)}, {1, paying(1, 0.0f)}}, INT_MAX, 0},
        {"money saturates below", {{INT_MAX, paying(-1000, 0.0f)}}, INT_MIN, 0},
        {"gold saturates", {{INT_MAX, paying(0, 1000.0f)}}, 0, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GServeEconomy::ServeIncome income;
        for (const auto& [guests, area] : c.served)
            income.addServed(guests, area);
        EXPECT_EQ(income.getMoney(), c.money);
        EXPECT_EQ(income.getGold(), c.gold);
    }
}

TEST(GServeEconomy, BonusTallyCountsAnAreaNameOncePerKind) {
    using Tally = GServeEconomy::BonusTally;
    const CName food("Food");
    const CName shop("Shop");
    Tally tally;
    tally.add(Tally::Income, food, 10);
    tally.add(Tally::Income, food, 25); // a second area of the same Name
    tally.add(Tally::Income, shop, 5);
    // The same Name still counts once for each other kind.
    tally.add(Tally::Guests, food, 3);
    tally.add(Tally::Happiness, food, -2);
    tally.add(Tally::Happiness, food, 4);
    EXPECT_EQ(tally.get(Tally::Income), 15);
    EXPECT_EQ(tally.get(Tally::Guests), 3);
    EXPECT_EQ(tally.get(Tally::Happiness), -2);

    // A bonus of 0 (a busy provider) leaves the Name free for the next one.
    Tally later;
    later.add(Tally::Guests, food, 0);
    EXPECT_FALSE(later.counts(Tally::Guests, food));
    later.add(Tally::Guests, food, 6);
    EXPECT_EQ(later.get(Tally::Guests), 6);
    EXPECT_TRUE(later.counts(Tally::Guests, food));

    Tally huge;
    huge.add(Tally::Income, food, INT_MAX);
    huge.add(Tally::Income, shop, INT_MAX);
    EXPECT_EQ(huge.get(Tally::Income), INT_MAX);
}

TEST(GServeEconomy, DailyIncomeAndGoldNeverGoBelowZero) {
    const struct {
        float base;
        int bonusPercent;
        int serveMoney;
        float income;
    } incomes[] = {
        {100.0f, 0, 0, 100.0f},  {100.0f, 15, 0, 115.0f}, {100.0f, -40, 20, 80.0f},
        {100.0f, -200, 0, 0.0f}, {0.0f, 50, 30, 30.0f},   {10.0f, 0, -50, 0.0f},
    };
    for (const auto& c : incomes) {
        SCOPED_TRACE(testing::Message() << c.base << " at " << c.bonusPercent << "% + " << c.serveMoney);
        EXPECT_FLOAT_EQ(GServeEconomy::dailyIncome(c.base, c.bonusPercent, c.serveMoney), c.income);
    }
    EXPECT_EQ(GServeEconomy::dailyGold(3, 4), 7);
    EXPECT_EQ(GServeEconomy::dailyGold(3, -10), 0);
    EXPECT_EQ(GServeEconomy::dailyGold(INT_MAX, 1), INT_MAX);
}

TEST(GServeEconomy, LuckAndGuests) {
    EXPECT_EQ(GServeEconomy::luckinessBonus(1, 20, -10), 20);
    EXPECT_EQ(GServeEconomy::luckinessBonus(-1, 20, -10), -10);
    for (const int other : {0, 2, -2})
        EXPECT_EQ(GServeEconomy::luckinessBonus(other, 20, -10), 0) << other;

    EXPECT_EQ(GServeEconomy::guestCount(10, 1.0f), 10);
    EXPECT_EQ(GServeEconomy::guestCount(10, 1.25f), 13); // 12.5 rounds up
    EXPECT_EQ(GServeEconomy::guestCount(10, 1.24f), 12);
    EXPECT_EQ(GServeEconomy::guestCount(-5, 1.0f), 0);
    EXPECT_EQ(GServeEconomy::guestCount(INT_MAX, 4.0f), INT_MAX);
}

TEST(GServeEconomy, WorkersLimitAndTheGuestsItTakesAgree) {
    // 3 workers to start with, one more per 50 guests.
    EXPECT_EQ(GServeEconomy::workersLimit(3, 50, 0), 3);
    EXPECT_EQ(GServeEconomy::workersLimit(3, 50, 49), 3);
    EXPECT_EQ(GServeEconomy::workersLimit(3, 50, 50), 4);
    EXPECT_EQ(GServeEconomy::workersLimit(3, 50, 260), 8);
    // A step of 0 or below would divide by zero: the limit does not grow.
    EXPECT_EQ(GServeEconomy::workersLimit(3, 0, 1000), 3);
    EXPECT_EQ(GServeEconomy::workersLimit(3, -5, 1000), 3);
    EXPECT_EQ(GServeEconomy::workersLimit(INT_MAX, 1, 10), INT_MAX);

    EXPECT_EQ(GServeEconomy::guestsForWorkers(3, 50, 2), 0);
    EXPECT_EQ(GServeEconomy::guestsForWorkers(3, 50, 3), 0);
    EXPECT_EQ(GServeEconomy::guestsForWorkers(3, 50, 5), 100);
    EXPECT_EQ(GServeEconomy::guestsForWorkers(0, 1000000, 100000), INT_MAX);
    EXPECT_EQ(GServeEconomy::guestsForWorkers(3, -5, 10), 0);
    // The guests asked for a number of workers are exactly what allows it.
    for (int workers = 4; workers < 40; ++workers) {
        const int guests = GServeEconomy::guestsForWorkers(3, 50, workers);
        EXPECT_EQ(GServeEconomy::workersLimit(3, 50, guests), workers);
        EXPECT_EQ(GServeEconomy::workersLimit(3, 50, guests - 1), workers - 1);
    }
}
