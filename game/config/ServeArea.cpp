/*
 * Describes one area a building serves: its bonuses, read from attributes, and the grid offsets it
 * reaches. covers tests a pair of places against those offsets, and the bonus getters pick the
 * normal or the broken value from the building's state.
 */
#include "game/config/ServeArea.h"

#include "engine/core/NumberText.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/ConfigXml.h"
#include "game/config/IGameBuilding.h"

#include <cstdint>

namespace {

// A null building, or one busy with a task, gives no bonus; otherwise the broken state picks which
// of the two values applies.
int bonusFor(const IGameBuilding* building, int normal, int broken) {
    if (!building || building->isBusyWithTask())
        return 0;
    return building->isBroken() ? broken : normal;
}

} // namespace

void ServeArea::readFromXml(CXmlStreamReader& reader, const char16_t* endName) {
    Name = attributeName(reader, "Name");
    Color = attributeName(reader, "Color");
    // Each log label joins the element's name with the attribute's, so a bad value names the place
    // it came from.
    const auto named = [&](const char* attribute) { return reader.nodeName() + u" " + attribute; };
    const auto whole = [&](const char* attribute) {
        return checkedAttributeInt(reader, attribute, 0, named(attribute));
    };
    ServeIncome = whole("ServeIncome");
    ServeIncomeGold = checkedAttributeFloat(reader, "ServeIncomeGold", 0.0f, named("ServeIncomeGold"));
    IncomeBonus = whole("IncomeBonus");
    BrokenIncomeBonus = whole("BrokenIncomeBonus");
    GuestsAddBonus = whole("GuestsAddBonus");
    BrokenGuestsAddBonus = whole("BrokenGuestsAddBonus");
    HappinessBonus = whole("HappinessBonus");
    BrokenHappinessBonus = whole("BrokenHappinessBonus");
    // Offsets are replaced, not added to, with the "Area" children read up to the end element
    // named by endName.
    Area.clear();
    readChildElements(reader, endName, [this](CXmlStreamReader& r) {
        if (r.nodeName() == u"Area") {
            CVector2di offset;
            parseIntPair(valueText(r).c_str(), offset.x, offset.y);
            Area.push_back(offset);
        }
    });
    // A missing or empty Color falls back to Blue.
    if (Color.empty()) {
        static const CName blue("Blue");
        Color = blue;
    }
}

int ServeArea::getIncomeBonus(const IGameBuilding* building) const {
    return bonusFor(building, IncomeBonus, BrokenIncomeBonus);
}

int ServeArea::getGuestsAddBonus(const IGameBuilding* building) const {
    return bonusFor(building, GuestsAddBonus, BrokenGuestsAddBonus);
}

int ServeArea::getHappinessBonus(const IGameBuilding* building) const {
    return bonusFor(building, HappinessBonus, BrokenHappinessBonus);
}

bool ServeArea::covers(int placeA, int placeB, const CArray<CVector2di>& occupied) const {
    // 64-bit sums: offsets come from files and may be as large as an int.
    const int64_t ax = placeA % PlacesPerRow, ay = placeA / PlacesPerRow;
    const int64_t bx = placeB % PlacesPerRow, by = placeB / PlacesPerRow;
    for (const CVector2di& offset : Area) {
        const int64_t x = ax + offset.x, y = ay + offset.y;
        if (x == bx && y == by)
            return true;
        for (const CVector2di& extra : occupied) {
            if (x == bx + extra.x && y == by + extra.y)
                return true;
        }
    }
    return false;
}

// Returns true when any area covers the pair; an empty list covers nothing.
bool serveAreasCover(const CArray<ServeArea>& areas, int placeA, int placeB, const CArray<CVector2di>& occupied) {
    for (const ServeArea& area : areas) {
        if (area.covers(placeA, placeB, occupied))
            return true;
    }
    return false;
}
