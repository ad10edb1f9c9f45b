/*
 * Defines the constructors and destructors of the world messages declared in the header. Each
 * constructor passes its node and config pointers to CRefHandle::share, so the message holds its
 * own reference for as long as it lives. The destructors are defined here, where BaseNode and
 * GBuildingConfig are complete types, so releasing the handles sees the full classes that the
 * header only forward-declares.
 */
#include "game/config/GWorldMessages.h"

#include "engine/scene/BaseNode.h"
#include "game/config/GBuildingConfig.h"

// Every building message passes its building through this constructor, so this share call is the
// one place that takes the reference to the building.
GBuildingMessage::GBuildingMessage(BaseNode* building) : m_building(CRefHandle<BaseNode>::share(building)) {}

GBuildingChangedMessage::GBuildingChangedMessage(BaseNode* building, BaseNode* other)
    : GBuildingMessage(building), m_other(CRefHandle<BaseNode>::share(other)) {}

GResourcesProducedMessage::GResourcesProducedMessage(BaseNode* building, const GResourceMap& produced)
    : GBuildingMessage(building), m_produced(produced) {}

// The taken map is copied into the message, so later changes to the caller's map do not reach the
// handlers.
GOnRoadLocationDoneMessage::GOnRoadLocationDoneMessage(BaseNode* location, GBuildingConfig* type,
                                                       const GResourceMap& taken)
    : GBuildingMessage(location), m_type(CRefHandle<GBuildingConfig>::share(type)), m_taken(taken) {}

GBuildingWorkerMessage::GBuildingWorkerMessage(BaseNode* building, BaseNode* worker)
    : GBuildingMessage(building), m_worker(CRefHandle<BaseNode>::share(worker)) {}

GTrainArrivedMessage::GTrainArrivedMessage(BaseNode* station, BaseNode* train)
    : GBuildingMessage(station), m_train(CRefHandle<BaseNode>::share(train)) {}

// The key is stored apart from the train handle, so handlers can still tell which train left when
// the train is null.
GTrainLeavedMessage::GTrainLeavedMessage(BaseNode* station, BaseNode* train, int trainKey)
    : GBuildingMessage(station), m_train(CRefHandle<BaseNode>::share(train)), m_trainKey(trainKey) {}

GBuildingCompletedMessage::GBuildingCompletedMessage(BaseNode* building, GBuildingConfig* type)
    : GBuildingMessage(building), m_type(CRefHandle<GBuildingConfig>::share(type)) {}

// Because these destructors are protected, code outside the class hierarchy can neither delete a
// message directly nor declare one as a local object.
GObjectivesGroupStartedMessage::~GObjectivesGroupStartedMessage() = default;
GObjectivesGroupCompletedMessage::~GObjectivesGroupCompletedMessage() = default;
GIncomeCollectedMessage::~GIncomeCollectedMessage() = default;
GLevelStatsChangedMessage::~GLevelStatsChangedMessage() = default;
GBuildingMessage::~GBuildingMessage() = default;
GBuildingChangedMessage::~GBuildingChangedMessage() = default;
GResourcesProducedMessage::~GResourcesProducedMessage() = default;
GWorkersTrainedMessage::~GWorkersTrainedMessage() = default;
GBuildingWorkerMessage::~GBuildingWorkerMessage() = default;
GWorkerArrivedMessage::~GWorkerArrivedMessage() = default;
GWorkerLeavedMessage::~GWorkerLeavedMessage() = default;
GTrainArrivedMessage::~GTrainArrivedMessage() = default;
GTrainLeavedMessage::~GTrainLeavedMessage() = default;
GBuildingCompletedMessage::~GBuildingCompletedMessage() = default;
GResourceTradeMessage::~GResourceTradeMessage() = default;
GResourceSoldMessage::~GResourceSoldMessage() = default;
GResourceBoughtMessage::~GResourceBoughtMessage() = default;
GRandomResourceAppearedMessage::~GRandomResourceAppearedMessage() = default;
GBuildingRepairedMessage::~GBuildingRepairedMessage() = default;
GBuildingDestroyedMessage::~GBuildingDestroyedMessage() = default;
GPauseRequestMessage::~GPauseRequestMessage() = default;
GLevelModifierRequestMessage::~GLevelModifierRequestMessage() = default;
GBuildingExistsQueryMessage::~GBuildingExistsQueryMessage() = default;
GOnRoadLocationDoneMessage::~GOnRoadLocationDoneMessage() = default;
GUniqueUpgradeDoneMessage::~GUniqueUpgradeDoneMessage() = default;
