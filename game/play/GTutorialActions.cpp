/*
 * Implements the tutorial action kinds. Each kind loads its attributes from its Action element,
 * builds its handler table once from the base's table plus its own entries, and calls setDone when
 * the event it waits for arrives. A handler's return value decides the event's fate: false lets it
 * go on to the game, true takes it, and rejectClick takes it while playing the missed-button cue.
 * The press kinds take every click that is not the one asked for. The message kinds return false,
 * so the game still sees the message. Macros generate the tables of kinds that differ only in
 * message ids.
 */
#include "game/play/GTutorialActions.h"

#include "engine/core/CEventHandlerTable.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CString.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/ListEvents.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/ControlNode.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GWorldMessages.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/play/GTutorialHint.h"
#include "game/play/ITutorialBuildings.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

namespace {

// Linear search by name equality.
bool containsName(const CArray<CName>& names, CName name) { return names.indexOf(name) >= 0; }

// A name list attribute: split at ';', trimmed, empty parts left out.
CArray<CName> namesOf(const CXmlStreamReader& reader, const char* attribute) {
    CArray<CName> names;
    // An absent or empty attribute yields an empty list, which the building and resource filters
    // treat as matching everything.
    splitNames(names, CString(reader.attribute(attribute)), true);
    return names;
}

// The whole text of an attribute as one name (the empty name when absent).
CName nameOf(const CXmlStreamReader& reader, const char* attribute) {
    const CStringW& text = reader.attribute(attribute);
    // Empty text maps to the default CName, which BuildingPress compares against to mean "no
    // Serving filter".
    return text.empty() ? CName() : CName(CString(text));
}

// A table made from the base action's with `entries` added.
template <class Fill> CEventHandlerTable makeTable(Fill fill) {
    // Starting from the base table keeps the base's entries under the kind's own; fill then adds
    // to or overrides them.
    CEventHandlerTable table(GTutorialAction::handlerTable());
    fill(table);
    return table;
}

} // namespace

// Timed

void GTutorialActionTimed::update(uint32_t elapsedMs) {
    // Counts down on each tick and stops at 0. With 500 remaining, a 300 ms tick leaves 200 and
    // the next 300 ms tick leaves 0 rather than a negative value; a value of 0 or less is left
    // alone.
    if (m_remaining > 0)
        m_remaining = elapsedMs >= uint32_t(m_remaining) ? 0 : m_remaining - int(elapsedMs);
}

// A missing Time attribute gives 0 remaining from the start.
void GTutorialActionTimed::load(const CXmlStreamReader& reader) { m_remaining = reader.attributeInt("Time", 0); }

// Building filters

void GTutorialBuildingAction::load(const CXmlStreamReader& reader) {
    m_buildingTypes = namesOf(reader, "Buildings");
    m_places = namesOf(reader, "Places");
}

bool GTutorialBuildingAction::onBuildingMessage(GBuildingMessage* message) {
    // Done when the message's building passes both filters; the message always goes on.
    if (matches(message->getBuildingNode()))
        setDone();
    return false;
}

// MouseClick

const CEventHandlerTable& GTutorialActionMouseClick::getHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GTutorialActionMouseClick::handlerTable() {
    static const CEventHandlerTable table = makeTable([](CEventHandlerTable& t) {
        // A click, a list click or a left mouse-down all end the step.
        t.add<&GTutorialActionMouseClick::onClick>(CEventClicked::TypeId);
        t.add<&GTutorialActionMouseClick::onClick>(CEventListItemClicked::TypeId);
        t.add<&GTutorialActionMouseClick::onClick>(CEventMouseLeftDown::TypeId);
    });
    return table;
}

bool GTutorialActionMouseClick::onClick(CEvent*) {
    setDone();
    // The step is done in both cases; the flag decides only whether the click reaches the game or
    // is taken with the missed cue.
    return m_letsClicksThrough ? false : rejectClick();
}

// BuildingPress

const CEventHandlerTable& GTutorialActionBuildingPress::getHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GTutorialActionBuildingPress::handlerTable() {
    static const CEventHandlerTable table = makeTable([](CEventHandlerTable& t) {
        t.add<&GTutorialActionBuildingPress::onClicked>(CEventClicked::TypeId);
        t.add<&GTutorialActionBuildingPress::onListItemClicked>(CEventListItemClicked::TypeId);
    });
    return table;
}

void GTutorialActionBuildingPress::load(const CXmlStreamReader& reader) {
    GTutorialBuildingAction::load(reader);
    // Serving is kept as a name here; activate turns it into a building type once the level is
    // known.
    m_serving = nameOf(reader, "Serving");
}

void GTutorialActionBuildingPress::activate(CEventReceiver* receiver) {
    // A receiver that is not a level leaves m_level null, and the serving type is then null too,
    // so takes skips the serving check.
    m_level = dynamic_cast<const IPlayLevel*>(receiver);
    const ObjectsConfiguration* objects = m_level ? m_level->getObjectsConfiguration() : nullptr;
    // The serving type stays null when there is no Serving attribute or no such building in the
    // objects configuration.
    m_servingType = m_serving != CName() && objects ? objects->findBuilding(m_serving) : nullptr;
}

bool GTutorialActionBuildingPress::servesThere(const IPlayBuilding* place) const {
    // Called only after takes has checked that m_servingType is not null; a place serves when its
    // count for that type is above zero.
    return place->getServedGuestsCount(m_servingType) > 0;
}

bool GTutorialActionBuildingPress::takes(const BaseNode* building) const {
    // An empty place is taken only where the next steps can build.
    if (!building || !building->isKindOf(ITutorialBuildings::BuildingNodeTypeId) || !matches(building) ||
        !canBeBuiltOnIfEmpty(building))
        return false;
    const IPlayBuilding* place = playBuildingOf(building);
    // The serving check applies only to an empty place (a type of Level 0) that does not already
    // serve the type; every other building that passes the filters is taken at once.
    if (!m_servingType || !m_level || !place || !place->getType() || place->getType()->Level != 0 || servesThere(place))
        return true;
    // Where no free place the workers reach would serve a building, any of
    // them does: the step never waits for a press no place can take.
    for (int i = 0; i < m_level->getPlaceCount(); ++i) {
        const IPlayBuilding* other = m_level->getPlayPlace(i);
        const BaseNode* node = other ? other->getPlaceNode() : nullptr;
        // Another visible, reachable empty place that matches and serves the type is preferred:
        // with places A (serves) and B (does not), a press on B is refused while A is there.
        if (other && other != place && node && node->isVisible() && other->getType() && other->getType()->Level == 0 &&
            other->isReachable() && matches(node) && servesThere(other))
            return false;
    }
    return true;
}

bool GTutorialActionBuildingPress::onClicked(CEventClicked* event) {
    // A taken press ends the step and goes on to the game; any other click is refused with the
    // cue.
    if (takes(event->getControl())) {
        setDone();
        return false;
    }
    return rejectClick();
}

// List clicks are taken silently, so lists do nothing while this step waits.
bool GTutorialActionBuildingPress::onListItemClicked(CEventListItemClicked*) { return true; }

// ControlPress

void GTutorialActionControlPress::load(const CXmlStreamReader& reader) { m_controls = namesOf(reader, "Controls"); }

const CEventHandlerTable& GTutorialActionControlPress::getHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GTutorialActionControlPress::handlerTable() {
    static const CEventHandlerTable table = makeTable([](CEventHandlerTable& t) {
        t.add<&GTutorialActionControlPress::onClicked>(CEventClicked::TypeId);
        t.add<&GTutorialActionControlPress::onListItemClicked>(CEventListItemClicked::TypeId);
    });
    return table;
}

bool GTutorialActionControlPress::onClicked(CEventClicked* event) {
    const ControlNode* control = event->getControl();
    // Controls match by node name; a null control, or an empty Controls list, means every click is
    // refused.
    if (control && containsName(m_controls, control->getName())) {
        setDone();
        return false;
    }
    return rejectClick();
}

bool GTutorialActionControlPress::onListItemClicked(CEventListItemClicked*) { return true; }

// Lists

void GTutorialListAction::load(const CXmlStreamReader& reader) {
    m_list = nameOf(reader, "List");
    // An item matches when its list's name equals List and its index is one of these Indices.
    m_indices = parseTutorialIntList(reader.attribute("Indices"));
}

bool GTutorialListAction::matchesItem(const BaseNode* list, int item) const {
    return list && list->getName() == m_list && m_indices.indexOf(item) >= 0;
}

const CEventHandlerTable& GTutorialActionListItemPress::getHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GTutorialActionListItemPress::handlerTable() {
    static const CEventHandlerTable table = makeTable([](CEventHandlerTable& t) {
        t.add<&GTutorialActionListItemPress::onClicked>(CEventClicked::TypeId);
        t.add<&GTutorialActionListItemPress::onListItemClicked>(CEventListItemClicked::TypeId);
    });
    return table;
}

// A plain click is refused while a list item is awaited.
bool GTutorialActionListItemPress::onClicked(CEventClicked*) { return rejectClick(); }

bool GTutorialActionListItemPress::onListItemClicked(CEventListItemClicked* event) {
    if (matchesItem(event->getList(), event->getItem())) {
        setDone();
        return false;
    }
    // Any other item or list is refused with the cue.
    return rejectClick();
}

const CEventHandlerTable& GTutorialActionListItemHovered::getHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GTutorialActionListItemHovered::handlerTable() {
    static const CEventHandlerTable table = makeTable([](CEventHandlerTable& t) {
        t.add<&GTutorialActionListItemHovered::onHovered>(CEventListItemHovered::TypeId);
    });
    return table;
}

bool GTutorialActionListItemHovered::onHovered(CEventListItemHovered* event) {
    // Hovering only marks the step done; the event is never taken.
    if (matchesItem(event->getList(), event->getItem()))
        setDone();
    return false;
}

// World messages about a building

namespace {

// Not taken, so the click goes on to the screen.
bool passOn(CEventReceiver*, CEvent*) { return false; }

} // namespace

// Each generated table adds onBuildingMessage from the building filters for every listed id, so
// the step ends on a message about a matching building.
#define BM_BUILDING_MESSAGE_TABLE(Kind, ...)                                                                           \
    const CEventHandlerTable& GTutorialAction##Kind::getHandlerTable() const { return handlerTable(); }                \
    const CEventHandlerTable& GTutorialAction##Kind::handlerTable() {                                                  \
        static const CEventHandlerTable table = makeTable([](CEventHandlerTable& t) {                                  \
            for (int32_t id : {__VA_ARGS__})                                                                           \
                t.add<&GTutorialAction##Kind::onBuildingMessage>(id);                                                  \
        });                                                                                                            \
        return table;                                                                                                  \
    }
BM_BUILDING_MESSAGE_TABLE(ResourcesProduced, GResourcesProducedMessage::TypeId)
BM_BUILDING_MESSAGE_TABLE(WorkerArrived, GWorkerArrivedMessage::TypeId)
BM_BUILDING_MESSAGE_TABLE(WorkerLeaved, GWorkerLeavedMessage::TypeId)
BM_BUILDING_MESSAGE_TABLE(TrainArrived, GTrainArrivedMessage::TypeId)
BM_BUILDING_MESSAGE_TABLE(TrainLeaved, GTrainLeavedMessage::TypeId)
#undef BM_BUILDING_MESSAGE_TABLE

const CEventHandlerTable& GTutorialActionBuildingCompleted::getHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GTutorialActionBuildingCompleted::handlerTable() {
    static const CEventHandlerTable table = makeTable([](CEventHandlerTable& t) {
        t.add<&GTutorialActionBuildingCompleted::onBuildingMessage>(GBuildingCompletedMessage::TypeId);
        t.add<&GTutorialActionBuildingCompleted::onBuildingMessage>(GOnRoadLocationDoneMessage::TypeId);
        // Clicks are passed on explicitly, so the screen still gets them while the step waits for
        // the building.
        t.set(CEventClicked::TypeId, &passOn);
    });
    return table;
}

// Any message of one id

#define BM_ANY_MESSAGE_TABLE(Kind, id)                                                                                 \
    const CEventHandlerTable& GTutorialAction##Kind::getHandlerTable() const { return handlerTable(); }                \
    const CEventHandlerTable& GTutorialAction##Kind::handlerTable() {                                                  \
        static const CEventHandlerTable table =                                                                        \
            makeTable([](CEventHandlerTable& t) { t.add<&GTutorialAction##Kind::onMessage>(id); });                    \
        return table;                                                                                                  \
    }                                                                                                                  \
    bool GTutorialAction##Kind::onMessage(CEvent*) {                                                                   \
        setDone();                                                                                                     \
        return false;                                                                                                  \
    }
// These three kinds finish on the first message of their id, whatever it carries, and never take
// it.
BM_ANY_MESSAGE_TABLE(WorkersTrained, GWorkersTrainedMessage::TypeId)
BM_ANY_MESSAGE_TABLE(WaitDirty, GDirtyBuildingEvent::TypeId)
BM_ANY_MESSAGE_TABLE(WaitLetter, GLetterEvent::TypeId)
#undef BM_ANY_MESSAGE_TABLE

// ObjectivesGroupCompleted

void GTutorialActionObjectivesGroupCompleted::load(const CXmlStreamReader& reader) {
    // A missing GroupIndex means group 0.
    m_groupIndex = reader.attributeInt("GroupIndex", 0);
}

const CEventHandlerTable& GTutorialActionObjectivesGroupCompleted::getHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GTutorialActionObjectivesGroupCompleted::handlerTable() {
    static const CEventHandlerTable table = makeTable([](CEventHandlerTable& t) {
        t.add<&GTutorialActionObjectivesGroupCompleted::onGroupCompleted>(GObjectivesGroupCompletedMessage::TypeId);
        t.set(CEventClicked::TypeId, &passOn);
    });
    return table;
}

void GTutorialActionObjectivesGroupCompleted::activate(CEventReceiver* receiver) {
    // A hint that waits for a group met before it came would wait for good.
    const auto* level = dynamic_cast<const IPlayLevel*>(receiver);
    // Met already when the level is past the group, or on it and complete: with m_groupIndex 2,
    // the level being on group 3, or on group 2 and complete, both count.
    if (level && (level->getGroupIndex() > m_groupIndex ||
                  (level->getGroupIndex() == m_groupIndex && level->isGroupComplete()))) {
        m_metBeforeShown = true;
        setDone();
    }
}

bool GTutorialActionObjectivesGroupCompleted::onGroupCompleted(GObjectivesGroupCompletedMessage* message) {
    // Only the awaited group's message ends the step; every message goes on.
    if (message->getGroupIndex() == m_groupIndex)
        setDone();
    return false;
}

// RandomResourceAppear

void GTutorialActionRandomResourceAppear::load(const CXmlStreamReader& reader) {
    m_buildingTypes = namesOf(reader, "Buildings");
    m_resources = namesOf(reader, "Resources");
}

const CEventHandlerTable& GTutorialActionRandomResourceAppear::getHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GTutorialActionRandomResourceAppear::handlerTable() {
    static const CEventHandlerTable table = makeTable([](CEventHandlerTable& t) {
        t.add<&GTutorialActionRandomResourceAppear::onAppeared>(GRandomResourceAppearedMessage::TypeId);
    });
    return table;
}

bool GTutorialActionRandomResourceAppear::onAppeared(GRandomResourceAppearedMessage* message) {
    // The type comes from the base's lookup, so a message about a node with no type never matches.
    const GBuildingConfig* type = buildingTypeOf(message->getBuildingNode());
    // Both filters must pass, each empty list meaning any; the resource is compared by its pile
    // type name.
    if (type && (m_buildingTypes.empty() || containsName(m_buildingTypes, type->Name)) &&
        (m_resources.empty() || containsName(m_resources, message->getPileType())))
        setDone();
    return false;
}
