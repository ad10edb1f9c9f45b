/*
 * Runs the town hall upgrade screen. onLoaded finds the parts under "Upgrades", reads both bought
 * chains from the player's profile and computes the points left. Each time the screen is shown it
 * reloads the flash groups from HQConfig.xml, resets hover and part states, and may start the
 * first tutorial. Mouse moves reach trackHover and showPartInfo through routeToChildren, and a
 * left press calls buySelected, which appends the part to the open chain, writes the chain back to
 * the profile and saves. update flashes one group per delay, drives the running tutorial and
 * reports a failed save once. Chain 2 counts as open only after chain 1 holds m_partCount names,
 * and every state choice branches on that order.
 */
#include "game/screens/GHeadquartersScene.h"

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CLog.h"
#include "engine/core/CMat4.h"
#include "engine/core/NumberText.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/TextFormatting.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GGameApplication.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GlobalConfig.h"
#include "game/play/GTutorialController.h"
#include "game/screens/GMapScene.h"
#include "game/screens/GScreenServices.h"

#include <algorithm>

namespace {

// Returns an empty handle when there is no engine or no file system, or when the file cannot be
// opened, so callers test the handle before reading.
CRefHandle<CXmlStreamReader> openXml(const char16_t* path) {
    CEngine* engine = findEngineInstance();
    CVirtualFileSystem* files = engine ? engine->getFileSystem() : nullptr;
    return CRefHandle<CXmlStreamReader>(files ? files->openXmlReader(CStringW(path)) : nullptr);
}

// Does nothing without a cue manager, and the result of play is dropped.
void playCueNamed(const char* name, bool unique) {
    if (CSoundCueManager* cues = findSoundCueManager())
        (void)cues->play(CName(name), unique, 0);
}

// Accepts null, so a findChild that misses simply sets no state.
void setPartState(BaseNode* part, const char* state) {
    if (part)
        part->applyStateRecursive(CName(state), nullptr);
}

// The profile flag and the file of each of the three tutorials.
constexpr const char* kFlags[] = {"ShowTutorialHQ1", "ShowTutorialHQ2", "ShowTutorialHQ3"};
// Entry i pairs with kFlags[i]: tutorial n reads kFiles[n - 1] and clears kFlags[n - 1].
constexpr const char16_t* kFiles[] = {u"scenes/HQTutorial1.xml", u"scenes/HQTutorial2.xml", u"scenes/HQTutorial3.xml"};

bool contains(const CArray<CName>& names, CName name) { return names.indexOf(name) >= 0; }

} // namespace

// m_tutorialPartName names the one part that a running tutorial lets the player hover, flash and
// buy.
GHeadquartersScene::GHeadquartersScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager), m_hqConfig(new HQConfiguration()),
      m_tutorialPartName("Boiler") {}

// Detaches and closes a tutorial that is still running but, unlike finishTutorial, leaves its
// profile flag as it is and does not save.
GHeadquartersScene::~GHeadquartersScene() {
    if (m_runningTutorial) {
        removePreHandler(m_runningTutorial.get());
        m_runningTutorial->close();
    }
}

BaseNode* GHeadquartersScene::create(const CObjectName& name) { return new GHeadquartersScene(name, nullptr, nullptr); }

const CStringW& GHeadquartersScene::getTypeName() const {
    static const CStringW name(u"GHeadquartersScene");
    return name;
}

const CStringW& GHeadquartersScene::getClassName() const { return GHeadquartersScene::getTypeName(); }

BaseNode* GHeadquartersScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GHeadquartersScene>(parent, sceneManager);
}

void GHeadquartersScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

// Runs once after loading. It needs a "Scene" child and a current player, and it stops early,
// leaving the later members unset, when either is missing. The parts start in the "Hide" state.
// m_partCount is fixed here as the number of children of "Upgrades", which is the length each
// chain must reach.
void GHeadquartersScene::onLoaded() {
    BaseNode* scene = findChild(CName("Scene"), 1);
    if (!scene)
        return;
    m_upgradesNode = scene->findChild(CName("Upgrades"), 1);
    m_partCount = m_upgradesNode ? m_upgradesNode->getChildren().size() : 0;
    if (m_upgradesNode)
        m_upgradesNode->setState(CName("Hide"), nullptr, CName());
    CProfileParameters* player = currentPlayer();
    if (!player)
        return;
    // Upgrades1 and Upgrades2 hold the names bought in each chain, and their lengths are what
    // isChain1Open and isChain2Open compare against m_partCount.
    splitNames(m_boughtChain1, CString(player->getStringW("Upgrades1")), true);
    splitNames(m_boughtChain2, CString(player->getStringW("Upgrades2")), true);
    BaseNode* label = scene->findChild(CName("RankLabel"), 1);
    m_pointsText = label ? nodeCast<TextNode>(label->findChild(CName("Points"), 1)) : nullptr;
    m_pointsLeft = computePoints();
    showPoints();
    m_infoText = nodeCast<TextNode>(scene->findChild(CName("InfoText"), 1));
    // No part is under the cursor yet, so the first mouse move over a part writes the information
    // line.
    m_infoPart = nullptr;
    m_backButton = nodeCast<ButtonNode>(scene->findChild(CName("BackButton"), 1));
    collectHitAreas();
}

// A part without a "HitArea" child is never hovered or bought, and m_hitAreas then holds fewer
// entries than there are parts. m_hoverFlags is indexed by position in this list, not by child
// index.
void GHeadquartersScene::collectHitAreas() {
    m_hitAreas.clear();
    if (!m_upgradesNode)
        return;
    for (BaseNode* part : m_upgradesNode->getChildren())
        if (BaseNode* area = part->findChild(CName("HitArea"), 1))
            m_hitAreas.push_back(area);
}

// Worked numbers: earned 5, parts 4, bought 3 and 0 give left 2 and toBuy 5, so the result is 2.
// Earned 10 with bought 4 and 3 gives left 3 but toBuy 1, so the result is 1, because only one
// purchase remains across the two chains of four.
uint32_t GHeadquartersScene::pointsFor(const CArray<int>& ranks, int32_t allowFrom, uint32_t parts, uint32_t bought1,
                                       uint32_t bought2) {
    const int64_t earned = GTownHallJourney{allowFrom}.pointsEarned(ranks);
    // Signed all the way: a profile may list more bought names than there
    // are parts, and the points never go below nothing.
    const int64_t spent = int64_t(bought1) + int64_t(bought2);
    const int64_t left = std::max<int64_t>(earned - spent, 0);
    const int64_t toBuy = std::max<int64_t>(2 * int64_t(parts) - spent, 0);
    return uint32_t(std::min(left, toBuy));
}

// Without a global config, upgrades count from level index 0.
uint32_t GHeadquartersScene::computePoints() const {
    const CProfileParameters* player = currentPlayer();
    if (!player)
        return 0;
    const GlobalConfig* config = globalConfig();
    return pointsFor(readRanks(*player), config ? config->AllowHQUpgradeFromLevel : 0, m_partCount,
                     m_boughtChain1.size(), m_boughtChain2.size());
}

// Looks up "HQ_Part_" plus the part name, for example "HQ_Part_Boiler", and returns an empty
// string without a dictionary. While a chain is open, the description is passed as the first
// argument to "HQ_PartInfo" or "HQ_PartBought", depending on whether the open chain still lacks
// the part.
CStringW GHeadquartersScene::partInfo(CName part) const {
    const CDictionary* texts = dictionary();
    if (!texts)
        return CStringW();
    const CStringW what = texts->get(CString("HQ_Part_") + CString(part.str()));
    const bool open = isChain1Open() || isChain2Open();
    if (!open)
        return what;
    const char* key = isBuyableInOpenChain(part) ? "HQ_PartInfo" : "HQ_PartBought";
    return texts->format(CString(key), what, CStringW(), CStringW(), CStringW());
}

void GHeadquartersScene::showPartInfo(const CEventMouse* event) {
    if (!m_infoText)
        return;
    // Hit areas are tested in children order and the first one holding the cursor wins; its parent
    // is the part.
    const CVector3d point(float(event->getX()), float(event->getY()), 0.0f);
    BaseNode* under = nullptr;
    for (BaseNode* area : m_hitAreas)
        if (area->isPointInside(point)) {
            under = area->getParent();
            break;
        }
    // The text is rewritten only on a change, so it stays still while the cursor moves within one
    // part.
    if (under == m_infoPart)
        return;
    m_infoPart = under;
    m_infoText->setText(under ? partInfo(under->getName()) : CStringW(u"%HQ_Info%"));
}

void GHeadquartersScene::showPoints() {
    if (m_pointsText)
        m_pointsText->setText(CStringW() + int32_t(m_pointsLeft));
}

// Returns false once both chains are full, so no entry is marked to flash then.
bool GHeadquartersScene::isBuyableInOpenChain(CName name) const {
    if (isChain1Open())
        return !contains(m_boughtChain1, name);
    if (isChain2Open())
        return !contains(m_boughtChain2, name);
    return false;
}

// A true from the base class ends handling. The rest runs only when this screen is the one being
// shown, and the event is never consumed here.
bool GHeadquartersScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    if (GBaseSceneNode::onNavigationStarted(event))
        return true;
    if (!isShownBy(event))
        return false;
    playCueNamed("MapMusic", true);
    // Both flags start afresh each visit, so a failed save is reported at most once per visit.
    m_notSavedPending = false;
    m_notSavedTold = false;
    // A fresh configuration is built each visit. If HQConfig.xml cannot be opened, the item list
    // stays empty and update flashes nothing.
    m_hqConfig.reset(new HQConfiguration());
    if (CRefHandle<CXmlStreamReader> reader = openXml(u"scenes/HQConfig.xml"))
        m_hqConfig->readFromXml(*reader);
    // Each entry finds its part by name under "Upgrades" and is marked to flash only while that
    // part can still be bought in the open chain.
    for (HQConfigItem& item : m_hqConfig->getItems())
        for (HQConfigEntry& entry : item.entries) {
            entry.part = m_upgradesNode ? m_upgradesNode->findChild(entry.name, 1) : nullptr;
            entry.flashing = isBuyableInOpenChain(entry.name);
        }
    m_flashCountdown = 0;
    m_flashGroupIndex = 0;
    m_hoveredCount = 0;
    // Hover bookkeeping is reset because hit areas left while the screen was hidden never got
    // their hoverLeave.
    for (bool& flag : m_hoverFlags)
        flag = false;
    m_selectedPart = nullptr;
    refreshPartStates();
    const CProfileParameters* player = currentPlayer();
    // Tutorial 1 needs both the global tutorial switch and its own flag; startTutorial checks the
    // flag again.
    if (player && player->getBool("ShowTutorialOn") && player->getBool("ShowTutorialHQ1"))
        startTutorial(1);
    return false;
}

// When the transition onto this screen ends, the running tutorial is started again with start(0).
// When this screen is the one left, the tutorial is finished, which clears its flag.
bool GHeadquartersScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    if (GBaseSceneNode::onNavigationFinished(event))
        return true;
    if (isShownBy(event)) {
        if (m_runningTutorial)
            m_runningTutorial->start(0);
        return true;
    }
    if (event->getFromScene() == this) {
        finishTutorial();
        return true;
    }
    return false;
}

void GHeadquartersScene::refreshPartStates() {
    if (!m_upgradesNode)
        return;
    // Every part first gets the resting state of the open round: up0 for chain 1, up1 for chain 2,
    // and up2 once both are full. The parts already bought in the open chain are then overwritten,
    // so this order must stay.
    const char* resting = isChain1Open() ? "up0" : isChain2Open() ? "up1" : "up2";
    for (BaseNode* part : m_upgradesNode->getChildren())
        setPartState(part, resting);
    if (isChain1Open()) {
        for (CName name : m_boughtChain1)
            setPartState(m_upgradesNode->findChild(name, 1), "up0_AlreadyBought");
    } else if (isChain2Open()) {
        for (CName name : m_boughtChain2)
            setPartState(m_upgradesNode->findChild(name, 1), "up1_AlreadyBought");
    }
}

// Input goes first to the pre-handlers, such as a running tutorial. If one consumes it, hover,
// info and buying are skipped and the children never see it. A left press tries a purchase before
// the children get it, and the event still goes on to them so buttons keep working.
bool GHeadquartersScene::routeToChildren(int phase, CEvent* event) {
    if (event && event->isKindOf(CEvent::KindInput) && runPreHandlers(event))
        return true;
    if (event && event->getType() == CEventMouseMove::TypeId) {
        trackHover(static_cast<const CEventMouse*>(event));
        showPartInfo(static_cast<const CEventMouse*>(event));
    } else if (event && event->getType() == CEventMouseLeftDown::TypeId)
        (void)buySelected(static_cast<const CEventMouse*>(event));
    return GBaseSceneNode::routeToChildren(phase, event);
}

// Only the first MaxTrackedParts areas fit m_hoverFlags. A part is entered only while no other is
// hovered. Moving from area 0 to area 1 in one step leaves 0 and enters 1 in the same pass. Moving
// from area 1 to area 0 skips area 0, because area 1 still counts; area 1 then leaves, and area 0
// is entered on the next move.
void GHeadquartersScene::trackHover(const CEventMouse* event) {
    const CVector3d point(float(event->getX()), float(event->getY()), 0.0f);
    const uint32_t count = std::min(m_hitAreas.size(), MaxTrackedParts);
    for (uint32_t i = 0; i < count; ++i) {
        BaseNode* area = m_hitAreas[i];
        // With no points left nothing counts as inside, so a hovered part is left and no new one
        // can be entered.
        const bool inside = area->isPointInside(point) && m_pointsLeft > 0;
        if (inside && m_hoveredCount == 0 && !m_hoverFlags[i]) {
            hoverEnter(area->getParent());
            ++m_hoveredCount;
            m_hoverFlags[i] = true;
        } else if (!inside && m_hoverFlags[i]) {
            hoverLeave(area->getParent());
            --m_hoveredCount;
            m_hoverFlags[i] = false;
        }
    }
}

// The selection is cleared first, so only the branches that set m_selectedPart let a click buy
// anything. Only direct children of a node named "Upgrades" react.
void GHeadquartersScene::hoverEnter(BaseNode* part) {
    m_selectedPart = nullptr;
    if (!part || !part->getParent() || part->getParent()->getName() != CName("Upgrades") || m_pointsLeft == 0)
        return;
    const CName name = part->getName();
    // During a tutorial only m_tutorialPartName can be selected, and only while chain 1 is open;
    // every other part keeps its state.
    if (m_runningTutorial) {
        if (name != m_tutorialPartName || !isChain1Open())
            return;
        if (contains(m_boughtChain1, name)) {
            setPartState(part, "up0_AlreadyBought");
            return;
        }
        playCueNamed("ButtonOver", false);
        setPartState(part, "up0_CanBeBuySelected");
        m_selectedPart = part;
    } else if (isChain1Open()) {
        if (contains(m_boughtChain1, name)) {
            setPartState(part, "up0_AlreadyBought");
            return;
        }
        setPartState(part, "up0_CanBeBuySelected");
        m_selectedPart = part;
        playCueNamed("ButtonOver", false);
    } else if (isChain2Open()) {
        if (contains(m_boughtChain2, name)) {
            setPartState(part, "up1_AlreadyBought");
            return;
        }
        setPartState(part, "up1_CanBeBuySelected");
        m_selectedPart = part;
        playCueNamed("ButtonOver", false);
    } else {
        // With both chains full, the part lights as up2 and plays the cue, but nothing is
        // selected.
        setPartState(part, "up2");
        playCueNamed("ButtonOver", false);
    }
}

// Puts the part back into the resting state of the open round. The tutorial branch applies only
// while points remain, and there any part other than the tutorial part drops to plain "up0".
void GHeadquartersScene::hoverLeave(BaseNode* part) {
    m_selectedPart = nullptr;
    if (!part)
        return;
    const CName name = part->getName();
    if (m_runningTutorial && m_pointsLeft > 0) {
        if (!isChain1Open())
            return;
        if (name == m_tutorialPartName)
            setPartState(part, contains(m_boughtChain1, name) ? "up0_AlreadyBought" : "up0_CanBeBuy");
        else
            setPartState(part, "up0");
    } else if (isChain1Open()) {
        setPartState(part, contains(m_boughtChain1, name) ? "up0_AlreadyBought" : "up0_CanBeBuy");
    } else if (isChain2Open()) {
        setPartState(part, contains(m_boughtChain2, name) ? "up1_AlreadyBought" : "up1_CanBeBuy");
    } else {
        setPartState(part, "up2");
    }
}

// Always returns false, so the press still reaches the controls. It buys only the part that
// hoverEnter selected, and only with at least one point left.
bool GHeadquartersScene::buySelected(const CEventMouse* event) {
    CProfileParameters* player = currentPlayer();
    if (!player || !m_selectedPart || m_pointsLeft == 0)
        return false;
    const CName name = m_selectedPart->getName();
    // Appends the name, stores the whole chain under the profile key, shows the buy state, spends
    // one point and stops that part flashing.
    auto buy = [&](CArray<CName>& chain, const char* key, const char* state) {
        chain.push_back(name);
        player->setStringW(key, joinNameIds(chain));
        setPartState(m_selectedPart, state);
        --m_pointsLeft;
        m_hqConfig->clearFlashing(name);
    };
    if (m_runningTutorial && isChain1Open()) {
        if (name != m_tutorialPartName)
            return false;
        buy(m_boughtChain1, "Upgrades1", "up0_Buy");
    } else if (isChain1Open()) {
        buy(m_boughtChain1, "Upgrades1", "up0_Buy");
        // The purchase that fills chain 1 opens chain 2, so every entry flashes again for the new
        // round.
        if (!isChain1Open())
            m_hqConfig->setAllFlashing();
    } else if (isChain2Open()) {
        buy(m_boughtChain2, "Upgrades2", "up1_Buy");
    } else {
        return false;
    }
    showPoints();
    if (m_infoText && m_infoPart)
        m_infoText->setText(partInfo(m_infoPart->getName()));
    showRays(event);
    m_selectedPart = nullptr;
    playCueNamed("HQPartBuy", false);
    // With n parts, chain 2 reaching n queues tutorial 3. Chain 1 reaching n while chain 2 is
    // still empty, which happens at the last chain-1 purchase, queues tutorial 2. onControlClicked
    // starts the queued tutorial.
    const uint32_t n = m_partCount;
    if (m_boughtChain2.size() == n)
        m_pendingTutorial = 3;
    else if (m_boughtChain1.size() == n && m_boughtChain2.empty())
        m_pendingTutorial = 2;
    // HQCompleted is set only when both chains are full and the recomputed points are 0.
    if (m_boughtChain1.size() >= n && m_boughtChain2.size() >= n && computePoints() == 0)
        player->setBool("HQCompleted", true);
    savePurchase(*player);
    // The click goes on to the controls.
    return false;
}

// A failed save is not queued again once the player has already been told during this visit.
void GHeadquartersScene::savePurchase(CProfileParameters& player) {
    if (!player.save() && !m_notSavedTold)
        m_notSavedPending = true;
}

// Plays the "HQRays" template at the click point. Nothing happens without a scene manager, a
// template collection or the template.
void GHeadquartersScene::showRays(const CEventMouse* event) {
    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* rays = templates ? templates->findTemplate(CName("HQRays")) : nullptr;
    if (!rays)
        return;
    // The copy is this screen's to keep.
    BaseNode* copy = rays->clone(this, manager);
    if (!copy)
        return;
    copy->setVisible(true);
    CVector3d point(float(event->getX()), float(event->getY()), 0.0f);
    // The click is in screen coordinates. The inverse of this node's absolute transform brings it
    // into the local space the clone is positioned in, and the template's own depth is kept.
    inverseOrZero(getAbsoluteTransformation()).transformPoint(point);
    point.z = copy->getPosition().z;
    copy->setPosition(point);
    copy->setState(CName("Anim"), nullptr, CName());
}

// The base update result is ignored, and this method always returns true.
bool GHeadquartersScene::update(uint32_t elapsed) {
    (void)GBaseSceneNode::update(elapsed);
    CArray<HQConfigItem>& items = m_hqConfig->getItems();
    if (!items.empty() && m_pointsLeft > 0) {
        // The countdown falls by the elapsed time and is then raised by the group's delay, so any
        // overshoot carries over: at -30 with a delay of 500 it becomes 470. One group flashes per
        // expiry, and flashing pauses while no points are left.
        m_flashCountdown -= int32_t(elapsed);
        if (m_flashCountdown <= 0) {
            // The index wraps before it is used, which also covers a configuration reloaded with
            // fewer items.
            if (m_flashGroupIndex >= items.size())
                m_flashGroupIndex = 0;
            HQConfigItem& item = items[m_flashGroupIndex];
            // The state is null once both chains are full, so every entry is skipped.
            const char* state = isChain1Open() ? "up0_Select" : isChain2Open() ? "up1_Select" : nullptr;
            for (const HQConfigEntry& entry : item.entries) {
                if (!entry.part || !entry.flashing || !state)
                    continue;
                // The part under the cursor keeps its hover state instead of flashing.
                if (m_selectedPart && entry.name == m_selectedPart->getName())
                    continue;
                // A tutorial lets only its own part flash, and that one only
                // while chain 1 is open.
                if (m_runningTutorial && (entry.name != m_tutorialPartName || !isChain1Open()))
                    continue;
                setPartState(entry.part, state);
            }
            m_flashCountdown += item.timeDelay;
            ++m_flashGroupIndex;
        }
    }
    // A tutorial that reports it is done is finished here, which clears its flag.
    if (m_runningTutorial && !m_runningTutorial->update(elapsed))
        finishTutorial();
    // Not during a transition: the box waits for the next update.
    if (m_notSavedPending && !m_runningTutorial && tellProgressNotSaved(*this)) {
        m_notSavedPending = false;
        m_notSavedTold = true;
    }
    return true;
}

// Any running tutorial is finished first, clearing its own flag. Tutorial n runs only for n from 1
// to 3 with its profile flag set.
void GHeadquartersScene::startTutorial(int32_t number) {
    finishTutorial();
    CProfileParameters* player = currentPlayer();
    BaseNode* scene = findChild(CName("Scene"), 1);
    if (!player || !scene)
        return;
    m_tutorialFlagName = CString();
    if (number < 1 || number > 3 || !player->getBool(kFlags[number - 1]))
        return;
    CRefHandle<CXmlStreamReader> reader = openXml(kFiles[number - 1]);
    // The flag name is stored before the reader and application are checked, so even when the
    // tutorial cannot start, the next finishTutorial clears the flag.
    m_tutorialFlagName = CString(kFlags[number - 1]);
    GGameApplication* game = GGameApplication::instance();
    if (!reader || !game)
        return;
    SceneManager* manager = game->getSceneManager();
    m_runningTutorial.reset(new GTutorialController(scene, manager ? manager->getTemplateCollection() : nullptr,
                                                    game->getContentManager()));
    // After a false load the warning is logged, and the tutorial still runs with the hints that
    // were read.
    if (!m_runningTutorial->load(*reader, nullptr))
        CLog::instance()->log(
            CStringW(u"Tutorial file cut short, kept the hints read: ") + CStringW(kFiles[number - 1]), CLog::Warning);
    m_runningTutorial->setSkipButtonShown(false);
    m_runningTutorial->setVoiceOn(true);
    // As a pre-handler, the tutorial sees input before this screen's hover and buy logic.
    addPreHandler(m_runningTutorial.get());
    m_runningTutorial->start(0);
    // The back button stays hidden until finishTutorial shows it again.
    if (m_backButton)
        m_backButton->setVisible(false);
}

// The pre-handler is removed before close, and the back button is shown even when no tutorial ran.
void GHeadquartersScene::finishTutorial() {
    if (m_runningTutorial) {
        removePreHandler(m_runningTutorial.get());
        m_runningTutorial->close();
        m_runningTutorial.reset();
    }
    if (m_backButton)
        m_backButton->setVisible(true);
    // Clearing and saving the profile flag is what makes each tutorial run only once.
    if (m_tutorialFlagName.empty())
        return;
    if (CProfileParameters* player = currentPlayer()) {
        player->setBool(m_tutorialFlagName, false);
        (void)player->save();
    }
    m_tutorialFlagName = CString();
}

// A queued tutorial starts on the next click the base class does not consume, whether or not the
// click hit a control. It is dropped when tutorials are switched off.
bool GHeadquartersScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    CProfileParameters* player = currentPlayer();
    if (m_pendingTutorial != 0) {
        const int32_t pending = m_pendingTutorial;
        m_pendingTutorial = 0;
        if (player && player->getBool("ShowTutorialOn"))
            startTutorial(pending);
    }
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (!control)
        return false;
    if (control->getName() == CName("BackButton")) {
        leave();
    } else if (control->getName() == CName("SkipTutorialButton") && m_runningTutorial) {
        m_runningTutorial->requestSkip();
        if (player)
            player->setBool("ShowTutorialOn", false);
    }
    return false;
}

// Nothing happens without a current player. Otherwise it goes back to the map when the map lies
// below this screen, and to the intro in map mode when it does not.
void GHeadquartersScene::leave() {
    if (!currentPlayer())
        return;
    finishTutorial();
    SceneNode* below = getSceneBelow();
    if (below && below->isKindOf(GMapScene::TypeId))
        (void)navigateBack(0, CName("NavBackFrom"), CName("NavBackTo"));
    else
        (void)goToIntro(IntroMap, CStringW(), 0);
}

// While a tutorial runs, every key, Escape included, is ignored and the base class is not called.
bool GHeadquartersScene::onKeyUp(CEventKeyUp* event) {
    if (m_runningTutorial)
        return false;
    const int32_t key = event->getKeyCode();
    if (key == CEventKey::KeyEscape) {
        leave();
        return true;
    }
    if (GGameApplication::isDeveloperMode()) {
        CProfileParameters* player = currentPlayer();
        switch (key) {
        case CEventKey::KeyR:
            if (!player)
                break;
            player->setStringW("Upgrades1", CStringW());
            player->setStringW("Upgrades2", CStringW());
            (void)player->save();
            m_boughtChain1.clear();
            m_boughtChain2.clear();
            m_pointsLeft = computePoints();
            showPoints();
            // The parts are hidden and then given chain 1 resting states, with all entries
            // flashing again.
            if (m_upgradesNode)
                m_upgradesNode->setState(CName("Hide"), nullptr, CName());
            refreshPartStates();
            m_hqConfig->setAllFlashing();
            return true;
        case CEventKey::KeyI:
            ++m_pointsLeft;
            showPoints();
            break;
        case CEventKey::KeyA:
            m_pointsLeft += 30;
            showPoints();
            break;
        case CEventKey::KeyT:
            if (player) {
                for (const char* flag : kFlags)
                    player->setBool(flag, true);
                (void)player->save();
            }
            break;
        case CEventKey::Key1:
        case CEventKey::Key2:
        case CEventKey::Key3:
            if (player)
                player->setBool(kFlags[key - CEventKey::Key1], true);
            startTutorial(key - CEventKey::Key1 + 1);
            break;
        default:
            break;
        }
    }
    return GBaseSceneNode::onKeyUp(event);
}
