/*
 * Fills a building record from the children of its XML element, choosing the field by the child's
 * name and passing unknown children to an overridable hook. Level modifiers, serve areas and
 * occupied places are emptied before each read. Upgrades and produced items are emptied only when
 * their element appears, and every other field keeps its value unless its element is present. The
 * worker work states are padded to four after construction and after every read, and free
 * functions below tell a few buildings apart by their Name.
 */
#include "game/config/GBuildingConfig.h"

#include "engine/core/NumberText.h"
#include "engine/io/CXmlStreamReader.h"

namespace {

// Reads and drops the children of the current element.
void skipElement(CXmlStreamReader& reader) {
    // The name is copied before reading on, because the reader moves past this node; it names the
    // end element to stop at.
    const CStringW name = reader.nodeName();
    readChildElements(reader, name.c_str(), [](CXmlStreamReader&) {});
}

} // namespace

// The feature list is made here so ActiveFeatures is never null, and the padding gives a default
// record four "Stand" states.
GBuildingConfig::GBuildingConfig() : ActiveFeatures(new GActiveFeatureList) { padWorkerWorkStates(); }

GBuildingConfig::~GBuildingConfig() = default;

void GBuildingConfig::readUnknownElement(CXmlStreamReader&) {}

void GBuildingConfig::padWorkerWorkStates() {
    static const CName stand("Stand");
    // This only appends: a file with two states gets two "Stand" after them, and lists longer than
    // four keep every entry.
    while (WorkerWorkStates.size() < 4)
        WorkerWorkStates.push_back(stand);
}

void GBuildingConfig::readFromXml(CXmlStreamReader& reader) {
    // The active feature list is not emptied, so a second read adds to it, and add drops any
    // feature whose FeatureName is already held.
    Modifiers.reset();
    ServeAreas.clear();
    OccupiedPlaces.clear();
    readChildElements(reader, u"Building", [this](CXmlStreamReader& r) {
        const CStringW& name = r.nodeName();
        if (name == u"Type") {
            Kind = buildingTypeFromName(valueText(r));
            Type = valueName(r);
        } else if (name == u"Level") {
            Level = valueInt(r);
        } else if (name == u"AllowedFromLevel") {
            AllowedFromLevel = valueInt(r);
        } else if (name == u"IncomeGold") {
            IncomeGold = valueInt(r);
        } else if (name == u"GuestsCount") {
            GuestsCount = valueInt(r);
        } else if (name == u"Happiness") {
            Happiness = valueInt(r);
        } else if (name == u"Income") {
            Income = valueFloat(r);
        } else if (name == u"Name") {
            Name = valueName(r);
        } else if (name == u"ServeName") {
            ServeName = valueName(r);
        } else if (name == u"ButtonTemplate") {
            ButtonTemplate = valueName(r);
        } else if (name == u"BuiltSoundCueName") {
            BuiltSoundCueName = valueName(r);
        } else if (name == u"SelectedSoundCueName") {
            SelectedSoundCueName = valueName(r);
        } else if (name == u"DisplayName") {
            DisplayName = CString(valueText(r));
        } else if (name == u"Description") {
            Description = valueText(r);
        } else if (name == u"FullDescription") {
            FullDescription = valueText(r);
        } else if (name == u"Upgrades") {
            Upgrades.clear();
            readChildElements(r, u"Upgrades", [this](CXmlStreamReader& child) {
                if (child.nodeName() == u"NextLevelName")
                    Upgrades.push_back(valueName(child));
            });
        } else if (name == u"Build") {
            Build.readFromXml(r, u"Build", true);
        } else if (name == u"Repair") {
            Repair.readFromXml(r, u"Repair", true);
        } else if (name == u"Destroy") {
            Destroy.readFromXml(r, u"Destroy", true);
        } else if (name == u"ProvidedService") {
            const int code = valueInt(r);
            // Only the two known codes are kept; 3 or 7 are stored as 0.
            ProvidedService = code == ServiceCode4 || code == ServiceCode5 ? code : 0;
        } else if (name == u"LevelModifiers") {
            // A later LevelModifiers element replaces the set read from an earlier one.
            Modifiers.reset(new LevelModifiers);
            Modifiers->readFromXml(r);
        } else if (name == u"ActiveFeature") {
            // create gives null for a Type it does not know. The handle keeps the new feature
            // alive through add, and releases it at the end of the branch if add kept an older
            // feature of the same name.
            CRefHandle<GActiveFeature> feature(GActiveFeature::create(r.attribute("Type")));
            if (feature) {
                feature->readFromXml(r);
                ActiveFeatures->add(feature.get());
            } else {
                // Its children are no settings of the building.
                skipElement(r);
            }
        } else if (name == u"ServeArea") {
            // The area is appended first and then read in place at the back of the array.
            ServeAreas.push_back(ServeArea());
            ServeAreas.back().readFromXml(r, u"ServeArea");
        } else if (name == u"RequiredServeAreas") {
            RequiredServeAreas = valueNames(r);
        } else if (name == u"RandomResource") {
            // RandomResource is not reset: only the child keys present overwrite their fields, and
            // other children are ignored.
            readChildElements(r, u"RandomResource", [this](CXmlStreamReader& child) {
                const CStringW& key = child.nodeName();
                if (key == u"TimeRange")
                    RandomResource.TimeRange = valueIntRange(child);
                else if (key == u"MaterialsRange")
                    RandomResource.MaterialsRange = valueIntRange(child);
                else if (key == u"GoldRange")
                    RandomResource.GoldRange = valueIntRange(child);
                else if (key == u"MoneyRange")
                    RandomResource.MoneyRange = valueIntRange(child);
                else if (key == u"Template")
                    RandomResource.Template = valueName(child);
            });
        } else if (name == u"OccupiedPlaces") {
            // Each comma-separated piece is parsed as one offset pair and appended.
            for (const CStringW& piece : splitText(valueText(r), u',')) {
                CVector2di offset;
                parseIntPair(piece.c_str(), offset.x, offset.y);
                OccupiedPlaces.push_back(offset);
            }
        } else if (name == u"ProduceItems") {
            ProduceItems.clear();
            readChildElements(r, u"ProduceItems", [this](CXmlStreamReader& child) {
                if (!(child.nodeName() == u"Item"))
                    return;
                CRefHandle<GProduceItemConfig> item(new GProduceItemConfig);
                item->readFromXml(child);
                ProduceItems.push_back(item);
            });
        } else if (name == u"CanBeDestroyed") {
            CanBeDestroyed = valueIsTrue(r);
        } else if (name == u"TrainArrivalTimeRange") {
            TrainArrivalTimeRange = valueIntRange(r);
        } else if (name == u"WorkerWorkStates") {
            // The read list replaces the previous one entirely, and the padding after the loop
            // fills it back up to four.
            WorkerWorkStates = valueNames(r);
        } else {
            readUnknownElement(r);
        }
    });
    padWorkerWorkStates();
}

CName stationTypeName() {
    // Built once, on the first call, and reused by isStation.
    static const CName station("RailRoadStation1");
    return station;
}

bool isStation(const GBuildingConfig* type) { return type && type->Name == stationTypeName(); }

bool isGoldMine(const GBuildingConfig* type) {
    static const CName goldMine("GoldenMine1");
    return type && type->Name == goldMine;
}

bool isLumberMill(const GBuildingConfig* type) {
    static const CName first("LumberMill1");
    static const CName second("LumberMill2");
    return type && (type->Name == first || type->Name == second);
}
