#pragma once

class CDictionary;
class CMat4;
class CProfileManager;
class CProfileParameters;
class GlobalConfig;
class SceneNode;

// What the screens between levels reach of the game and the engine; each is
// null when the game or the engine has none.
[[nodiscard]] CProfileManager* profileManager();
[[nodiscard]] CProfileParameters* currentPlayer();
[[nodiscard]] CDictionary* dictionary();
[[nodiscard]] GlobalConfig* globalConfig();

// Tells the player over `screen`, in a message box, that the progress could
// not be saved (the disk full or the file out of reach): the game plays on
// and saves again at the next chance. False when no box could be shown.
bool tellProgressNotSaved(SceneNode& screen);

// The inverse of `matrix`, or all zeros when it has none.
[[nodiscard]] CMat4 inverseOrZero(const CMat4& matrix);
