/*
 * Lookups from the engine or game singleton to one of its managers, each returning null at the
 * first missing link. Also a one-button save warning and a matrix inverse with a zero fallback.
 */
#include "game/screens/GScreenServices.h"

#include "engine/content/CProfileManager.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CMat4.h"
#include "engine/scene/SceneNode.h"
#include "game/app/GGameApplication.h"

#include <array>

CProfileManager* profileManager() {
    CEngine* engine = findEngineInstance();
    return engine ? engine->getProfileManager() : nullptr;
}

CProfileParameters* currentPlayer() {
    CProfileManager* profiles = profileManager();
    return profiles ? profiles->getActiveProfile() : nullptr;
}

CDictionary* dictionary() { return CEngineManagers::instance().getDictionary(); }

GlobalConfig* globalConfig() {
    GGameApplication* game = GGameApplication::instance();
    return game ? game->getGlobalConfig() : nullptr;
}

// The result only says whether a box appeared, not what the player pressed.
bool tellProgressNotSaved(SceneNode& screen) {
    CArray<CStringW> buttons;
    buttons.push_back(CStringW(u"%OkBtn%"));
    return screen.showMessageBox(CName("MessageBox1Button"), buttons, CStringW(u"%Warning%"),
                                 CStringW(u"%ProgressSaveFailed%")) != nullptr;
}

// When computeInverse reports failure, the result is replaced by sixteen zeros, so a singular
// matrix, such as one with a zero row, maps to the zero matrix.
CMat4 inverseOrZero(const CMat4& matrix) {
    CMat4 inverse;
    if (!matrix.computeInverse(inverse))
        inverse = CMat4(std::array<float, 16>{});
    return inverse;
}
