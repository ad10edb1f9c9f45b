/*
 * Runs gameMain on the arguments after the program name, ending the process at quit.
 */
#include "game/app/main/GameMain.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    GameMainOptions options;
    options.endProcessAtQuit = true;
    return gameMain(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), options);
}
