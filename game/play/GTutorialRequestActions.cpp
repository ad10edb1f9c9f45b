/*
 * Implements the tutorial actions that send requests to the level and the one that waits for
 * enough buildings. Pause sends a fixed value from "Value", or pauses for the action's whole life
 * when "Value" is absent. The level modifier is sent once, on deactivation. Broken, dirty and
 * letter building events are rebuilt and resent on every update through the shared createRequest
 * hook. BuildingCompletedOrExist asks the receiver each update how many matching buildings stand,
 * and also reacts to completion messages when one is enough. Every message is heap-made and passed
 * through a CRefHandle for the send.
 */
#include "engine/core/CEventHandlerTable.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GWorldMessages.h"
#include "game/play/GTutorialActions.h"

#include <algorithm>

// The request kinds, and the query of "BuildingCompletedOrExist".

namespace {

// Sends `message` (adopted) to the level and lets it go.
void send(CEventReceiver* receiver, CEvent* message) {
    // The handle takes the fresh message, so its reference ends with this scope; what sendToLevel
    // answers is dropped.
    CRefHandle<CEvent> held(message);
    (void)sendToLevel(receiver, held.get());
}

void sendPause(CEventReceiver* receiver, bool pause) { send(receiver, new GPauseRequestMessage(pause)); }

} // namespace

// GeneratePauseRequest

void GTutorialActionGeneratePauseRequest::load(const CXmlStreamReader& reader) {
    const CStringW& value = reader.attribute("Value");
    // Without "Value" the action pauses on activate and unpauses on deactivate; with one it sends
    // only that value, e.g. "false" sends one unpause and nothing later.
    m_hasValue = !value.empty();
    m_pause = value == u"true";
}

void GTutorialActionGeneratePauseRequest::activate(CEventReceiver* receiver) {
    // Kept for deactivate; a null receiver leaves the action silent in both calls.
    m_receiver = receiver;
    if (m_receiver)
        sendPause(m_receiver, m_hasValue ? m_pause : true);
}

void GTutorialActionGeneratePauseRequest::deactivate() {
    // Only the held pause (no "Value") is undone here.
    if (m_receiver && !m_hasValue)
        sendPause(m_receiver, false);
}

// LevelModifierRequest

void GTutorialActionLevelModifierRequest::load(const CXmlStreamReader& reader) {
    // A missing "Value" gives 1.0, and an empty "Modifier" gives a default CName.
    m_value = reader.attributeFloat("Value", 1.0f);
    const CStringW& modifier = reader.attribute("Modifier");
    m_modifier = modifier.empty() ? CName() : CName(CString(modifier));
}

// Sent only on deactivation, and only when a receiver is held.
void GTutorialActionLevelModifierRequest::deactivate() {
    if (m_receiver)
        send(m_receiver, new GLevelModifierRequestMessage(m_value, m_modifier));
}

// Broken, dirty and letter requests

void GTutorialBuildingRequestAction::load(const CXmlStreamReader& reader) {
    // Both name lists are split from their attributes, so a missing attribute leaves its list as
    // splitNames makes it from empty text.
    splitNames(m_buildingTypes, CString(reader.attribute("BuildingTypes")), true);
    splitNames(m_placeNames, CString(reader.attribute("PlaceNames")), true);
}

void GTutorialBuildingRequestAction::update(uint32_t) {
    // A new request goes out on every update while the action runs, not once.
    if (m_receiver)
        send(m_receiver, createRequest(m_buildingTypes, m_placeNames));
}

CEvent* GTutorialActionGenerateBrokenBuildingRequest::createRequest(const CArray<CName>& buildingTypes,
                                                                    const CArray<CName>& placeNames) const {
    return new GBrokenBuildingEvent(buildingTypes, placeNames, false);
}

CEvent* GTutorialActionGenerateDirtyBuildingRequest::createRequest(const CArray<CName>& buildingTypes,
                                                                   const CArray<CName>& placeNames) const {
    return new GDirtyBuildingEvent(buildingTypes, placeNames, false);
}

CEvent* GTutorialActionGenerateLetterRequest::createRequest(const CArray<CName>& buildingTypes,
                                                            const CArray<CName>& placeNames) const {
    return new GLetterEvent(buildingTypes, placeNames, false, GFloatRange{1.5f, 2.0f},
                            GFloatRange{200000000.0f, 200000000.0f});
}

// BuildingCompletedOrExist

const CEventHandlerTable& GTutorialActionBuildingCompletedOrExist::getHandlerTable() const { return handlerTable(); }

void GTutorialActionBuildingCompletedOrExist::load(const CXmlStreamReader& reader) {
    GTutorialBuildingAction::load(reader);
    // A missing, zero or negative "Count" becomes 1.
    m_count = std::max(reader.attributeInt("Count", 1), 1);
}

const CEventHandlerTable& GTutorialActionBuildingCompletedOrExist::handlerTable() {
    // Built once on first use: a copy of the base action's table with the completion message added
    // on top.
    static const CEventHandlerTable table = [] {
        CEventHandlerTable t(GTutorialAction::handlerTable());
        t.add<&GTutorialActionBuildingCompletedOrExist::onCompleted>(GBuildingCompletedMessage::TypeId);
        return t;
    }();
    return table;
}

bool GTutorialActionBuildingCompletedOrExist::onCompleted(GBuildingMessage* message) {
    // One building finished says nothing of how many stand: the count is
    // the level's (asked at the next update).
    return m_count == 1 ? onBuildingMessage(message) : false;
}

void GTutorialActionBuildingCompletedOrExist::update(uint32_t) {
    if (!m_receiver)
        return;
    // The receiver fills the query in place during handleEvent; e.g. with Count 3, two found keeps
    // waiting and three found sets the action done.
    CRefHandle<GBuildingExistsQueryMessage> query(new GBuildingExistsQueryMessage(getBuildingTypes(), getPlaces()));
    (void)m_receiver->handleEvent(query.get());
    if (query->getFoundCount() >= m_count)
        setDone();
}
