/*
 * Gives each feature message class its defaulted destructor out of line, in one source file.
 */
#include "game/config/GFeatureMessages.h"

GFeatureMessage::~GFeatureMessage() = default;
GFeatureActivatedMessage::~GFeatureActivatedMessage() = default;
GFeatureRechargingMessage::~GFeatureRechargingMessage() = default;
GFeatureReadyMessage::~GFeatureReadyMessage() = default;
