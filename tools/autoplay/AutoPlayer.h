#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CName.h"
#include "game/config/GResources.h"
#include "game/world/GPlayerCommands.h"
#include "tools/autoplay/AutoPlayHands.h"
#include "tools/autoplay/AutoPlayScreen.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AutoPlayWorld;
class BaseNode;
class GBuildingConfig;
class GBuildingNode;
class GProduceItemConfig;
class GUniqUpgradeConfig;
class GGameLevelScene;
class GMajorOfficeNode;
class IPlayTownHall;
class GObjective;
class LevelConfiguration;
class ObjectsConfiguration;

// How a level went.
struct AutoPlayResult {
    bool finished = false;
    // 0 not finished, 1 finished, 2 finished with the top rank (the level
    // screen's rule: with the clock on, at least half the groups in time).
    int rank = 0;
    int groups = 0;
    int groupsDone = 0;
    int groupsInTime = 0;
    // Seconds of the groups' times not used up, in all and group by group
    // (0 for a group finished late).
    int timeLeft = 0;
    std::vector<int> groupTimeLeft;
    // Seconds each completed group took, late or not: what a group's time
    // is tuned by.
    std::vector<int> groupTimeUsed;
    // Game time played, in seconds.
    int played = 0;
    // Money letters collected and what they paid.
    int letters = 0;
    int letterMoney = 0;
    // Trades made with trains and worker offers taken, unique upgrades
    // bought and features started.
    int trades = 0;
    int hires = 0;
    int upgrades = 0;
    int features = 0;
    // Commands the player tried that the play screen did not offer at that
    // moment (never given): a player has none of them.
    int unoffered = 0;
    // Commands (and letters) the paced player tried while its hands were
    // still busy with one, or outside a look (never given): a person has
    // none of them.
    int hurried = 0;
    // Commands (and letters) lost at their last click: the screen no longer
    // offered them then, as a person's click on a button greyed meanwhile.
    int lost = 0;
    // The least game time between two commands (or letters) given, and
    // between two looks (ms); -1 with fewer than two.
    int leastGapMs = -1;
    int leastLookGapMs = -1;
    // Paydays seen while each completed group ran: a group that asks for
    // money and sees fewer than two was met by the first day's income.
    std::vector<int> groupPaydays;
    // What kept the level from finishing, for the report.
    std::string stuck;
    // Play stopped once the top rank was out of reach (see
    // setStopBelowTop); rank is then 0.
    bool topLost = false;
};

// What a play of a level and seed says of it, as the automatic player's exit
// status tells it: 0 finished with the top rank and every group done, 1
// below that, 3 a command tried that the play screen did not offer (a player
// never could), 4 a command tried while the paced player's hands were still
// busy (a person never could). `beside`, where not null, is the casual
// player's play of the same level and seed, whose rank does not count.
[[nodiscard]] int autoPlayVerdict(const AutoPlayResult& result, const AutoPlayResult* beside);

// How the player plays. The full player looks at the level as often as its
// pace lets it and plans: it saves for what the objective under way needs, climbs
// a building line step by step, builds a producer before it produces and
// pulls down what is in the way. The casual player looks only every few
// seconds and takes what is at hand: it spends as money comes instead of
// saving for what the objective under way needs, and pulls nothing down to
// make room.
enum class AutoPlayStyle { Full, Casual };

// Plays a started level the way a patient player would: it starts each
// objective group's clock, collects letters, clears the piles by the road,
// repairs what breaks, and builds and levels up what the open objectives
// name (or what raises the amount they ask for), getting materials,
// workers and services first where an action lacks them. It has what a
// player has: every command is one the play screen offers at that moment
// (the town hall's list of a place's commands, GPlayerCommands.h) at a place
// a click on the screen reaches, and at a person's pace it is given as a
// person gives it (AutoPlayHands.h): the click on the place opens its page,
// with whatever that click starts there, and the command is given through
// the town hall's gate at its last click, where the screen still offers it.
class AutoPlayer {
public:
    explicit AutoPlayer(AutoPlayWorld& world);

    // Plays until the last group is completed or `limitMs` of game time
    // have passed.
    [[nodiscard]] AutoPlayResult play(uint64_t limitMs);

    // One line per decision (for --verbose).
    void setTrace(bool on) { m_trace = on; }
    void setStyle(AutoPlayStyle style) {
        m_style = style;
        m_screen.setPace(m_pace, casual());
    }
    void setPace(AutoPlayPace pace) {
        m_pace = pace;
        m_screen.setPace(m_pace, casual());
    }
    // Stops the play as soon as so many groups have run out of time that
    // the top rank is lost: all a player who only asks for the rank needs.
    void setStopBelowTop(bool on) { m_stopBelowTop = on; }
    // Stops the play as soon as the group of index `group` is under way (or
    // the level is over), before the player has looked at it: what happens
    // next is the caller's. -1, the default, plays to the end.
    void setStopAtGroup(int group) { m_stopAtGroup = group; }
    // A command in the trace's words.
    [[nodiscard]] static std::string describe(const GPlayerCommand& command);
    // Told every command (and letter) just before it is given, as the screen
    // lists it, with the look that chose it.
    void setCommandObserver(std::function<void(const AutoPlayLanding&)> observer) {
        m_screen.setObserver(std::move(observer));
    }

    // Gives `command` as the screen offers it now, or at a person's pace
    // takes it in hand (a look at the town first, where the hands are free
    // for one), to be given at its last click: false where it is not offered
    // (counted in the result's `unoffered`: a player never could), where the
    // player's hands are busy (counted in `hurried`) or where it would do
    // nothing.
    bool give(const GPlayerCommand& command);

private:
    // A wish for a resource amount of the level.
    enum class Metric { Income, Guests, Happiness };

    // Takes the level, its town hall and rules from the world; false when
    // it has none.
    bool bindWorld();
    void think();
    // The player's hands and screen (AutoPlayScreen.h), which do what it
    // decides.
    [[nodiscard]] AutoPlayHands& hands() { return m_screen.hands(); }
    [[nodiscard]] bool busy() { return m_screen.busy(); }
    bool take(AutoPlayTask task, int clicks) { return m_screen.take(std::move(task), clicks); }
    void makeDueClicks() { m_screen.makeDueClicks(); }
    [[nodiscard]] bool reachedByClick(GBuildingNode* place) const { return m_screen.reachedByClick(place); }
    void forgetOffers() { m_screen.forgetOffers(); }
    [[nodiscard]] const CArray<GPlayerCommand>& offers(GBuildingNode* place) const { return m_screen.offers(place); }
    [[nodiscard]] GPlayerCommand offered(const GPlayerCommand& wanted) const { return m_screen.offered(wanted); }
    // Gives or takes in hand `command` (see give); `given` is called once it
    // is given.
    bool give(const GPlayerCommand& command, std::function<void()> given);
    // Commands of a kind at a place, naming what they need.
    [[nodiscard]] static GPlayerCommand featureCommand(GBuildingNode* place, int index);
    [[nodiscard]] static GPlayerCommand upgradeCommand(GBuildingNode* place, CName upgradeType);
    [[nodiscard]] static GPlayerCommand tradeCommand(GBuildingNode* station, BaseNode* train, int index);

    // Notes the group under way and, when groups have ended since the last
    // look, the time each took (a group met as it began took none).
    void trackGroups(bool stepped);
    [[nodiscard]] bool casual() const { return m_style == AutoPlayStyle::Casual; }
    void startGroupClock();
    void collectLetters();
    void clearLocations();
    void repairBuildings();
    bool pursue(const GObjective* objective);
    // Gets one more building of one of `types` (on one of `placeNames` when
    // not empty): builds it, or levels up a building whose line leads there.
    bool acquire(const CArray<CName>& types, const CArray<CName>& placeNames);
    bool improve(Metric metric);
    bool getGold();
    // What a `to` on `place` (now `from`) adds to the town's happiness.
    [[nodiscard]] double happinessGain(const GBuildingNode* place, const GBuildingConfig* from,
                                       const GBuildingConfig* to) const;
    bool orderWorkers();
    // Whether buying workers pays while the action under way waits for
    // them: the full player has waited for them a while in all, the money
    // left after the action covers the offer five times over, no money
    // objective is open and the level has long to run.
    [[nodiscard]] bool hiringPays(int spare) const;
    // Seconds of the groups' clocks still to run, from the group under way.
    [[nodiscard]] int secondsLeft() const;
    // Starts the ready features that bring more than they cost (money, or
    // gold at its worth), one a look, while no action waits for workers.
    void useFeatures();
    // Whether the group under way asks for an income bonus on every house
    // of some kind and `place` gives one: a building at work gives none, so
    // its features wait.
    [[nodiscard]] bool givesAskedBonus(const GBuildingNode* place) const;
    // Starts `upgrade` on `place`, or works at the goods it lacks; false
    // with the money awaited noted while only money is short.
    bool addUpgrade(GBuildingNode* place, const GUniqUpgradeConfig* upgrade, const std::string& why);
    // Whether `upgrade` may still go on `place`: allowed in this level,
    // made for its type and not there yet.
    [[nodiscard]] bool upgradeFits(const GBuildingNode* place, const GUniqUpgradeConfig* upgrade) const;
    // The actions a stage may count: a unique upgrade or a feature started
    // on a building of `types` (on one of `placeNames` when not empty), one
    // of them pulled down, gold sold to a train.
    bool uniqueUpgrade(const CArray<CName>& types, const CArray<CName>& placeNames);
    bool activateFeature(const CArray<CName>& types, const CArray<CName>& placeNames);
    bool pullDown(const CArray<CName>& types, const CArray<CName>& placeNames);
    bool sellGold();
    // Lifts every built apartment of `types` (on `placeNames` when not
    // empty) to an income bonus of `minimum` percent: a unique upgrade
    // that adds income, a better shop, or a new provider whose area
    // reaches it.
    bool raiseIncomeBonus(const CArray<CName>& types, const CArray<CName>& placeNames, float minimum);
    // One more of `types` that serves at least `minimum` guests: built
    // where it serves most, or more guests in the houses it serves.
    bool serveGuests(const CArray<CName>& types, const CArray<CName>& placeNames, int minimum);
    // One more of `types` where it serves at least `minimum` guests of the
    // houses that stand: on a free place, or on one a small building is
    // pulled down from. False where no place would.
    bool serveElsewhere(const CArray<CName>& types, const CArray<CName>& placeNames, int minimum);
    // Whether `provider`, a `type`, reaches `place` with one of its areas.
    [[nodiscard]] bool reachesWith(const GBuildingNode* provider, const GBuildingConfig* type,
                                   const GBuildingNode* place) const;
    // The guests of the houses at work a `type` on `spot` would serve that
    // no other of its kind serves yet.
    [[nodiscard]] int guestsServedFrom(const GBuildingNode* spot, const GBuildingConfig* type) const;
    // Takes one offer of a train standing at a station of ours, as the
    // station page lists it: a purchase of `resource` (at least `amount`
    // where an offer brings that much) or a sale of it. One trade a train:
    // the train leaves after it.
    // A purchase costs no more than `budget`. At a person's pace, a station
    // whose page is not open is opened to see its offers (the page draws
    // them anew as it opens), and the offer is chosen from those.
    bool tradeWithTrain(bool sale, CName resource, int amount, int budget = INT_MAX);
    // The offer of `station`'s standing train such a trade would take, as
    // its page lists them now; -1 for none.
    [[nodiscard]] int chosenOffer(GBuildingNode* station, bool sale, CName resource, int amount, int budget) const;
    // Sells gold or materials the group under way does not ask for while
    // it waits for money.
    void sellSurplus();
    // Tries to start the build or level-up of `type` on `place`; when the
    // town hall lacks something, works at getting it. True when
    // something was started; `noServicePlace` (when given) is set when no
    // place is left for a provider of the services it needs.
    bool tryBuild(GBuildingNode* place, GBuildingConfig* type, bool levelUp, bool* noServicePlace = nullptr);
    // Gets `amount` more of `resource` (Materials or Gold): produced, bought
    // from a train for no more than `budget`, or by building a producer
    // first.
    bool getResource(CName resource, int amount, int budget = INT_MAX);
    // When `cost` asks for more Materials or Gold than the town holds, works
    // at getting the first it lacks (`started` says whether something was
    // started) and is true; false when the town holds both.
    bool getLackingGoods(const GResourceMap& cost, bool& started);
    [[nodiscard]] bool produces(const GBuildingConfig* type, CName resource) const;
    // Pulls a building down to free its place for a `wanted`, one of (or
    // on the way to) `keep`.
    bool makeRoom(const CArray<CName>& keep, CName wanted);
    void collectPiles();
    // Gets the services a `type` on `place` needs started; `noPlace` is set
    // when no provider can go anywhere that would do.
    bool provideServices(GBuildingNode* place, const GBuildingConfig* type, bool& noPlace);

    // The free place where a new `type` does the most good (null: none).
    [[nodiscard]] GBuildingNode* bestPlaceFor(const GBuildingConfig* type, const CArray<CName>& placeNames) const;
    // A building the town hall would pull down (now, or once it has the
    // cost), not waited on by the player's own plans.
    [[nodiscard]] bool mayPullDown(const GBuildingNode* spot) const;
    // A building that may be pulled down to make room.
    [[nodiscard]] bool isFreeable(const GBuildingNode* spot) const;
    // Whether `provider` on `spot` would serve every place the building
    // there serves with `area`, and more: the smaller one gives way.
    [[nodiscard]] bool widens(const GBuildingNode* spot, const GBuildingConfig* provider, CName area) const;
    // A bigger building, or a provider whose every client is served by
    // another too, that may be pulled down when no small one stands where
    // a needed provider must go.
    [[nodiscard]] bool isReplaceable(const GBuildingNode* spot) const;
    // Whether the building on `place` counts (or will count, levelled up)
    // for a building objective of the group under way that has no building
    // to spare.
    [[nodiscard]] bool isNeeded(const GBuildingNode* place) const;
    // Clears what lies on the road while a building place is cut off; true
    // when something was started.
    bool clearBlockers();
    // Whether `steps` level-ups from `type` on `place` can get the services
    // they need (there, or from a free place nearby).
    [[nodiscard]] bool canBeServed(const GBuildingNode* place, const GBuildingConfig* type, int steps) const;
    [[nodiscard]] bool isAllowed(const GBuildingConfig* type) const;
    [[nodiscard]] bool isBuildable(const GBuildingConfig* type) const;
    [[nodiscard]] GBuildingConfig* nextType(const GBuildingConfig* type) const;
    // Steps up the line from `from` until one of `types`; -1 when none.
    [[nodiscard]] int stepsTo(const GBuildingConfig* from, const CArray<CName>& types) const;
    [[nodiscard]] bool isEmptyPlace(const GBuildingNode* place) const;
    [[nodiscard]] bool isIdle(const GBuildingNode* place) const;
    // An empty, idle, reachable place not kept for another type.
    // Whether the only free place the railway passes is kept for a station
    // the town does not have yet.
    [[nodiscard]] bool keptForStation() const;
    [[nodiscard]] bool isFreeFor(const GBuildingNode* place, const GBuildingConfig* type) const;
    [[nodiscard]] bool isPending(const CArray<CName>& types) const;
    // Whether `type` is a unique building the town has, standing or going
    // up.
    [[nodiscard]] bool hasUnique(const GBuildingConfig* type) const;
    [[nodiscard]] bool covers(const GBuildingNode* provider, const GBuildingConfig* providerType,
                              const GBuildingNode* place, CName area) const;
    [[nodiscard]] bool hasService(const GBuildingNode* place, CName area) const;
    // Whether `type` on `place` has its services as the world counts them:
    // any one of its RequiredServeAreas there or on its way (a type that
    // requires none always has). While the player wants every service,
    // every one of them.
    [[nodiscard]] bool isServed(const GBuildingNode* place, const GBuildingConfig* type) const;
    [[nodiscard]] int resource(const char* name) const;
    void note(const std::string& line);
    // The town hall's money and gold, the level's income, guests and
    // happiness, for the trace.
    void noteTotals(const std::string& when);

    AutoPlayWorld& m_world;
    AutoPlayScreen m_screen;
    GGameLevelScene* m_level = nullptr;
    GMajorOfficeNode* m_townHall = nullptr;
    // The town hall's gate, as the play screen asks and commands it.
    IPlayTownHall* m_gate = nullptr;
    LevelConfiguration* m_rules = nullptr;
    ObjectsConfiguration* m_objects = nullptr;
    // Places with a build or level-up started and the type they will hold.
    std::map<GBuildingNode*, CName> m_pending;
    // Places pulled down for a building and the type they are kept for.
    std::map<GBuildingNode*, CName> m_reserved;
    std::string m_wait;
    std::string m_tracedWait;
    // Set while the objective under way waits for money, materials or
    // workers, which the next objectives must then leave alone.
    bool m_saving = false;
    // Set while the stage under way asks for happiness: the player then
    // wants every service a house names, not just one, for each provider
    // around a house pleases its people.
    bool m_everyService = false;
    // Game time of the last action or group change (ms).
    uint64_t m_lastAction = 0;
    // The most workers seen at home and on their way back at once: the
    // level's workforce, which comes home after every job.
    int m_workforce = 0;
    int m_trades = 0;
    int m_hires = 0;
    int m_upgrades = 0;
    int m_features = 0;
    // Paydays seen in the group under way, and in each group ended.
    int m_paydays = 0;
    std::vector<int> m_groupPaydays;
    float m_lastDayTime = 0.0f;
    // The build lists' entries of the level.
    CArray<GBuildListEntry> m_buildList;
    // Game time spent waiting for workers all at work since the last order
    // (ms).
    uint64_t m_workersWaitMs = 0;
    // The groups' times as they end (ms), the group last seen and its
    // elapsed time then.
    std::vector<int> m_groupElapsed;
    int m_lastIndex = -1;
    int m_lastElapsed = 0;
    AutoPlayStyle m_style = AutoPlayStyle::Full;
    AutoPlayPace m_pace = AutoPlayPace::Person;
    // Game time of the last look (ms).
    uint64_t m_lastLook = 0;
    bool m_stopBelowTop = false;
    int m_stopAtGroup = -1;
    bool m_trace = false;
};
