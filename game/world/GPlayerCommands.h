#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CName.h"
#include "game/world/GRefusal.h"

#include <cstdint>
#include <functional>

class BaseNode;
class GBuildingConfig;
struct GLevelModifierValues;
class GProduceItemConfig;
class GWorkerOffer;
class IPlayBuilding;
class LevelConfiguration;
class ObjectsConfiguration;
class TabsConfiguration;

// The commands a player can give the town, as the play screen offers them:
// one list for a place as it stands, made here and asked by everyone who
// wants to know what a player may do. The play screen shows it (a button or
// list entry for each command, enabled where its refusal is None), the
// automatic player chooses from it, and the town hall's gate gives no
// command it does not hold (GTownHallOperations.h: the rules that answer
// each command). A new button is a new kind here, the page that shows it,
// and the gate's start of it.

// One command: a button, a list entry or a click the play screen offers,
// with the town hall's answer to it now.
struct GPlayerCommand {
    enum Kind : uint8_t {
        Build,         // an entry of a build list, on an empty place
        LevelUp,       // the building page's Improve
        UniqueUpgrade, // a unique upgrade button of the building page
        Produce,       // an order of a mill's materials or a mine's gold list
        Feature,       // a click on a building whose feature stands ready
        Repair,        // Repair, on a broken building's page
        Restore,       // Restore, on a unique building to be restored
        Destroy,       // Pull down
        Cancel,        // the abort button under a task's progress
        Clear,         // a click on a place by the road: the workers clear it
        Guide,         // the first click on a quest place: the guide goes first
        Hire,          // an offer of the town hall's workers list
        Trade,         // an offer of the train standing at the station
        Count,         // no kind: how many there are (a new kind goes before it)
    };
    // How many kinds there are: every table by kind holds this many rows, and
    // a kind added makes each table too short to build.
    static constexpr int KindCount = Count;
    // The kind in a player's words ("build", "level up", "pull down" ...).
    [[nodiscard]] static const char* kindName(Kind kind);
    // A command of `kind` at `place` that names nothing more yet.
    [[nodiscard]] static GPlayerCommand at(Kind kind, IPlayBuilding* place);

    Kind kind = Build;
    // Where it is given: the place, building or place by the road; the town
    // hall for a hire, the station for a trade.
    IPlayBuilding* place = nullptr;
    // Build: the entry; LevelUp: the level it leads to.
    GBuildingConfig* type = nullptr;
    // UniqueUpgrade: one of kUniqueUpgradeTypes.
    CName upgradeType;
    // Produce: the order, one of the building's own.
    GProduceItemConfig* item = nullptr;
    // Hire: the offer.
    const GWorkerOffer* offer = nullptr;
    // Trade: the standing train.
    BaseNode* train = nullptr;
    // Build: the build list (0 homes, 1 shops, 2 services, 3 town works);
    // Produce: the order's place in the building's list; Feature: the
    // feature; Trade: the train's offer.
    int index = -1;
    // Build, LevelUp: no other place serves the new type with a service it
    // requires (a build list's entry shows it whatever the refusal).
    bool noLicence = false;
    // Build, LevelUp: the building type whose services the command waits
    // for at the place (any one of its RequiredServeAreas would do): the
    // place's own while none of its services reaches it, else the new type
    // while none of its own reaches it; null while nothing is missing.
    const GBuildingConfig* unservedType = nullptr;
    // Why the town hall would not give it now; None when it would.
    GRefusal refusal = GRefusal::None;

    // The same command (kind, place and what it names), whatever its answer.
    [[nodiscard]] bool sameAs(const GPlayerCommand& other) const;
};

// What the pages show, as the list and the play screen both count it.
//
// The kinds of the unique upgrades, in the order of their buttons on the
// building page (the play screen's kUniqueUpgradeButtons).
inline constexpr const char* kUniqueUpgradeTypes[2] = {"Up1", "Up2"};
// The build lists in their order (0 homes, 1 shops, 2 services, 3 town
// works), each by the type of its tab in the tabs' configuration.
inline constexpr const char* kBuildListTabs[4] = {"Apartment", "Commercial", "Service", "Municipal"};
// The most entries a build list shows.
constexpr int kBuildListEntries = 6;
// The offers of each side (buy, sell) the station page shows.
constexpr int kStationOffersPerSide = 3;
// The level of a building past which the building page offers no Improve
// (its Improve shows spent).
constexpr int kTopBuildingLevel = 4;
// Whether a place busy with `task` shows the task's progress on its page
// instead of its buttons: any task but a feature, which runs beside them.
[[nodiscard]] bool pageShowsTask(int task);

// The page of the play screen's action panel that shows a focused place's
// commands.
enum class GCommandPage : uint8_t {
    Goals,       // nothing chosen, or a place by the road (its commands are clicks on it)
    BuildGroups, // an empty place: the building groups and their build lists
    Building,    // the building page: a task's progress, or the buttons of the building's kind
    Materials,   // a mill's materials orders, with Pull down
    Gold,        // the gold mine's orders
    Workers,     // the town hall's worker offers
    Station,     // the railway station: the standing train's offers, with Pull down
};

// The buttons the building page shows for an idle building, by its kind.
enum class GCommandButtons : uint8_t {
    None,   // a dirty home, or a home to be restored
    Hotel,  // homes, the producers and any other broken building: Pull down, Repair, Improve, the unique upgrades
    Custom, // the unique buildings: Restore
    Joy,    // every other kind: Pull down
};

// The page the play screen shows for `place` as it stands (`townHall`: the
// level's town hall).
[[nodiscard]] GCommandPage commandPageOf(const IPlayBuilding* place, const IPlayBuilding* townHall);
// The building page's buttons for an idle `place`.
[[nodiscard]] GCommandButtons commandButtonsOf(const IPlayBuilding* place);
// What a click that opens the page of `place` starts besides, the page of
// `before` having been open (null: none): a station's page opened afresh
// has its first standing train draw its offers anew, for the town as it
// stands then, and shows those. True where `place` is a station whose page
// opens afresh.
bool openStationPage(IPlayBuilding* place, const IPlayBuilding* before);

// The level that the Improve of a whole, idle `type` building leads to,
// where its page offers Improve; null where it offers none.
[[nodiscard]] GBuildingConfig* improvedType(const ObjectsConfiguration* objects, const GBuildingConfig* type);

// One entry of the build lists: the list (an index of kBuildListTabs), its
// slot and the type it offers.
struct GBuildListEntry {
    int list = 0;
    int slot = 0;
    GBuildingConfig* type = nullptr;
};
// The entries of the four build lists, each list from its tab of `tabs` in
// its order (a name the catalogue lacks leaves its slot empty).
void buildListEntries(const ObjectsConfiguration* objects, const TabsConfiguration* tabs, CArray<GBuildListEntry>& out);

// What the list of a place is made of besides the place: the level's
// catalogue, build lists, worker offers and modifiers, its town hall, and
// the answers of the town hall's rules.
struct GCommandSource {
    const ObjectsConfiguration* objects = nullptr;
    const TabsConfiguration* tabs = nullptr;
    const LevelConfiguration* configuration = nullptr;
    const GLevelModifierValues* modifiers = nullptr;
    const IPlayBuilding* townHall = nullptr;
    // Whether the level shows the buttons of the unique upgrades of a Type
    // ("Up1", "Up2").
    std::function<bool(CName upgradeType)> uniqueShown;
    // The rules' answer to a command of the list.
    std::function<GRefusal(const GPlayerCommand&)> answer;
};

// Appends every command the play screen offers at `place` as it stands, each
// with `source`'s answer: the page's buttons and list entries, and a click
// on the building that starts its ready feature, or on a place by the road.
void offeredCommands(const GCommandSource& source, IPlayBuilding* place, CArray<GPlayerCommand>& out);
// `command` as `list` holds it (its answer included); null where it is not
// there.
[[nodiscard]] const GPlayerCommand* findCommand(const CArray<GPlayerCommand>& list, const GPlayerCommand& command);
