#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CName.h"

struct ServeArea;

// The arithmetic of the serve-area economy, apart from the building places
// that feed it: what serving the guests of covered places pays, what a
// building earns per day, how the bonuses of several areas add up on one
// place and how many workers the level's guests allow. Every sum saturates
// at the int range: the amounts come from files.
class GServeEconomy {
public:
    // What serving pays a building: one area covering one place at a time.
    class ServeIncome {
    public:
        // An area reaching a place with `guests` guests: ServeIncome Money
        // and ServeIncomeGold Gold per guest. A place two areas cover is
        // served twice.
        void addServed(int guests, const ServeArea& area);
        [[nodiscard]] int getMoney() const { return m_money; }
        // The Gold so far, rounded half up.
        [[nodiscard]] int getGold() const;

    private:
        int m_money = 0;
        float m_gold = 0.0f;
    };

    // The bonuses the areas covering one place give it: an area Name counts
    // once per kind of bonus, whoever gives it, and a bonus of 0 does not
    // use up its Name.
    class BonusTally {
    public:
        enum Kind : int { Income = 0, Guests = 1, Happiness = 2, KindCount = 3 };

        // Adds `bonus` of `kind` unless the area `areaName` already gave one.
        void add(Kind kind, CName areaName, int bonus);
        [[nodiscard]] bool counts(Kind kind, CName areaName) const;
        [[nodiscard]] int get(Kind kind) const { return m_totals[kind]; }

    private:
        int m_totals[KindCount] = {};
        CArray<CName> m_counted[KindCount];
    };

    // Income per day: the serve Money plus `baseIncome` raised by
    // `bonusPercent` percent; never below 0.
    [[nodiscard]] static float dailyIncome(float baseIncome, int bonusPercent, int serveMoney);
    // Gold per day: the type's IncomeGold plus the serve Gold; never below 0.
    [[nodiscard]] static int dailyGold(int baseGold, int serveGold);
    // The income bonus of a place's luck: `lucky` for type 1, `unlucky` for
    // type -1, none for any other type.
    [[nodiscard]] static int luckinessBonus(int luckinessType, int lucky, int unlucky);
    // A building's guests, `guests` times the level's `factor`, rounded half
    // up; never below 0.
    [[nodiscard]] static int guestCount(int guests, float factor);
    // The workers the town hall may hold: `initialLimit` and one more per
    // `guestsStep` guests (none more for a step of 0 or below).
    [[nodiscard]] static int workersLimit(int initialLimit, int guestsStep, int guests);
    // The guests needed for `workers` workers; 0 within the initial limit.
    [[nodiscard]] static int guestsForWorkers(int initialLimit, int guestsStep, int workers);
};
