// The play screen's building page: the task in progress or the building's
// buttons, the page's hint line, and the building info panel.

#include "game/play/GPlayBuildingPage.h"

#include "engine/core/CString.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ProgressBarNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventTemplatesChanged.h"
#include "engine/scene/SceneManager.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GNumberText.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/nodes/GBuildingInfoNode.h"
#include "game/nodes/GLockButton.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayOffers.h"
#include "game/play/IPlayScreen.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

using namespace playscene;

namespace {

// Prefers FullDescription and falls back to Description only when the full text is empty. The
// result refers into the config, so the config must outlive its use.
const CStringW& descriptionOf(const GBuildingConfig* type) {
    return type->FullDescription.empty() ? type->Description : type->FullDescription;
}

// The overlap warning for the shops that compete for customers, else the
// type's own text.
CStringW overlapText(const GBuildingConfig* type) {
    // Only these two type names get the overlap warning key. Every other type returns its
    // description, copied.
    if (type->Name == CName("Saloon1"))
        return CStringW(u"%WarningArea_Saloon%");
    if (type->Name == CName("Grocery1"))
        return CStringW(u"%WarningArea_Grocery%");
    return descriptionOf(type);
}

// A null control counts as having no template, so callers need not check it first.
bool hasTemplate(const ControlNode* control, const char* name) {
    return control && control->getTemplateName() == CName(name);
}

// The building must not be null. "Busy" means exactly what pageShowsTask says for its task kind.
bool isBusy(const IPlayBuilding* building) { return pageShowsTask(building->getTaskKind()); }

// Whether `node` and every holder of it up to `page` show.
bool shownOn(const BaseNode* node, const BaseNode* page) {
    // Walks up the parents. A hidden node on the way gives false, and running out of parents
    // before reaching `page` gives false. The page's own visibility is never checked. With a null
    // page, a node whose whole chain shows counts as shown.
    for (; node && node != page; node = node->getParent())
        if (!node->isVisible())
            return false;
    return node == page;
}

// Where `button` stands on `page`.
CRect boxOn(const BaseNode* button, const BaseNode* page) {
    // The offset is taken relative to the page, and the bounds give the size; z is ignored. For
    // example, offset (10,20) with size (30,15) gives the box (10,20)-(40,35).
    const CVector3d at = offsetIn(button, page);
    const CVector3d& size = button->getBounds();
    return CRect(at.x, at.y, at.x + size.x, at.y + size.y);
}

// The test is strict, so boxes that only share an edge do not meet. For example, a.right 40 with
// b.left 40 is false.
bool meets(const CRect& a, const CRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// Caches the nodes once; any of them may come back null. The building page is the tabs' "Tab3".
// The progress hint is looked up under the progress node, so that node must be found first.
void GPlayBuildingPage::bind(TabSceneNode* actionsTabs) {
    m_actionsTabs = actionsTabs;
    m_buildingPage = child(actionsTabs, "Tab3");
    m_progressNode = childAs<ControlNode>(m_buildingPage, "ProgressNode");
    m_progressHintText = childAs<TextNode>(m_progressNode, "HintText");
    m_buildingHintText = childAs<TextNode>(m_buildingPage, "HintText");
}

// A null control is ignored. Visibility and enabled state are always set together to the same
// value.
void GPlayBuildingPage::setShownAndEnabled(ControlNode* control, bool flag) {
    if (!control)
        return;
    control->setVisible(flag);
    control->setEnabled(flag);
}

// A null upgrade is refused outright. Only the offer's enabled flag counts here, not whether it is
// shown.
bool GPlayBuildingPage::canStartUniqueUpgrade(IPlayBuilding* building, const GUniqUpgradeConfig* upgrade) const {
    if (!upgrade)
        return false;
    GPlayerCommand wanted = GPlayerCommand::at(GPlayerCommand::UniqueUpgrade, building);
    wanted.upgradeType = upgrade->Type;
    return offerOf(m_screen.getPlayTownHall(), wanted).enabled;
}

// Gives the type carried by the first LevelUp offer the town hall lists for this building.
// updateBuildingTabHint treats a null type as having no next level.
GBuildingConfig* GPlayBuildingPage::nextLevelOf(IPlayBuilding* building) const {
    return firstOffer(m_screen.getPlayTownHall(), GPlayerCommand::LevelUp, building).command.type;
}

// Refreshes the building page for the focused building. It returns without change when the level,
// the page, the progress node, the level configuration or the focused building is missing. All
// three button holders and the progress node are hidden first, so at most one of them shows
// afterwards.
void GPlayBuildingPage::updateBuildingPage() {
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    if (!m_screen.getLevel() || !m_buildingPage || !m_progressNode || !m_screen.getLevelConfiguration() || !building)
        return;
    auto* hotel = childAs<ControlNode>(m_buildingPage, "HotelButtonsNode");
    auto* joy = childAs<ControlNode>(m_buildingPage, "JoyButtonsNode");
    auto* custom = childAs<ControlNode>(m_buildingPage, "CustomServiceButtonsNode");
    setShownAndEnabled(hotel, false);
    setShownAndEnabled(joy, false);
    setShownAndEnabled(custom, false);
    setShownAndEnabled(m_progressNode, false);

    // The type may be null. Then neither branch below runs, and the info panel is only filled when
    // a hovered upgrade config stands in for it.
    const GBuildingConfig* type = building->getType();
    // A task's title takes the place of the page's own hint line; the line
    // under the progress bar is the page's hint line while it works.
    if (m_buildingHintText)
        m_buildingHintText->setVisible(!isBusy(building));
    // While a task runs, the abort button shows only where the town hall's Cancel offer for this
    // building is shown.
    if (isBusy(building)) {
        // The town hall lists the abort of the tasks that can be called back.
        if (auto* abort = childAs<ControlNode>(m_progressNode, "AbortButton"))
            abort->setVisible(offerOf(m_screen.getPlayTownHall(), GPlayerCommand::Cancel, building).shown);
        // The bar handles a templates-changed event built from its scene manager's template
        // collection before its range and value are set. With a maximum of 1.0, the task progress
        // is read as a fraction.
        if (auto* bar = childAs<BaseProgressBarNode>(m_progressNode, "ProgressBar")) {
            if (SceneManager* manager = bar->getSceneManager()) {
                CRefHandle<CEventTemplatesChanged> changed(
                    new CEventTemplatesChanged(manager->getTemplateCollection()));
                (void)bar->handleEvent(changed.get());
            }
            bar->setMaxValue(1.0f);
            bar->setValue(building->getTaskProgress());
        }
        // The title goes to the progress node's Text. The line under the bar comes from
        // getBusyHint, so an abort button under the pointer changes it.
        CStringW title;
        CStringW hint;
        getTaskTexts(building, title, hint);
        setTextOf(childAs<TextNode>(m_progressNode, "Text"), title);
        setLineOf(m_progressHintText, getBusyHint(building, m_screen.getHoveredControl()));
        setShownAndEnabled(m_progressNode, true);
    } else if (type) {
        // commandButtonsOf picks one holder. A holder missing from the page leaves the page with
        // no buttons rather than falling back to another.
        switch (commandButtonsOf(building)) {
        case GCommandButtons::Hotel:
            if (hotel) {
                updateHotelButtons(building, hotel);
                setShownAndEnabled(hotel, true);
            }
            break;
        case GCommandButtons::Custom:
            if (custom) {
                updateCustomServiceButtons(building, custom);
                setShownAndEnabled(custom, true);
            }
            break;
        case GCommandButtons::Joy:
            if (joy) {
                updateJoyButtons(building, joy);
                setShownAndEnabled(joy, true);
            }
            break;
        case GCommandButtons::None:
            break;
        }
    }
    // While an upgrade hover is shown, the panel is left as updateUniqueUpgradeHint filled it.
    // Otherwise it shows the hovered upgrade's config if there is one, else the building's own
    // type.
    if (!m_upgradeHoverShown)
        fillBuildingInfo(child(m_buildingPage, "BuildingInfoNode"), m_hoveredUpgrade ? m_hoveredUpgrade : type,
                         building, nullptr);
    // Runs after every holder's visibility is settled, so the recorded boxes match what is now
    // laid out.
    notePlaces(building);
}

// Remembers where each shown button stands on the building page. A button that now covers a spot
// another button held recently is put into m_settling for SettleMs, and refusesPress turns down
// presses on it meanwhile. advance ages both lists. Switching to another building clears both
// lists first.
void GPlayBuildingPage::notePlaces(const IPlayBuilding* building) {
    // Another building's page is another page: what stood on it was not
    // meant for this one's buttons.
    if (building != m_placesOf) {
        m_placesOf = building;
        m_seenPlaces.clear();
        m_settling.clear();
    }
    // Places are only recorded while the building tab is active. The reset above still happens on
    // any tab.
    if (!m_actionsTabs || m_actionsTabs->getActiveTab() != kBuildingPage)
        return;
    CArray<SeenPlace> now;
    // Only direct children of the four holders count, and only ButtonNodes shown all the way up to
    // the page. Each starts with age 0.
    for (const char* holder : {"HotelButtonsNode", "JoyButtonsNode", "CustomServiceButtonsNode", "ProgressNode"}) {
        const BaseNode* buttons = child(m_buildingPage, holder);
        if (!buttons)
            continue;
        for (const BaseNode* button : buttons->getChildren()) {
            if (!button->isKindOf(ButtonNode::TypeId) || !shownOn(button, m_buildingPage))
                continue;
            now.push_back(SeenPlace{button, boxOn(button, m_buildingPage), 0});
        }
    }
    // A button settles when its box overlaps another button's remembered box and it was not
    // already recorded at exactly this box. For example, Repair appearing where Improve stood
    // settles; Repair staying put does not.
    for (const SeenPlace& place : now) {
        // A button that stood there already has been seen there.
        bool tookAnothers = false;
        bool stoodThere = false;
        for (const SeenPlace& seen : m_seenPlaces) {
            tookAnothers = tookAnothers || (seen.button != place.button && meets(seen.box, place.box));
            stoodThere = stoodThere || (seen.button == place.button && seen.box == place.box);
        }
        if (!tookAnothers || stoodThere)
            continue;
        bool noted = false;
        // A button already settling gets its full SettleMs again, and every matching entry is
        // restarted.
        for (Settling& settling : m_settling)
            if (settling.button == place.button) {
                settling.leftMs = SettleMs;
                noted = true;
            }
        if (!noted)
            m_settling.push_back(Settling{place.button, SettleMs});
    }
    // The places seen before stay for the moment, but where a button stands
    // now it is seen anew.
    for (const SeenPlace& seen : m_seenPlaces) {
        bool again = false;
        for (const SeenPlace& place : now)
            again = again || (place.button == seen.button && place.box == seen.box);
        if (!again)
            now.push_back(seen);
    }
    m_seenPlaces = now;
}

// A null control is never refused, and entries with no time left do not count.
bool GPlayBuildingPage::refusesPress(const BaseNode* control) const {
    for (const Settling& settling : m_settling)
        if (control && settling.button == control && settling.leftMs > 0)
            return true;
    return false;
}

// Walks both lists from the end so erasing by index skips nothing. An entry whose button still
// shows at its box on the active tab has its age reset to 0. Every other entry ages, capped at
// SettleMs, and is dropped once it reaches it.
void GPlayBuildingPage::advance(uint32_t elapsed) {
    // A button still standing where it was seen, on the page in view, is
    // seen there still however long the page has not been laid out anew: its
    // place is forgotten only a moment after it left it.
    const bool inView = m_actionsTabs && m_actionsTabs->getActiveTab() == kBuildingPage;
    for (uint32_t i = m_seenPlaces.size(); i-- > 0;) {
        SeenPlace& seen = m_seenPlaces[i];
        if (inView && shownOn(seen.button, m_buildingPage) && boxOn(seen.button, m_buildingPage) == seen.box) {
            seen.ageMs = 0;
            continue;
        }
        // The sum is taken in 64 bits, so a large `elapsed` cannot wrap before the clamp.
        seen.ageMs = uint32_t(std::min<uint64_t>(SettleMs, uint64_t(seen.ageMs) + elapsed));
        if (seen.ageMs >= SettleMs)
            m_seenPlaces.erase(i);
    }
    for (uint32_t i = m_settling.size(); i-- > 0;) {
        Settling& settling = m_settling[i];
        // Subtracting at most what is left keeps the unsigned count from wrapping. For example,
        // 100 left with 250 elapsed gives 0, and the entry is erased.
        settling.leftMs -= std::min(settling.leftMs, elapsed);
        if (settling.leftMs == 0)
            m_settling.erase(i);
    }
}

// Unknown task kinds, and a missing dictionary, leave `title` and `hint` untouched, so callers get
// whatever they passed in. For example, TaskProduce gives the keys "InProgress_Producing" and
// "InProgress_ProducingHint".
void GPlayBuildingPage::getTaskTexts(IPlayBuilding* building, CStringW& title, CStringW& hint) const {
    // The title's key; the hint's is the same with "Hint" after it.
    const char* key = nullptr;
    switch (building->getTaskKind()) {
    case IPlayBuilding::TaskBuild: {
        // A building going up where one stood is improved; on an empty
        // place it is built, whatever its level (the build lists offer some
        // second levels).
        const GBuildingConfig* before = building->getPreviousType();
        // A previous type of level above 0 gives the upgrade key. A level-0 previous type or none
        // gives the building key.
        key = before && before->Level > 0 ? "InProgress_Upgrade" : "InProgress_Building";
        break;
    }
    case IPlayBuilding::TaskProduce:
        key = "InProgress_Producing";
        break;
    case IPlayBuilding::TaskDestroy:
        key = "InProgress_Destroy";
        break;
    case IPlayBuilding::TaskRepair:
        key = "InProgress_Repare";
        break;
    case IPlayBuilding::TaskUniqueUpgrade:
        key = "InProgress_Upgrade";
        break;
    default:
        return;
    }
    if (!dictionary())
        return;
    title = translated(key);
    hint = translated(CString(key) + "Hint");
}

// Only the abort button replaces the task hint. Anything else hovered, or nothing, gives the
// task's hint, which may be empty.
CStringW GPlayBuildingPage::getBusyHint(IPlayBuilding* building, const ControlNode* hovered) const {
    if (isNamed(hovered, "AbortButton"))
        return CStringW(u"%CancelBtn%");
    CStringW title;
    CStringW hint;
    getTaskTexts(building, title, hint);
    return hint;
}

// Visibility follows the offer's shown flag and enabled state follows its enabled flag; each is
// taken separately from the same town hall answer.
void GPlayBuildingPage::showCommand(ControlNode* control, const GPlayerCommand& wanted) const {
    if (!control)
        return;
    const Offer offer = offerOf(m_screen.getPlayTownHall(), wanted);
    control->setVisible(offer.shown);
    control->setEnabled(offer.enabled);
}

// Destroy is always updated first. A broken building only gets Repair's enabled state and the
// "Broken" state, and everything after is skipped. Otherwise "Repaired" is applied, then Improve
// and the unique buttons, and last a layout state picked from which of them show.
void GPlayBuildingPage::updateHotelButtons(IPlayBuilding* building, ControlNode* container) {
    if (!building || !container || !m_screen.getLevel() || !building->getType())
        return;
    const GBuildingConfig* type = building->getType();
    showCommand(childAs<ControlNode>(container, "DestroyButton"),
                GPlayerCommand::at(GPlayerCommand::Destroy, building));
    if (building->getDamageState() == IPlayBuilding::DamageBroken) {
        if (auto* repair = childAs<ControlNode>(container, "RepairButton"))
            repair->setEnabled(offerOf(m_screen.getPlayTownHall(), GPlayerCommand::Repair, building).enabled);
        container->applyStateRecursive(CName("Broken"), nullptr);
        return;
    }
    container->applyStateRecursive(CName("Repaired"), nullptr);
    ObjectsConfiguration* objects = m_screen.getObjectsConfiguration();

    // Whether Improve shows is the building's own: a page the same building
    // showed before with other buttons never decides it, nor where the
    // buttons after it stand.
    auto* upgrade = childAs<GLockButton>(container, "UpgradeButton");
    if (upgrade) {
        // At the top level, Improve stays visible but greyed and marked upgraded, whatever the
        // town hall lists.
        if (type->Level >= kTopBuildingLevel) {
            // Greyed and marked: the building stands at its top level.
            upgrade->setVisible(true);
            upgrade->setEnabled(false);
            upgrade->setUpgraded(true);
        } else {
            upgrade->setUpgraded(false);
            // Improve shows where the town hall lists it.
            const Offer improve = firstOffer(m_screen.getPlayTownHall(), GPlayerCommand::LevelUp, building);
            upgrade->setVisible(improve.shown);
            upgrade->setEnabled(improve.enabled);
        }
    }

    // One flag per unique-upgrade button; the state choice below reads the first two. A missing
    // button leaves its flag false.
    bool shown[std::size(kUniqueUpgradeButtons)] = {};
    for (size_t i = 0; i < std::size(kUniqueUpgradeButtons); ++i) {
        auto* button = childAs<GLockButton>(container, kUniqueUpgradeButtons[i]);
        if (!button)
            continue;
        const CName kind(kUniqueUpgradeTypes[i]);
        // The level shows the kind's button from its own level on: the
        // town hall lists it from there.
        GPlayerCommand wanted = GPlayerCommand::at(GPlayerCommand::UniqueUpgrade, building);
        wanted.upgradeType = kind;
        showCommand(button, wanted);
        // Each upgrade's state is its own, also when only one is configured.
        const GUniqUpgradeConfig* unique = objects ? objects->findUniqUpgrade(kind, type->Name) : nullptr;
        button->setUpgraded(unique && building->hasUniqueUpgrade(unique->Name));
        shown[i] = button->isVisible();
    }

    const bool upgradeShown = upgrade && upgrade->isVisible();
    const bool shown1 = shown[0];
    const bool shown2 = shown[1];
    const char* state = "Repaired";
    // Improve alone gives "Upgrade". Without Improve, both uniques give "UpgradeUniq1Uniq2" and
    // one gives its own state. Any other mix, such as Improve with a unique or nothing shown,
    // keeps "Repaired". For example, only the second unique shown gives "UpgradeUniq2".
    if (upgradeShown && !shown1 && !shown2)
        state = "Upgrade";
    else if (!upgradeShown && shown1 && shown2)
        state = "UpgradeUniq1Uniq2";
    else if (!upgradeShown && shown1)
        state = "UpgradeUniq1";
    else if (!upgradeShown && shown2)
        state = "UpgradeUniq2";
    container->applyStateRecursive(CName(state), nullptr);
}

// Joy buildings offer only Destroy.
void GPlayBuildingPage::updateJoyButtons(IPlayBuilding* building, ControlNode* container) {
    if (!building || !container || !building->getType())
        return;
    showCommand(childAs<ControlNode>(container, "DestroyButton"),
                GPlayerCommand::at(GPlayerCommand::Destroy, building));
}

// The custom service button follows the town hall's Restore offer.
void GPlayBuildingPage::updateCustomServiceButtons(IPlayBuilding* building, ControlNode* container) {
    if (!building || !container || !m_screen.getLevel())
        return;
    showCommand(childAs<ControlNode>(container, "CustomServeButton"),
                GPlayerCommand::at(GPlayerCommand::Restore, building));
}

// The line is chosen in this order: an active or offered feature's line, then the display name as
// a key for commercial and service buildings, then the generic building-tab key.
CStringW GPlayBuildingPage::ownLine(IPlayBuilding* building) const {
    const GBuildingConfig* type = building->getType();
    // A feature that switches the building's service off says so while it
    // is offered and while it runs.
    if (const CStringW feature = featureLine(m_screen.getPlayTownHall(), building, true); !feature.empty())
        return feature;
    if (type && (type->Kind == GBuildingType::Commercial || type->Kind == GBuildingType::Service))
        return CStringW(u"%") + type->DisplayName + u"%";
    return CStringW(u"%Hint_BuildingTab%");
}

// Uses the town hall's refusal hint for the command. Where that gives nothing, the generic "can't
// now" line is formatted with the translated button name.
CStringW GPlayBuildingPage::refusalLine(GPlayerCommand::Kind kind, IPlayBuilding* building, const char* nameKey) const {
    const CStringW why = refusalHint(offerOf(m_screen.getPlayTownHall(), kind, building).refusal, nameKey);
    return why.empty() ? formatted("Hint_CantNow", translated(nameKey)) : why;
}

// Sets the building page's hint line for what is under the pointer. A hovered control with any
// hidden node up its whole parent chain is treated as no hover, and the upgrade preview is dropped
// with it. A busy building puts the task hint on both lines.
void GPlayBuildingPage::updateBuildingTabHint(ControlNode* hovered) {
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    if (!m_buildingHintText || !dictionary() || !building)
        return;
    // A button the page has just hidden under the pointer (Improve giving
    // way to Repair as the house breaks) is no longer pointed at.
    bool shown = hovered != nullptr;
    for (const BaseNode* node = hovered; shown && node; node = node->getParent())
        shown = node->isVisible();
    if (hovered && !shown) {
        hovered = nullptr;
        m_hoveredUpgrade = nullptr;
    }
    const GBuildingConfig* type = building->getType();
    BaseNode* info = child(m_buildingPage, "BuildingInfoNode");
    // A feature runs beside the page's buttons: the page keeps its lines.
    if (isBusy(building)) {
        const CStringW hint = getBusyHint(building, hovered);
        setLineOf(m_buildingHintText, hint);
        setLineOf(m_progressHintText, hint);
    } else if (hovered) {
        const bool enabled = hovered->isEnabled();
        const char* text = nullptr;
        CStringW upgradeHint;
        // The unique button's template tells its state: offered, a plain marker (not bought), or
        // any other template (already applied).
        if (isNamed(hovered, "UniqUpgradeButton")) {
            if (hasTemplate(hovered, "Game_UniqUpgradeButton"))
                text = enabled ? "%Hint_BuildingTabUniqUpgrade%" : "%Hint_BuildingTabCantUniqUpgrade%";
            else if (hasTemplate(hovered, "Game_UpgradeButtonMarker"))
                text = "%Hint_BuildingTabUniqUpgradeDontBought%";
            else
                text = "%Hint_BuildingTabUniqUpgradeAlreadyApplied%";
        } else if (isNamed(hovered, "UpgradeButton")) {
            // A level the town hall would not build says why, as the build
            // list does.
            const Offer improve = firstOffer(m_screen.getPlayTownHall(), GPlayerCommand::LevelUp, building);
            // No next level gives NoUpgrade, and an enabled one gives Upgrade. A refused one gets
            // buildHint's explanation of the listed command, as the build list does.
            if (!improve.command.type)
                text = "%Hint_BuildingTabNoUpgrade%";
            else if (improve.enabled)
                text = "%Hint_BuildingTabUpgrade%";
            else
                upgradeHint = buildHint(improve.command);
        } else if (isNamed(hovered, "RepairButton")) {
            // Repair hovered on a building that is not broken says there is nothing to repair,
            // whatever its enabled state.
            if (building->getDamageState() != IPlayBuilding::DamageBroken)
                text = "%Hint_BuildingTabNoRepare%";
            else if (enabled)
                text = "%Hint_BuildingTabRepare%";
            else
                upgradeHint = refusalLine(GPlayerCommand::Repair, building, "Btn_Repair");
        } else if (isNamed(hovered, "DestroyButton")) {
            if (enabled)
                text = "%Hint_BuildingTabDestroy%";
            else
                upgradeHint = destroyLine(m_screen.getPlayTownHall(), building, false);
        } else if (isNamed(hovered, "CustomServeButton")) {
            if (enabled)
                text = "%Hint_BuildingTabRestore%";
            else
                upgradeHint = refusalLine(GPlayerCommand::Restore, building, "Btn_Restore");
        } else if ((isNamed(hovered, "Upgrade2Button") || isNamed(hovered, "Upgrade3Button")) &&
                   hasTemplate(hovered, "Game_UpgradeButton")) {
            text = enabled ? "%Hint_BuildingTabUpgrade%" : "%Hint_BuildingTabCantUpgrade%";
        }
        // A fixed key wins over a computed reason. A hovered non-button restores the building's
        // own line. A hovered button that matched none of the names above leaves the line as it
        // was.
        if (text)
            setLineOf(m_buildingHintText, CStringW(text));
        else if (!upgradeHint.empty())
            setLineOf(m_buildingHintText, upgradeHint);
        else if (!hovered->isKindOf(ButtonNode::TypeId))
            // Pointed at, the building itself leaves the page its own line.
            setLineOf(m_buildingHintText, ownLine(building));
    } else {
        resetInfoLabels(info);
        setLineOf(m_buildingHintText, ownLine(building));
    }
    // Only apartments have their info panel refilled here, again preferring a hovered upgrade
    // config.
    if (type && type->Kind == GBuildingType::Apartment)
        fillBuildingInfo(info, m_hoveredUpgrade ? m_hoveredUpgrade : type, building, nullptr);
}

// The hint line and the panel are handled independently; the panel is refreshed even without a
// hint text node. A hovered control that is neither the back button nor a unique-upgrade button
// leaves the line unchanged.
void GPlayBuildingPage::updateUniqueUpgradeHint(ControlNode* hovered, const GUniqUpgradeConfig* upgrade) {
    if (m_buildingHintText) {
        const bool enabled = hovered && hovered->isEnabled();
        if (!hovered)
            setLineOf(m_buildingHintText, CStringW(u"%Hint_BuildingTab%"));
        else if (isNamed(hovered, "BackToBuildingButton"))
            setLineOf(m_buildingHintText, CStringW(u"%Hint_BuildTabBack%"));
        else if (const int unique = uniqueUpgradeIndexOf(hovered); unique >= 0) {
            // A greyed one says why, as the town hall answers it.
            static const char* const names[2] = {"Btn_UniqUp1", "Btn_UniqUp2"};
            static const char16_t* const offered[2] = {u"%Hint_BuildingTabUniqUp1%", u"%Hint_BuildingTabUniqUp2%"};
            static const char* const bought[2] = {"Game_UniqUp1Button", "Game_UniqUp2Button"};
            IPlayBuilding* building = m_screen.getFocusedBuilding();
            GPlayerCommand wanted = GPlayerCommand::at(GPlayerCommand::UniqueUpgrade, building);
            wanted.upgradeType = CName(kUniqueUpgradeTypes[unique]);
            // Branches are checked in order: not bought, then enabled, then an Unavailable
            // refusal, then the town hall's refusal hint, and last the generic greyed line.
            if (!hasTemplate(hovered, bought[unique]))
                setLineOf(m_buildingHintText, CStringW(u"%Hint_BuildingTabUniqUpgradeDontBought%"));
            else if (enabled)
                setLineOf(m_buildingHintText, CStringW(offered[unique]));
            else if (const GRefusal refusal = offerOf(m_screen.getPlayTownHall(), wanted).refusal;
                     building && refusal == GRefusal::Unavailable)
                // The page shows both kinds on every building; this one
                // takes none of this kind.
                setLineOf(m_buildingHintText, formatted("Hint_CantNoSuchUpgrade", translated(names[unique])));
            else if (const CStringW why = refusalHint(refusal, names[unique]); building && !why.empty())
                setLineOf(m_buildingHintText, why);
            else
                setLineOf(m_buildingHintText, CStringW(u"%Hint_BuildingTabCantUpgrade%"));
        }
    }
    BaseNode* info = child(m_buildingPage, "BuildingInfoNode");
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    if (!info || !building || !building->getType() || building->hasUniqueUpgrade(CName()))
        return;
    // The panel previews `upgrade` on top of the hovered upgrade config or the building's type.
    fillBuildingInfo(info, m_hoveredUpgrade ? m_hoveredUpgrade : building->getType(), building, upgrade);
}

// Each of the three labels that exists is hidden and returned to its "Normal" state; missing
// labels are skipped.
void GPlayBuildingPage::resetInfoLabels(BaseNode* panel) {
    for (const char* name : {"IncomeText", "GuestsText", "RatingText"}) {
        if (auto* text = childAs<TextNode>(panel, name)) {
            text->setVisible(false);
            text->setState(CName("Normal"), nullptr, CName());
        }
    }
}

// Returns without change when the type, the dictionary, the building or a GBuildingInfoNode panel
// is missing. The panel is cleared and given the preview, name and the broken-icon sign. The
// description is then the first that applies: unreachable site, missing licence, broken, a task
// running, or else full figures.
void GPlayBuildingPage::fillBuildingInfo(BaseNode* panelNode, const GBuildingConfig* type, IPlayBuilding* building,
                                         const GUniqUpgradeConfig* upgrade) {
    auto* panel = as<GBuildingInfoNode>(panelNode);
    CDictionary* dict = dictionary();
    if (!type || !dict || !panel || !building)
        return;
    panel->setVisible(true);
    panel->clearTexts();
    panel->showAllLines(false);
    // The preview path is built from the type's name, so each type needs an icon of that name
    // under BuildingIcons.
    panel->setPreview(CStringW(u"scenes/GameMenu/BuildingIcons/") + type->Name.str() + u".png");
    panel->showPreview(true);
    panel->setBuildingName(dict->get(type->DisplayName));
    panel->showBuildingName(true);
    panel->showDescription(true);
    panel->setDescriptionSign(CStringW(u"scenes/GameMenu/BrokenIcon.png"));
    panel->showDescriptionSign(true);
    panel->highlightIncome(false);
    panel->highlightGuests(false);

    const CStringW infoIcon(u"scenes/GameMenu/InfoIcon.png");
    const bool overlaps = building->overlapsOtherProvider(type);
    const GBuildingConfig* current = building->getType();
    const IPlayTownHall* townHall = m_screen.getPlayTownHall();
    const GRefusal site = townHall ? townHall->siteRefusalAt(building, type) : GRefusal::None;
    if (site == GRefusal::Unreachable) {
        panel->setDescription(CStringW(u"%GamePlay_NoRoadHint%"));
    } else if (site == GRefusal::NoLicence) {
        // Types above level 0 get the licence hint. Level 0 gets the building-place variant.
        panel->setDescription(
            CStringW(type->Level > 0 ? u"%GamePlay_NoLicenseHint%" : u"%GamePlay_BuildingPlaceNoLicenseHint%"));
    } else if (building->getDamageState() == IPlayBuilding::DamageBroken) {
        panel->setDescription(CStringW(u"%GamePlay_BrokenHint%"));
    } else if (building->getTaskKind() != IPlayBuilding::TaskNone) {
        // While a task runs, only a building whose current type is commercial and overlaps another
        // provider shows the overlap text; the others show the plain description with the info
        // icon.
        if (current && current->Kind == GBuildingType::Commercial && overlaps) {
            panel->setDescription(overlapText(type));
        } else {
            panel->setDescriptionSign(infoIcon);
            panel->setDescription(descriptionOf(type));
        }
    } else {
        panel->showAllLines(true);
        const CStringW none;
        // Both the previewed and the present income are rounded the same way, adding 0.5 before
        // wholeNumber, so they compare alike. Income is highlighted when the preview exceeds the
        // present value or the upgrade carries an income bonus. A non-positive income leaves the
        // line empty.
        const int income = wholeNumber(building->getIncome(type, upgrade) + 0.5f);
        if (income > 0) {
            panel->setIncome(dict->format(CString("GamePlay_Income"), groupedNumber(income), none, none, none));
            const int present = wholeNumber(building->getIncome() + 0.5f);
            if (present < income || (upgrade && upgrade->UniqUpIncomeBonus > 0))
                panel->highlightIncome(true);
        }
        // Guests follow the same rule as income, without rounding: highlighted when the preview
        // raises the count or the upgrade has a guests bonus.
        const int guests = building->getGuests(type, upgrade);
        if (guests > 0) {
            panel->setGuests(dict->format(CString("GamePlay_Guests"), plainNumber(guests), none, none, none));
            if (building->getGuests() < guests || (upgrade && upgrade->UniqUpGuestsBonus > 0))
                panel->highlightGuests(true);
        }
        if (type->Kind == GBuildingType::Commercial) {
            const GActiveFeatureList* features = building->getFeatures();
            // The served-guests line shows only where the building has serve areas in force for
            // this type. The gold line takes the first active feature's description.
            if (!building->serveAreasInForce(type).empty()) {
                const int served = building->getServedGuestsCount(type);
                panel->setServedGuests(
                    dict->format(CString("GamePlay_ServedGuests"), plainNumber(served), none, none, none));
            }
            if (features && features->size() > 0)
                panel->setGold(features->get(0)->getDescription());
        }
        if (overlaps) {
            panel->setDescription(overlapText(type));
        } else {
            panel->setDescriptionSign(infoIcon);
            panel->setDescription(descriptionOf(type));
        }
    }
    // Laid out once after all texts and visibility are set.
    panel->updateLayout();
}
