/*
 * Builds the list of commands the play screen offers at a place, and the rules that pick its page
 * and buttons. offeredCommands first separates a place by the road from a building place, then
 * picks the page with commandPageOf (pageFor underneath) and has a Lister fill that page's
 * commands. Each Lister step prepares GPlayerCommand values, and add stamps each one with the
 * source's answer before appending it. improvedType reuses the same page and button rules, so what
 * it reports matches what the page shows. findCommand and sameAs match a wanted command against a
 * built list by what it names, never by its answer.
 */
#include "game/world/GPlayerCommands.h"

#include "engine/scene/ControlNode.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GProduceItemConfig.h"
#include "game/config/GResources.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/TabsConfiguration.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

#include <cstddef>
#include <iterator>

const char* GPlayerCommand::kindName(Kind kind) {
    static const char* const names[] = {"build",  "level up", "unique upgrade", "produce", "feature",
                                        "repair", "restore",  "pull down",      "cancel",  "clear",
                                        "guide",  "hire",     "trade"};
    // The assert ties the table to KindCount, so a kind added without its name stops the build.
    // The unsigned compare below sends any value at or past KindCount to "?".
    static_assert(std::size(names) == size_t(KindCount), "a name for every kind");
    return unsigned(kind) < unsigned(KindCount) ? names[kind] : "?";
}

GPlayerCommand GPlayerCommand::at(Kind kind, IPlayBuilding* place) {
    // Every other field keeps its default: type, item, offer and train stay null, index stays -1
    // and refusal stays None.
    GPlayerCommand command;
    command.kind = kind;
    command.place = place;
    return command;
}

// Only the fields the kind names are compared. refusal, noLicence and unservedType never are, so a
// command built by hand finds its listed twin whatever its answer. Repair, Restore, Destroy,
// Cancel, Clear and Guide fall to the default and match on kind and place alone.
bool GPlayerCommand::sameAs(const GPlayerCommand& other) const {
    if (kind != other.kind || place != other.place)
        return false;
    switch (kind) {
    case Build:
    case LevelUp:
        return type == other.type;
    case UniqueUpgrade:
        return upgradeType == other.upgradeType;
    case Produce:
    case Feature:
        return index == other.index;
    case Hire:
        return offer == other.offer;
    case Trade:
        return train == other.train && index == other.index;
    default:
        return true;
    }
}

namespace {

// A null place has no location. For any other place its node decides, and a non-null result marks
// a place by the road.
IPlayLocation* locationOf(const IPlayBuilding* place) {
    return place ? playLocationOf(const_cast<ControlNode*>(place->getPlaceNode())) : nullptr;
}

// The page for a place of `type` with `task` and `damage`.
GCommandPage pageFor(const GBuildingConfig* type, int task, int damage, bool townHall) {
    // The checks run in this order and the first that holds wins. The town hall gets Workers
    // whatever its type or state, and an idle level-0 type gets the build lists even when it is a
    // producer. For example, a Produce type at TaskProduce fails the producer test and gets
    // Building, which then shows the task's progress.
    if (townHall)
        return GCommandPage::Workers;
    if (!type)
        return GCommandPage::Goals;
    if (isStation(type) && task == IPlayBuilding::TaskNone)
        return damage == IPlayBuilding::DamageBroken ? GCommandPage::Building : GCommandPage::Station;
    if (type->Level == 0 && task == IPlayBuilding::TaskNone)
        return GCommandPage::BuildGroups;
    if (type->Kind == GBuildingType::Produce) {
        // A broken producer shows its Repair; one whose feature runs, its
        // orders (refused while it works).
        if ((task == IPlayBuilding::TaskNone && damage != IPlayBuilding::DamageBroken) ||
            task == IPlayBuilding::TaskActiveFeature)
            return isGoldMine(type) ? GCommandPage::Gold : GCommandPage::Materials;
        return GCommandPage::Building;
    }
    return GCommandPage::Building;
}

GCommandButtons buttonsFor(const GBuildingConfig* type, int damage) {
    if (!type)
        return GCommandButtons::None;
    switch (type->Kind) {
    case GBuildingType::Apartment:
        // This relies on the order of the damage values: every state up to and including
        // DamageBroken gets the home's buttons, and any later state gets none.
        return damage <= IPlayBuilding::DamageBroken ? GCommandButtons::Hotel : GCommandButtons::None;
    case GBuildingType::Produce:
        return GCommandButtons::Hotel;
    case GBuildingType::Uniq:
        return GCommandButtons::Custom;
    default:
        // A broken one is mended as a home is: its Repair beside Pull down.
        return damage == IPlayBuilding::DamageBroken ? GCommandButtons::Hotel : GCommandButtons::Joy;
    }
}

// The next level a hotel page's Improve names for `type` (null: the
// button does not show).
GBuildingConfig* nextLevel(const ObjectsConfiguration* objects, const GBuildingConfig* type) {
    // Improve exists only for built levels below kTopBuildingLevel that name an upgrade, and it
    // always leads to the first entry of Upgrades. For example, Level 4 gives null, and Level 2
    // gives the catalogue's type for Upgrades[0], or null if the catalogue lacks it.
    if (!objects || !type || type->Level <= 0 || type->Level >= kTopBuildingLevel || type->Upgrades.empty())
        return nullptr;
    return objects->findBuilding(type->Upgrades[0]);
}

class Lister {
public:
    Lister(const GCommandSource& source, IPlayBuilding* place, CArray<GPlayerCommand>& out)
        : m_source(source), m_place(place), m_out(out) {}

    // A command of `kind` here, for the rest of it to be filled.
    [[nodiscard]] GPlayerCommand make(GPlayerCommand::Kind kind) const { return GPlayerCommand::at(kind, m_place); }
    // Without an answer function, every command is listed as allowed.
    void add(GPlayerCommand command) {
        command.refusal = m_source.answer ? m_source.answer(command) : GRefusal::None;
        m_out.push_back(command);
    }
    void add(GPlayerCommand::Kind kind) { add(make(kind)); }
    // Pull down on a page whose button shows only for a type that may be
    // pulled down.
    void addDestroyWhereDestroyable() {
        // The rules are asked before listing, and only the NotDestroyable refusal drops the
        // command. Any other refusal still lists it, disabled. With no answer function it is
        // always listed.
        GPlayerCommand command = make(GPlayerCommand::Destroy);
        command.refusal = m_source.answer ? m_source.answer(command) : GRefusal::None;
        if (command.refusal != GRefusal::NotDestroyable)
            m_out.push_back(command);
    }

    // Whether the services the place's building and `command`'s new type
    // require reach the place, and the one it waits for.
    void licence(GPlayerCommand& command) const {
        // command.type must be set and non-null because its RequiredServeAreas is read; both
        // callers pass a type found in the catalogue. The place's own missing services take
        // priority over those of the new type.
        const GBuildingConfig* own = m_place->getType();
        command.noLicence = !m_place->isRequiredServiceProvided(m_place->getPlaceNumber(), command.type);
        if (own && !own->RequiredServeAreas.empty() && !m_place->hasRequiredServices())
            command.unservedType = own;
        else if (command.noLicence && !command.type->RequiredServeAreas.empty())
            command.unservedType = command.type;
    }

    void buildGroups() {
        CArray<GBuildListEntry> entries;
        buildListEntries(m_source.objects, m_source.tabs, entries);
        for (const GBuildListEntry& entry : entries) {
            // index holds the list number (0 to 3), not the slot. Entries come in the tabs' order,
            // and each one is listed whatever its answer.
            GPlayerCommand command = make(GPlayerCommand::Build);
            command.type = entry.type;
            command.index = entry.list;
            licence(command);
            add(command);
        }
    }

    void buildingPage() {
        const GBuildingConfig* type = m_place->getType();
        const int task = m_place->getTaskKind();
        // A busy place lists only the abort button, and not even that while it produces. A running
        // feature does not count as busy here.
        if (pageShowsTask(task)) {
            // The abort button shows for the tasks that can be called back.
            if (task != IPlayBuilding::TaskProduce)
                add(GPlayerCommand::Cancel);
            return;
        }
        const bool built = type && type->Level > 0;
        switch (commandButtonsOf(m_place)) {
        case GCommandButtons::Hotel:
            if (built)
                add(GPlayerCommand::Destroy);
            // A broken building offers only Repair, after Pull down; Improve and the unique
            // upgrades wait until it is mended.
            if (m_place->getDamageState() == IPlayBuilding::DamageBroken) {
                add(GPlayerCommand::Repair);
                return;
            }
            if (GBuildingConfig* next = nextLevel(m_source.objects, type)) {
                GPlayerCommand command = make(GPlayerCommand::LevelUp);
                command.type = next;
                licence(command);
                add(command);
            }
            // A unique upgrade is listed only when uniqueShown exists and answers true for its
            // type.
            for (const char* kind : kUniqueUpgradeTypes) {
                const CName upgradeType(kind);
                if (!m_source.uniqueShown || !m_source.uniqueShown(upgradeType))
                    continue;
                GPlayerCommand command = make(GPlayerCommand::UniqueUpgrade);
                command.upgradeType = upgradeType;
                add(command);
            }
            break;
        case GCommandButtons::Custom:
            if (m_place->getDamageState() == IPlayBuilding::DamageRestore)
                add(GPlayerCommand::Restore);
            break;
        case GCommandButtons::Joy:
            if (built)
                add(GPlayerCommand::Destroy);
            break;
        case GCommandButtons::None:
            break;
        }
    }

    // The orders that yield `resource` at the level's modifiers: one that
    // yields none of it is not offered.
    void orders(CName resource) {
        const GBuildingConfig* type = m_place->getType();
        // A place without a type lists nothing. index is the item's place in ProduceItems, so
        // skipped items leave gaps: items 0 and 2 yielding the resource and item 1 not give
        // indices 0 and 2. Because the yield uses the level's modifiers, an order can appear or
        // vanish as they change.
        for (uint32_t i = 0; type && i < type->ProduceItems.size(); ++i) {
            GProduceItemConfig* item = type->ProduceItems[i].get();
            GResourceMap yield;
            item->getYield(yield, m_source.modifiers);
            const auto found = yield.find(resource);
            if (found == yield.end() || found->value < 1)
                continue;
            GPlayerCommand command = make(GPlayerCommand::Produce);
            command.item = item;
            command.index = int(i);
            add(command);
        }
    }

    void hires() {
        if (!m_source.configuration)
            return;
        // With no configuration there are no offers; otherwise there is one Hire per offer, in the
        // configuration's order.
        for (const auto& offer : m_source.configuration->getWorkerOffers()) {
            GPlayerCommand command = make(GPlayerCommand::Hire);
            command.offer = offer.get();
            add(command);
        }
    }

    // The first standing train's offers, as many of each side as the
    // station page's lists hold.
    void trades() {
        const CArray<BaseNode*>& standing = m_place->getStandingTrains();
        const IPlayTrain* train = standing.empty() ? nullptr : playTrainOf(standing[0]);
        if (!train || train->getTrainState() != IPlayTrain::Standing)
            return;
        // shown[0] counts buys and shown[1] counts sales. When one side is full its later offers
        // are skipped but the loop goes on, so the other side can still fill. index stays the
        // train's own offer number: buy, buy, buy, buy, sell lists 0, 1, 2 and 4.
        int shown[2] = {0, 0};
        IPlayTrain::Offer offer;
        for (int index = 0; train->getTrainOffer(index, offer); ++index) {
            int& count = shown[offer.sale ? 1 : 0];
            if (count >= kStationOffersPerSide)
                continue;
            ++count;
            GPlayerCommand command = make(GPlayerCommand::Trade);
            command.train = standing[0];
            command.index = index;
            add(command);
        }
    }

    void feature() {
        const GBuildingConfig* type = m_place->getType();
        const GActiveFeatureList* features = m_place->getFeatures();
        // Only a built place with at least one feature gets the click, and it always names feature
        // 0.
        if (!type || type->Level <= 0 || !features || features->size() == 0)
            return;
        GPlayerCommand command = make(GPlayerCommand::Feature);
        command.index = 0;
        add(command);
    }

private:
    const GCommandSource& m_source;
    IPlayBuilding* m_place;
    CArray<GPlayerCommand>& m_out;
};

} // namespace

bool pageShowsTask(int task) { return task != IPlayBuilding::TaskNone && task != IPlayBuilding::TaskActiveFeature; }

GCommandPage commandPageOf(const IPlayBuilding* place, const IPlayBuilding* townHall) {
    // Places by the road get Goals before their type is looked at.
    if (!place || locationOf(place))
        return GCommandPage::Goals;
    return pageFor(place->getType(), place->getTaskKind(), place->getDamageState(), place == townHall);
}

GCommandButtons commandButtonsOf(const IPlayBuilding* place) {
    return place ? buttonsFor(place->getType(), place->getDamageState()) : GCommandButtons::None;
}

bool openStationPage(IPlayBuilding* place, const IPlayBuilding* before) {
    // Reopening the page already open, a busy station or a non-station returns false and leaves
    // the offers as they are. A station with no standing train still returns true.
    if (!place || place == before || !isStation(place->getType()) || place->getTaskKind() != IPlayBuilding::TaskNone)
        return false;
    const CArray<BaseNode*>& standing = place->getStandingTrains();
    if (IPlayTrain* train = standing.empty() ? nullptr : playTrainOf(standing[0]))
        train->createOffers();
    return true;
}

GBuildingConfig* improvedType(const ObjectsConfiguration* objects, const GBuildingConfig* type) {
    // Runs the page and button rules for an idle, undamaged place that is not the town hall, so
    // Improve is reported only where that page would show it. For example, a producer's idle page
    // is Materials or Gold, not Building, so it gets null; a kind whose buttons are Joy gets null
    // too.
    if (pageFor(type, IPlayBuilding::TaskNone, IPlayBuilding::DamageNone, false) != GCommandPage::Building ||
        buttonsFor(type, IPlayBuilding::DamageNone) != GCommandButtons::Hotel)
        return nullptr;
    return nextLevel(objects, type);
}

void buildListEntries(const ObjectsConfiguration* objects, const TabsConfiguration* tabs,
                      CArray<GBuildListEntry>& out) {
    if (!objects || !tabs)
        return;
    for (CName tab : tabs->getTabOrder()) {
        // The tab's list number comes from matching its name against kBuildListTabs. A tab named
        // there by none stays at -1 and is skipped, as is a tab without a name list.
        int list = -1;
        for (int g = 0; g < int(std::size(kBuildListTabs)); ++g)
            if (tab == CName(kBuildListTabs[g]))
                list = g;
        const CArray<CName>* names = tabs->find(tab);
        if (list < 0 || !names)
            continue;
        // At most kBuildListEntries slots are read per tab. A name the catalogue lacks is skipped,
        // but slot keeps counting, so later entries keep their slot numbers.
        for (uint32_t slot = 0; slot < names->size() && slot < uint32_t(kBuildListEntries); ++slot)
            if (GBuildingConfig* type = objects->findBuilding((*names)[slot]))
                out.push_back({list, int(slot), type});
    }
}

void offeredCommands(const GCommandSource& source, IPlayBuilding* place, CArray<GPlayerCommand>& out) {
    if (!place)
        return;
    Lister lister(source, place, out);
    // A place by the road gets exactly one command and no feature click: Guide while the guide is
    // unsent and a first tutorial file is named, otherwise Clear.
    if (IPlayLocation* location = locationOf(place)) {
        // A quest place sends the guide first; then the workers clear it.
        const bool guideFirst = !location->isGuideSent() && !location->getFirstTutorialFileName().empty();
        lister.add(guideFirst ? GPlayerCommand::Guide : GPlayerCommand::Clear);
        return;
    }
    switch (commandPageOf(place, source.townHall)) {
    case GCommandPage::BuildGroups:
        lister.buildGroups();
        break;
    case GCommandPage::Building:
        lister.buildingPage();
        break;
    case GCommandPage::Materials:
        lister.orders(nameIdMaterials());
        lister.addDestroyWhereDestroyable();
        break;
    case GCommandPage::Gold:
        lister.orders(nameIdGold());
        break;
    case GCommandPage::Workers:
        lister.hires();
        break;
    case GCommandPage::Station:
        lister.trades();
        lister.addDestroyWhereDestroyable();
        break;
    case GCommandPage::Goals:
        break;
    }
    // This runs for every page, Goals included, so a building's ready feature is clickable
    // whatever page it shows.
    lister.feature();
}

// The returned pointer points into list and stays valid only while list is unchanged; among
// duplicates the first match wins.
const GPlayerCommand* findCommand(const CArray<GPlayerCommand>& list, const GPlayerCommand& command) {
    for (const GPlayerCommand& listed : list)
        if (listed.sameAs(command))
            return &listed;
    return nullptr;
}
