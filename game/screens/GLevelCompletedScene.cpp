/*
 * Shows the result of a finished level that setLevelScene hands over. Each time the screen is
 * shown it builds a 0-to-1 time bar with one checkpoint per objectives group, sized by that
 * group's share of the level time, and sets the title and the count of stages passed. update moves
 * the bar by elapsed time times m_speed and reveals one group result whenever the bar passes the
 * next group end. After the last group, the rank, the town hall note and the OK button appear. A
 * click elsewhere speeds up the replay, and OK, Escape or Return continue to the intro.
 */
#include "game/screens/GLevelCompletedScene.h"

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GGameApplication.h"
#include "game/app/GIntroScene.h"
#include "game/app/GSoundCues.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/nodes/GProgressBarWithCheckpointsNode.h"
#include "game/screens/GScreenServices.h"
#include "game/world/IPlayLevel.h"

namespace {

CStringW decimal(int32_t value) { return CStringW() + value; }

// Without a dictionary, the bare argument is shown.
CStringW formatText(const char* key, const CStringW& argument) {
    const CDictionary* texts = dictionary();
    return texts ? texts->format(key, argument, CStringW(), CStringW(), CStringW()) : argument;
}

} // namespace

GLevelCompletedScene::GLevelCompletedScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

GLevelCompletedScene::~GLevelCompletedScene() = default;

BaseNode* GLevelCompletedScene::create(const CObjectName& name) {
    return new GLevelCompletedScene(name, nullptr, nullptr);
}

const CStringW& GLevelCompletedScene::getTypeName() const {
    static const CStringW name(u"GLevelCompletedScene");
    return name;
}

const CStringW& GLevelCompletedScene::getClassName() const { return GLevelCompletedScene::getTypeName(); }

BaseNode* GLevelCompletedScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GLevelCompletedScene>(parent, sceneManager);
}

void GLevelCompletedScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

// Caches the controls by name. Any of them may be null, and each is tested before use.
void GLevelCompletedScene::onLoaded() {
    m_sceneNode = findChild(CName("Scene"), 1);
    if (!m_sceneNode)
        return;
    m_timeBar = nodeCast<GProgressBarWithCheckpointsNode>(m_sceneNode->findChild(CName("TimeProgressBar"), 1));
    m_titleText = nodeCast<TextNode>(m_sceneNode->findChild(CName("TitleText"), 1));
    m_okButton = nodeCast<ButtonNode>(m_sceneNode->findChild(CName("OkButton"), 1));
    BaseNode* numbers = m_sceneNode->findChild(CName("NumbersControl"), 1);
    m_numberText = numbers ? nodeCast<TextNode>(numbers->findChild(CName("Nomber"), 1)) : nullptr;
    BaseNode* arrow = m_sceneNode->findChild(CName("ArrowControl"), 1);
    m_rankText = arrow ? nodeCast<TextNode>(arrow->findChild(CName("RangText"), 1)) : nullptr;
    m_townHallText = nodeCast<TextNode>(m_sceneNode->findChild(CName("HQText"), 1));
}

void GLevelCompletedScene::setLevelScene(BaseNode* levelScene) {
    m_levelScene = CRefHandle<BaseNode>::share(levelScene);
}

// Returns null when no level is set or the level is not an IPlayLevel, and the steps that depend
// on the level are then skipped.
IPlayLevel* GLevelCompletedScene::level() const { return dynamic_cast<IPlayLevel*>(m_levelScene.get()); }

int32_t GLevelCompletedScene::groupCount() const {
    const IPlayLevel* finished = level();
    const LevelConfiguration* configuration = finished ? finished->getLevelConfiguration() : nullptr;
    return configuration ? int32_t(configuration->getGroupCount()) : 0;
}

// Each fraction is a group's time over the level's total: times 30 and 10 with a total of 40 give
// 0.75 and 0.25. A missing group counts as 0.
CArray<float> GLevelCompletedScene::groupFractions(const LevelConfiguration& configuration) {
    CArray<float> fractions;
    const uint32_t count = configuration.getGroupCount();
    const int total = configuration.getTotalTime();
    for (uint32_t i = 0; i < count; ++i) {
        const ObjectivesGroup* group = configuration.getGroup(i);
        // A level whose groups take no time at all shares the bar evenly.
        fractions.push_back(total == 0 ? 1.0f / float(count) : float(group ? group->Time : 0) / float(total));
    }
    return fractions;
}

const char16_t* GLevelCompletedScene::rankText(LevelRank rank) { return rank == RankTop ? u"%Rang%" : u"%Rang_Gamer%"; }

// The checks run in order: before the upgrade level the town hall comes later, at that level it
// opens, and after it the note says whether the rank earned a point.
const char* GLevelCompletedScene::townHallNoteKey(int32_t levelIndex, bool topRank, int32_t hqLevel) {
    const GTownHallJourney journey{hqLevel};
    if (!journey.isOpen(levelIndex))
        return "LevelEnd_HQLater";
    if (journey.opensWith(levelIndex))
        return "LevelEnd_HQOpens";
    return journey.earnsPoint(levelIndex, topRank ? RankTop : RankPassed) ? "LevelEnd_HQPoint" : "LevelEnd_HQNoPoint";
}

void GLevelCompletedScene::setNumberText(int32_t passed) {
    if (m_numberText)
        m_numberText->setText(formatText("number_etaps", decimal(passed) + u"/" + decimal(groupCount())));
}

// The base result is ignored and the event is never consumed. The setup below runs only when this
// screen is shown and has both a time bar and a finished level.
bool GLevelCompletedScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    (void)GBaseSceneNode::onNavigationStarted(event);
    if (isShownBy(event))
        m_musicDue = true;
    IPlayLevel* finished = level();
    if (!isShownBy(event) || !m_timeBar || !finished)
        return false;
    // OK shows once it can be pressed.
    showOkButton(false);
    if (m_titleText)
        m_titleText->setText(formatText("Level_End", decimal(finished->getLevelNumber())));
    m_timeBar->setMinValue(0.0f);
    m_timeBar->setMaxValue(1.0f);
    m_timeBar->clearCheckpoints();
    const GlobalConfig* config = globalConfig();
    m_barTime = config ? config->LevelCompletedProgressBarTime : DefaultBarTimeMs;
    // A file that leaves the time out (or gives none) would divide by nothing.
    if (m_barTime <= 0)
        m_barTime = DefaultBarTimeMs;
    m_groupEnds.clear();
    m_groupResults.clear();
    m_nextGroup = 0;
    m_passed = 0;
    m_elapsed = 0;
    const LevelConfiguration* configuration = finished->getLevelConfiguration();
    if (configuration) {
        // Group ends are running sums of the fractions, for example 0.75 and then 1.0, and update
        // compares the bar's value with the first end still left.
        float end = 0.0f;
        for (float fraction : groupFractions(*configuration)) {
            m_timeBar->addCheckpointTime(fraction);
            end += fraction;
            m_groupEnds.push_back(end);
        }
    }
    if (const CArray<uint8_t>* results = finished->getGroupResults())
        m_groupResults = *results;
    // Missing results are padded as passed (1) when the level has no clock, and as failed (0)
    // otherwise or when there is no configuration.
    const uint8_t unfinished = configuration && !configuration->IsClockOn ? 1 : 0;
    while (m_groupResults.size() < uint32_t(groupCount()))
        m_groupResults.push_back(unfinished);
    // The count is the level's from the first frame; the bar replays how it
    // came about.
    const int32_t passed = stagesInTime(m_groupResults, groupCount());
    setNumberText(passed);
    m_timeBar->layoutCheckpoints();
    m_timeBar->setValue(0.0f);
    // Nothing to replay: the player may go on at once.
    if (m_groupEnds.empty())
        showOkButton(true);
    return false;
}

// The not-saved box is tried each time the screen is shown, until tellProgressNotSaved reports
// that it was shown.
bool GLevelCompletedScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    if (GBaseSceneNode::onNavigationFinished(event))
        return true;
    // Told once: the box closes back onto this screen.
    if (isShownBy(event) && !m_progressSaved && tellProgressNotSaved(*this))
        m_progressSaved = true;
    return false;
}

bool GLevelCompletedScene::update(uint32_t elapsed) {
    (void)GBaseSceneNode::update(elapsed);
    startMusicAfterFanfare();
    // With a bar time of 2000 ms at normal speed, 1500 ms give 0.75, which reaches a first group
    // end of 0.75. The bar stops moving once every end has been passed.
    m_elapsed += int32_t(elapsed) * m_speed;
    if (m_groupEnds.empty())
        return true;
    const float f = float(m_elapsed) / float(m_barTime);
    if (m_timeBar)
        m_timeBar->setValue(f);
    // One result per update, however many group ends the bar has passed.
    if (m_groupEnds[0] <= f)
        showNextGroupResult();
    return true;
}

// Waits until the fanfare cue stops, then starts the music once with a fade-in.
void GLevelCompletedScene::startMusicAfterFanfare() {
    CSoundCueManager* cues = m_musicDue ? findSoundCueManager() : nullptr;
    if (!cues || cues->isCuePlaying(soundCueName(GSoundCue::LevelCompleted)))
        return;
    m_musicDue = false;
    (void)cues->play(soundCueName(GSoundCue::LevelCompletedMusic), true, MusicFadeInMs);
}

// A result of 1 marks the checkpoint passed and counts it; any other value marks it failed. The
// closing steps run only after the last group end.
void GLevelCompletedScene::showNextGroupResult() {
    if (m_timeBar && m_nextGroup < int32_t(m_groupResults.size())) {
        if (m_groupResults[m_nextGroup] == 1) {
            ++m_passed;
            m_timeBar->setCheckpointPassedOk(uint32_t(m_nextGroup));
        } else {
            m_timeBar->setCheckpointPassedFail(uint32_t(m_nextGroup));
        }
    }
    ++m_nextGroup;
    m_groupEnds.erase(0);
    if (!m_groupEnds.empty())
        return;
    // The rank the level earned, as the profile records it.
    const IPlayLevel* finished = level();
    const LevelConfiguration* configuration = finished ? finished->getLevelConfiguration() : nullptr;
    // A level without a configuration is ranked as if its clock were on.
    const LevelRank rank = rankFor(groupCount(), m_passed, !configuration || configuration->IsClockOn);
    if (m_rankText && m_levelScene)
        m_rankText->setText(CStringW(rankText(rank)));
    if (finished && m_townHallText) {
        const GlobalConfig* config = globalConfig();
        const int32_t hqLevel = config ? config->AllowHQUpgradeFromLevel : 0;
        // The level number is passed as a zero-based index, and the upgrade level is the argument
        // of the text.
        m_townHallText->setText(
            formatText(townHallNoteKey(finished->getLevelNumber() - 1, rank == RankTop, hqLevel), decimal(hqLevel)));
    }
    if (m_sceneNode)
        m_sceneNode->applyStateRecursive(CName("Rank"), nullptr);
    // The count has stood at its figure from the start; it beats once as the
    // bar that replays it reaches its end, when some stage was passed in time.
    if (BaseNode* numbers = m_sceneNode && m_passed > 0 ? m_sceneNode->findChild(CName("NumbersControl"), 1) : nullptr)
        numbers->applyStateRecursive(CName("PassedOk"), nullptr);
    showOkButton(true);
}

void GLevelCompletedScene::showOkButton(bool shown) {
    if (!m_okButton)
        return;
    m_okButton->setEnabled(shown);
    m_okButton->setVisible(shown);
}

// OK continues. Any other click that the base class leaves alone switches the replay to FastSpeed
// and shows OK at once.
bool GLevelCompletedScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (control && control == m_okButton) {
        continueAfterLevel();
        return true;
    }
    m_speed = FastSpeed;
    showOkButton(true);
    return false;
}

// Escape and Return continue even while OK is still hidden.
bool GLevelCompletedScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    const int32_t key = event->getKeyCode();
    if (key != CEventKey::KeyEscape && key != CEventKey::KeyReturn)
        return false;
    continueAfterLevel();
    return true;
}

// Needs a current player. The follow-up is taken from the profile first, the profile is then saved
// with whatever that changed, and the intro opens in the follow-up's mode with its comic path.
void GLevelCompletedScene::continueAfterLevel() {
    CProfileParameters* player = currentPlayer();
    if (!player)
        return;
    GGameApplication* game = GGameApplication::instance();
    const GlobalConfig* config = globalConfig();
    const GLevelFollowUp followUp = takeLevelFollowUp(*player, game ? game->getComicsConfiguration() : nullptr,
                                                      config ? config->AllowHQUpgradeFromLevel : 0);
    (void)player->save();
    (void)goToIntro(introModeOf(followUp), CStringW(followUp.comicPath), 0);
}
