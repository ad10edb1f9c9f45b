#pragma once

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileManager.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CName.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "engine/core/CVector3d.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "game/config/GBuildingConfig.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"
#include "game/world/IPlayBuilding.h"

#include <algorithm>
#include <iterator>

// Lookups and text helpers the play screen's parts share: HUD nodes one
// level deep, kept only when they are of the class asked for.
namespace playscene {

// The pages of the action tabs.
inline constexpr int32_t kBuildPage = 0;
inline constexpr int32_t kResourcesPage = 1;
inline constexpr int32_t kBuildingPage = 2;
inline constexpr int32_t kGoalsPage = 3;
inline constexpr int32_t kBuildGroupsPage = 4;
inline constexpr int32_t kStationPage = 5;

// The build groups' buttons and their build lists, in the lists' order
// (kBuildListTabs).
inline constexpr const char* kGroupButtons[std::size(kBuildListTabs)] = {"ApartmentButton", "CommercialButton",
                                                                         "ServiceButton", "MunicipalButton"};
inline constexpr const char* kBuildLists[std::size(kBuildListTabs)] = {"ApartmentBuildList", "CommercialBuildList",
                                                                       "ServiceBuildList", "MunicipalBuildList"};
// The building page's unique-upgrade buttons, each standing for the kind of
// kUniqueUpgradeTypes at its index: the first gives income, the second
// guests.
inline constexpr const char* kUniqueUpgradeButtons[std::size(kUniqueUpgradeTypes)] = {"UniqUp1Button", "UniqUp2Button"};

// The node of a building place; null without one.
[[nodiscard]] inline ControlNode* nodeOf(IPlayBuilding* building) {
    return building ? building->getPlaceNode() : nullptr;
}
[[nodiscard]] inline const ControlNode* nodeOf(const IPlayBuilding* building) {
    return building ? building->getPlaceNode() : nullptr;
}

template <class T> [[nodiscard]] T* as(BaseNode* node) {
    return node && node->isKindOf(T::TypeId) ? static_cast<T*>(node) : nullptr;
}

[[nodiscard]] inline BaseNode* child(const BaseNode* parent, const char* name) {
    return parent ? parent->findChild(CName(name), 1) : nullptr;
}

// The `index`th child of `parent`; null past the last or without a parent.
[[nodiscard]] inline BaseNode* childAt(BaseNode* parent, uint32_t index) {
    return parent && index < parent->getChildren().size() ? parent->getChildren()[index] : nullptr;
}

template <class T> [[nodiscard]] T* childAs(const BaseNode* parent, const char* name) {
    return as<T>(child(parent, name));
}

// `text` is drawn smaller until its widest line fits `room` across; a text
// that fits keeps its size.
inline void fitTextWidth(TextNode* text, float room) {
    if (!text)
        return;
    if (text->getFontScale() != 1.0f)
        text->setFontScale(1.0f);
    const float width = text->getTextWidth();
    if (room > 0.0f && width > room)
        text->setFontScale(room / width);
}

// A list's words that are wider than their box, or than their entry less a
// rim on each side (a price of six figures on an offer's tile), are drawn
// smaller until they fit; the others keep their size. For after the list's
// updateElements.
inline void fitEntryTexts(ListNode* list, float rim = 8.0f) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->getElementsCount(); ++i) {
        const BaseNode* element = list->getElement(i);
        if (!element)
            continue;
        for (BaseNode* part : element->getChildren())
            if (auto* text = as<TextNode>(part))
                fitTextWidth(text, std::min(text->getBounds().x, element->getBounds().x - 2.0f * rim));
    }
}

[[nodiscard]] inline bool isNamed(const BaseNode* node, const char* name) {
    return node && node->getName() == CName(name);
}

// The index in kUniqueUpgradeTypes of the kind the unique-upgrade button
// `control` stands for; -1 for any other control.
[[nodiscard]] inline int uniqueUpgradeIndexOf(const BaseNode* control) {
    for (int i = 0; i < int(std::size(kUniqueUpgradeButtons)); ++i)
        if (isNamed(control, kUniqueUpgradeButtons[i]))
            return i;
    return -1;
}

// The kind of unique upgrade the button `control` stands for; the empty
// name for any other control.
[[nodiscard]] inline CName uniqueUpgradeTypeOf(const BaseNode* control) {
    const int index = uniqueUpgradeIndexOf(control);
    return index < 0 ? CName() : CName(kUniqueUpgradeTypes[index]);
}

// The current player's profile; null without one.
[[nodiscard]] inline CProfileParameters* activePlayer() {
    CEngine* engine = findEngineInstance();
    CProfileManager* profiles = engine ? engine->getProfileManager() : nullptr;
    return profiles ? profiles->getActiveProfile() : nullptr;
}

[[nodiscard]] inline CDictionary* dictionary() { return CEngineManagers::instance().getDictionary(); }

// The dictionary's text `key` filled with `a` and `b`; empty without a
// dictionary.
[[nodiscard]] inline CStringW formatted(const char* key, const CStringW& a, const CStringW& b = CStringW()) {
    CDictionary* dict = dictionary();
    const CStringW none;
    return dict ? dict->format(CString(key), a, b, none, none) : CStringW();
}

// The dictionary's text `key`; empty without a dictionary.
[[nodiscard]] inline CStringW translated(const CString& key) {
    CDictionary* dict = dictionary();
    return dict ? dict->get(key) : CStringW();
}
[[nodiscard]] inline CStringW translated(const char* key) { return translated(CString(key)); }

// The configuration of `building`'s kind; null for no building.
[[nodiscard]] inline const GBuildingConfig* typeOf(const IPlayBuilding* building) {
    return building ? building->getType() : nullptr;
}

// The name id of `prefix` followed by `number` (a list item's template).
[[nodiscard]] inline int32_t numberedName(const char* prefix, int number) {
    return CName(CString(prefix) + number).id();
}

inline void setTextOf(TextNode* text, const CStringW& value) {
    if (text)
        text->setText(value);
}

// A page's one line of words: a line wider than its box (a long name in a
// reason) is drawn smaller until it fits, rather than under what stands
// beside it.
inline void setLineOf(TextNode* line, const CStringW& value) {
    if (!line)
        return;
    line->setText(value);
    line->fitFontScale(1.0f, 0.5f);
}

// Where `node`'s top left corner stands in `top`'s frame (the HUD is
// neither scaled nor turned); its own position when `top` is not above it.
[[nodiscard]] inline CVector3d offsetIn(const BaseNode* node, const BaseNode* top) {
    CVector3d at(0.0f, 0.0f, 0.0f);
    for (; node && node != top; node = node->getParent()) {
        at.x += node->getPosition().x;
        at.y += node->getPosition().y;
    }
    return at;
}

// The hint key that tells the player why a command of a building's page, an
// order or a trade cannot be given now, the command's name its argument;
// null for None. The stock and the place's reasons read as the build
// lists' do.
[[nodiscard]] inline const char* refusalHintKey(GRefusal refusal) {
    switch (refusal) {
    case GRefusal::None:
        return nullptr;
    case GRefusal::Money:
        return "Hint_BuildCantMoney";
    case GRefusal::Materials:
        return "Hint_BuildCantMaterials";
    case GRefusal::Gold:
        return "Hint_BuildCantGold";
    case GRefusal::Workers:
        return "Hint_BuildCantWorkers";
    case GRefusal::Goods:
        return "Hint_CantGoods";
    case GRefusal::Unreachable:
        return "Hint_BuildCantReach";
    case GRefusal::NotInLevel:
        return "Hint_BuildNotInLevel";
    case GRefusal::Damaged:
        return "Hint_BuildDamaged";
    case GRefusal::NoServices:
        return "Hint_CantNoServices";
    case GRefusal::NoLicence:
        return "Hint_BuildNoLicense";
    case GRefusal::NoRailway:
        return "Hint_BuildNoRailway";
    case GRefusal::Busy:
        return "Hint_CantBusy";
    case GRefusal::NotReady:
        return "Hint_CantNotReady";
    case GRefusal::Uncancellable:
        return "Hint_CantUncancellable";
    case GRefusal::Upgraded:
        return "Hint_CantUpgraded";
    case GRefusal::NotDestroyable:
        return "Hint_CantNotDestroyable";
    case GRefusal::Leaving:
        return "Hint_CantLeaving";
    case GRefusal::WorkerRoom:
        return "Hint_CantWorkerRoom";
    case GRefusal::WorkerCap:
        return "Hint_CantWorkerCap";
    case GRefusal::Unavailable:
    case GRefusal::NotOffered:
        break;
    }
    return "Hint_CantNow";
}

// The hint key that tells the player why a building cannot go up (a build
// or a level-up, the building's name its argument), or that it can. The
// stock's and the place's reasons read as the page commands' do; a missing
// service reads as a missing licence, and any other reason as the workers.
[[nodiscard]] inline const char* buildHintKey(GRefusal refusal) {
    switch (refusal) {
    case GRefusal::None:
        return "Hint_BuildTabBuild";
    case GRefusal::NoServices:
    case GRefusal::NoLicence:
        return "Hint_BuildNoLicense";
    case GRefusal::NotInLevel:
    case GRefusal::Damaged:
    case GRefusal::Unreachable:
    case GRefusal::NoRailway:
    case GRefusal::Money:
    case GRefusal::Materials:
    case GRefusal::Gold:
        return refusalHintKey(refusal);
    default:
        return "Hint_BuildCantWorkers";
    }
}

// The words that tell why the command named by the dictionary's `nameKey`
// ("Btn_Repair") cannot be given for `refusal`; empty for None or without a
// dictionary.
[[nodiscard]] inline CStringW refusalHintFor(GRefusal refusal, const CStringW& name) {
    const char* key = refusalHintKey(refusal);
    return key ? formatted(key, name) : CStringW();
}
[[nodiscard]] inline CStringW refusalHint(GRefusal refusal, const char* nameKey) {
    return refusalHintFor(refusal, translated(nameKey));
}

// The hint key that names the services `type` requires, any one of which
// it takes: "Hint_BuildNeeds" and their names joined by "Or" in their order
// ("Hint_BuildNeedsShop", "Hint_BuildNeedsShopOrCare"); empty for a type
// that requires none.
[[nodiscard]] inline CString servicesHintKey(const GBuildingConfig* type) {
    if (!type || type->RequiredServeAreas.empty())
        return CString();
    CString key("Hint_BuildNeeds");
    for (uint32_t i = 0; i < type->RequiredServeAreas.size(); ++i) {
        if (i > 0)
            key += "Or";
        key += type->RequiredServeAreas[i].str();
    }
    return key;
}

// The words that tell the player why the build or level-up `command` (as
// the list holds it, with its answer) cannot be given, or that it can, with
// its new type's name: the services missing at the place by their names.
[[nodiscard]] inline CStringW buildHint(const GPlayerCommand& command) {
    CDictionary* dict = dictionary();
    if (!dict || !command.type)
        return CStringW();
    CString key(buildHintKey(command.refusal));
    const bool servicesMissing = command.refusal == GRefusal::NoServices || command.refusal == GRefusal::NoLicence;
    if (servicesMissing && command.unservedType) {
        const CString named = servicesHintKey(command.unservedType);
        if (dict->contains(named))
            key = named;
    }
    const CStringW none;
    return dict->format(key, dict->get(command.type->DisplayName), none, none, none);
}

} // namespace playscene
