#include "tools/autoplay/AutoPlayHands.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>

namespace {

// The paces' figures: a look at most every lookMs; then findMs to find the
// place on the screen, and clickMs a click.
constexpr struct {
    AutoPlayPace pace;
    const char* name;
    AutoPlayTiming timing;
} kPaces[] = {
    {AutoPlayPace::Person, "person", {1000, 2000, 1500}},
    {AutoPlayPace::Newcomer, "newcomer", {1000, 3000, 2500}},
    {AutoPlayPace::Unpaced, "unpaced", {250, 0, 0}},
};

// The casual player looks at the town this often, whatever its pace.
constexpr uint32_t kCasualLookMs = 5000;

// The clicks of each kind on the play screen, in the kinds' order: the click
// on the place opens its page (an empty place's building groups, a
// building's page, a producer's orders, the town hall's workers, a
// station's offers), then the page's own.
constexpr struct {
    GPlayerCommand::Kind kind;
    int clicks;
} kClicks[] = {
    {GPlayerCommand::Build, 3},         // the place, the group's button, the list's entry
    {GPlayerCommand::LevelUp, 2},       // the building, Improve
    {GPlayerCommand::UniqueUpgrade, 2}, // the building, the upgrade's button
    {GPlayerCommand::Produce, 2},       // the producer, the order
    {GPlayerCommand::Feature, 1},       // the building: the click starts it
    {GPlayerCommand::Repair, 2},        // the building, Repair
    {GPlayerCommand::Restore, 2},       // the building, Restore
    {GPlayerCommand::Destroy, 2},       // the building, Pull down
    {GPlayerCommand::Cancel, 2},        // the building, the abort button
    {GPlayerCommand::Clear, 1},         // the place by the road
    {GPlayerCommand::Guide, 1},         // the place by the road
    {GPlayerCommand::Hire, 2},          // the town hall, the offer
    {GPlayerCommand::Trade, 2},         // the station, the offer
};

constexpr bool clicksInKindOrder() {
    for (int i = 0; i < int(std::size(kClicks)); ++i)
        if (kClicks[i].kind != i || kClicks[i].clicks < 1)
            return false;
    return true;
}
static_assert(std::size(kClicks) == size_t(GPlayerCommand::KindCount), "the clicks of every kind");
static_assert(clicksInKindOrder(), "the rows in the kinds' order, each of one click or more");

int gapMs(uint64_t from, uint64_t to) { return int(std::min<uint64_t>(to - from, INT_MAX)); }

} // namespace

AutoPlayTiming timingOf(AutoPlayPace pace) {
    for (const auto& row : kPaces)
        if (row.pace == pace)
            return row.timing;
    return {};
}

bool paceNamed(const std::string& name, AutoPlayPace& pace) {
    for (const auto& row : kPaces)
        if (name == row.name) {
            pace = row.pace;
            return true;
        }
    return false;
}

int clicksOf(GPlayerCommand::Kind kind) {
    return unsigned(kind) < unsigned(GPlayerCommand::KindCount) ? kClicks[kind].clicks : 1;
}

AutoPlayHands::AutoPlayHands(AutoPlayPace pace, bool casual) : m_pace(pace), m_timing(timingOf(pace)) {
    if (casual)
        m_timing.lookMs = kCasualLookMs;
}

bool AutoPlayHands::mayLook(uint64_t now) const {
    return !m_holding && (m_lookAt < 0 || now >= uint64_t(m_lookAt) + m_timing.lookMs);
}

void AutoPlayHands::look(uint64_t now) {
    if (m_lookAt >= 0) {
        const int gap = gapMs(uint64_t(m_lookAt), now);
        m_leastLookGapMs = m_leastLookGapMs < 0 ? gap : std::min(m_leastLookGapMs, gap);
    }
    m_lookAt = int64_t(now);
    m_lookTook = false;
}

bool AutoPlayHands::take(AutoPlayTask task, int clicks, uint64_t now) {
    // A person's hands do one thing at a time, chosen at a look.
    if (paced() && (m_holding || m_lookTook || m_lookAt < 0 || uint64_t(m_lookAt) != now)) {
        ++m_hurried;
        return false;
    }
    m_task = std::move(task);
    m_holding = true;
    m_lookTook = true;
    m_clicks = std::max(clicks, 1);
    m_clicksMade = 0;
    m_takenAt = now;
    return true;
}

uint64_t AutoPlayHands::nextClickAt() const {
    return m_takenAt + m_timing.findMs + uint64_t(m_clicksMade + 1) * m_timing.clickMs;
}

bool AutoPlayHands::clicked() {
    ++m_clicksMade;
    return m_clicksMade >= m_clicks;
}

AutoPlayLanding AutoPlayHands::landing(uint64_t now) const {
    AutoPlayLanding landing;
    landing.lookedAt = m_takenAt;
    landing.at = now;
    landing.clicks = m_clicks;
    landing.letter = m_task.letter != nullptr;
    landing.command = m_task.command;
    return landing;
}

AutoPlayLanding AutoPlayHands::end(End how, uint64_t now) {
    const AutoPlayLanding done = landing(now);
    if (how == End::Given) {
        if (m_lastGivenAt >= 0) {
            const int gap = gapMs(uint64_t(m_lastGivenAt), now);
            m_leastGapMs = m_leastGapMs < 0 ? gap : std::min(m_leastGapMs, gap);
        }
        m_lastGivenAt = int64_t(now);
    } else if (how == End::Lost) {
        ++m_lost;
    }
    m_holding = false;
    m_task = AutoPlayTask();
    return done;
}
