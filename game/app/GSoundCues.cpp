/*
 * Maps each GSoundCue to its interned name through a table that is built on the first call.
 */
#include "game/app/GSoundCues.h"

CName soundCueName(GSoundCue cue) {
    // Entries follow the enum's order exactly, because the enum value is the index. A new cue
    // needs its name at the same position here and kSoundCueCount raised by one.
    static const CName names[kSoundCueCount] = {
        CName("ObjectivesWindow"),
        CName("TutorialWindow"),
        CName("ButtonMissed"),
        CName("ButtonClick"),
        CName("ButtonOver"),
        CName("ObjFound"),
        CName("ComicsMusic"),
        CName("MenuMusic"),
        CName("MainMenuAmbient"),
        CName("Building"),
        CName("Upgrading"),
        CName("Destroying"),
        CName("FeatureCommercial"),
        CName("FeatureFactory"),
        CName("TimedActionEnd"),
        CName("AlmostEnd"),
        CName("TimeOver"),
        CName("LevelCompleted"),
        CName("LevelCompletedMusic"),
        CName("Income"),
        CName("MaterialsDelivered"),
        CName("WorkersTrained"),
        CName("Broken"),
        CName("MoneyLetter"),
        CName("SoundVolumeChange"),
    };
    const auto index = uint32_t(cue);
    // A value cast from outside the enum, 25 or more, gives an empty CName.
    return index < kSoundCueCount ? names[index] : CName();
}
