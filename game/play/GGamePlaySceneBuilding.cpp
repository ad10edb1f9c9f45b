// The play screen's serve-area marks and the sign board of the action page on
// show.

#include "engine/core/CString.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/ProgressBarNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventTemplatesChanged.h"
#include "engine/scene/SceneManager.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GNumberText.h"
#include "game/config/GResources.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GBuildingInfoNode.h"
#include "game/nodes/GLockButton.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/world/IPlayBuilding.h"

using namespace playscene;

// Writes into the "SignBoardText" of the "SignBoard" child of the page the action tabs show;
// without the tabs or with no active tab (-1) nothing changes, and a missing board or text node is
// passed over by setTextOf.
void GGamePlayScene::setSignBoardText(const CStringW& text) {
    if (!m_actionsTabs || m_actionsTabs->getActiveTab() == -1)
        return;
    BaseNode* page = m_actionsTabs->getPage(m_actionsTabs->getActiveTab());
    setTextOf(childAs<TextNode>(child(page, "SignBoard"), "SignBoardText"), text);
}

// ---------------------------------------------------------------------------
// Serve-area marks

CArray<IPlayBuilding*>& GGamePlayScene::markServedPlaces(CArray<IPlayBuilding*>& out, IPlayBuilding* building,
                                                         const GBuildingConfig* type) {
    // Cleared first, so the caller's array never keeps places from an earlier call.
    out.clear();
    // Without a given type, the building's own type decides which places it serves.
    if (building)
        building->getServedPlaces(out, type ? type : building->getType());
    if (!m_level)
        return out;
    const int count = m_level->getPlaceCount();
    // Every place is revisited: only the building's own place gets true for the marker role, and
    // only places listed in out show a mark, so marks left by an earlier building go.
    if (!out.empty()) {
        for (int i = 0; i < count; ++i) {
            if (auto* place = m_level->getPlayPlace(i)) {
                place->setServeAreaMarkerRole(place == building);
                place->showServeAreaMarker(out.indexOf(place) >= 0);
            }
        }
        return out;
    }
    // A focused building with serve areas in force keeps its marks: the
    // same areas by which the world has it serve.
    if (const IPlayBuilding* focused = focusedBuilding())
        if (focused->getType() && !focused->serveAreasInForce(focused->getType()).empty())
            return out;
    // Nothing served and no focused building with serve areas in force: every place's mark is
    // taken down.
    for (int i = 0; i < count; ++i)
        if (auto* place = m_level->getPlayPlace(i))
            place->showServeAreaMarker(false);
    return out;
}

CArray<IPlayBuilding*>& GGamePlayScene::showServeAreaFor(CArray<IPlayBuilding*>& out, bool useGiven,
                                                         IPlayBuilding* building, const GBuildingConfig* type) {
    // Without a building the result is empty and the marks stay as they were.
    if (!building) {
        out.clear();
        return out;
    }
    IPlayBuilding* used = useGiven ? building : focusedBuilding();
    // With useGiven false and nothing focused, building and type both go null, so markServedPlaces
    // finds no served places and clears every mark.
    if (!used && !useGiven)
        type = nullptr;
    return markServedPlaces(out, used, type);
}
