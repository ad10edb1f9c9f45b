# What the scripts that run the Windows test programs through wine share,
# sourced from the repository's root (scripts/windows-test.sh,
# scripts/wine-exit-stress.sh):
#
#   wine_tests_chosen        sets `targets` (the programs to build) and
#                            `selection` (ctest arguments choosing them) as CI
#                            runs them, and the GoogleTest filters of the
#                            programs that run only some of their tests
#   wine_session_start LOG   starts a private X server, the wine prefix in
#                            build/windows, one wineserver and wine's desktop,
#                            their output to LOG; exports DISPLAY, WINEPREFIX,
#                            WINEDEBUG and the application-data folders
#   wine_session_stop        stops the wineserver (and with it every wine
#                            program), then the X server, by its process id
#
# Wine's output goes to files, never into a pipe: a helper it leaves running
# would keep the pipe open.

wine_tests_chosen() {
    targets=(brindlemoor test_engine_platform test_engine_io test_engine_sound test_engine_nodes test_engine_device
        test_engine_video test_engine_video_gl21 test_game_app test_game_screens test_game_play)
    selection=(-R '^win\.(platform|io|sound|nodes|device|video|app|screens|play)\.')
    if [ -z "${BM_GTEST_FILTER+set}" ]; then
        # Of the nodes, only the sound node's tests; of the play screen's, the
        # walks of the first two levels by mouse, compared with their
        # Direct3D 9 pictures (the second's train, lumber mill, lists and
        # improved houses are not in the first).
        export BM_GTEST_FILTER_nodes='SoundNode.*'
        export BM_GTEST_FILTER_play='PlayLevelRun.ANewPlayerPlaysTheFirstLevelToTheEndByMouse:PlayLevelRun.APlayerPlaysTheSecondLevelToTheEndByMouse'
        # Of the game's screens, what Windows does differently: each kind of
        # screen drawn in a Windows window beside its picture (the menu's, the
        # options', the comic's, the result's, the map's, the town hall's,
        # through OpenGL as the pictures were drawn; the players' through the
        # driver the system offers first), the keys typed into a name, the
        # window's modes, the sounds, and the files (profiles and settings
        # saved, read back after a restart, or refused by the system). The
        # test programs are made of the sources of those tests only
        # (WINDOWS_SOURCES in their CMakeLists.txt). The flows between the screens,
        # the journeys through the first levels and every level's stage start
        # are the same code on both systems, and wine runs the programs that
        # share its desktop one at a time: they run on Linux only.
        local linux_only=(
            'EveryLevel/StageStart.*' 'Journey.*' 'TownRun.*' 'GuideTip.*' 'TownHallTutorial.*' 'MainMenuGreeting.*'
            'BetweenLevels.TheTownsAlongTheJourneyAsAPlayerFirstSeesThem'
            'BetweenLevels.TheGuideFetchesThePileByTheRoadAndSaysHowTheFirstTime'
            'BetweenLevels.TheResultLeadsToTheComicTheTownHallTheMapOrAfterTheLastLevelTheMenu'
            'BetweenLevels.TheMapsGreetingGoesOnWithAClickAnywhereOrOnceReadAndThatClickDoesNothingElse'
            'BetweenLevels.TheDeveloperUnlockKey*' 'BetweenLevels.AClickOnTheWindowHurriesTheReplay*'
            'BetweenLevels.ANewPlayerSeesOnlyTheFirstLevelOpenOnTheMap'
            'BetweenLevels.TheMapsTutorialStopsListeningWhenTheMapIsLeft'
            'BetweenLevels.TheTownHallButtonShowsFromTheLevelBeforeTheTownHallLevel'
            'BetweenLevels.InTheSecondRoundEveryPartStandsAndThoseBoughtAgainShowTheirFinerForm'
            'BetweenLevels.TheJourneyOnTheMapReachesTheSecondSeason'
            'BetweenLevels.ANewPlayerGoesOnPanelByPanelAndTheLeavingButtonSaysItGoesToTheMap'
            'GMainMenuFlow.TheFinalCreditsRollOnce*' 'GMainMenuFlow.TheCharacterAndTheButterfly*'
            'GMainMenuFlow.NewGameStartsTheFirstComic*' 'GMainMenuFlow.DeveloperKeysWorkOnlyInDeveloperMode'
            'GMainMenuFlow.TheQuitQuestion*' 'GMainMenuFlow.TheLeaveQuestion*' 'GMainMenuFlow.ComingBackWithoutAPlayer*'
            'PlayerScreens.PicturesAreChosenOnEitherPageAndTheShownPageDecides'
            'PlayerScreens.PlayersAreAddedAndTheLastOfThreeDeleted'
            'PlayerScreens.DeletingEveryPlayerLeavesOnlyNewAndTheScreenCannotBeLeft'
            'PlayerScreens.EscWithoutACurrentPlayerMakesTheSelectedOneCurrent'
            'PlayerScreens.ANameIsRefusedWhenEmptyOrTakenAndLeavingCreatesNobody' 'PlayerScreens.TenPlayersAreTheMost'
            'PlayerScreens.OnlyCheckBoxesAmongThePictureButtonsArePictures'
            'PlayerScreens.AClickedPlayerIsTheOnlyRowShownSelected'
            'OptionsScreen.OverALevelSwitchingTheTutorialOn*' 'OptionsScreen.WithoutAPlayerTheControlsChangeNothing')
        local IFS=:
        export BM_GTEST_FILTER_screens="-${linux_only[*]}"
        # The checks of every shipped town's signs, piles and obstacles ask the
        # level data and the game's rules, the same code on both systems: they
        # run on Linux only, as do the loading of every season's levels
        # through the loading screen (the first two levels come here that way
        # in the play screen's walks: the other levels' files are read by the
        # same calls) and the way from New game to the first comic.
        export BM_GTEST_FILTER_app='-ShippedTowns.*:Levels/ShippedSeason.*:NewGame.*:Levels/SeasonThroughTheLoadingScreen.*'
    fi
    if [ "${BM_WINDOWS_TESTS:-}" = all ]; then
        targets=(all)
        selection=()
        unset BM_GTEST_FILTER_nodes BM_GTEST_FILTER_play BM_GTEST_FILTER_screens BM_GTEST_FILTER_app
    fi
}

wine_session_start() {
    local log=$1
    local build
    build="$(pwd)/build/windows"
    export WINEPREFIX="$build/wineprefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="

    # The X server takes a display number no other server holds and says
    # which once it listens (-displayfd): a number chosen here and then
    # started could be taken by another run in between, whose server this
    # run would then use and lose when that run ends.
    local displayfile="$build/xvfb-display"
    : >"$displayfile"
    Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$displayfile" >>"$log" 2>&1 &
    wine_session_xvfb=$!
    wine_session_log=$log
    wine_session_server=""
    local display=""
    for _ in $(seq 100); do
        [ -s "$displayfile" ] && break
        if ! kill -0 "$wine_session_xvfb" 2>/dev/null; then
            echo "wine-session: the X server did not start (see $log)" >&2
            return 1
        fi
        sleep 0.1
    done
    display=$(tr -dc 0-9 <"$displayfile")
    if [ -z "$display" ]; then
        echo "wine-session: the X server gave no display number in 10 s (see $log)" >&2
        return 1
    fi
    export DISPLAY=":$display"

    # The prefix is made (or brought up to date) first, under a wineserver of
    # its own: `wineserver -w` returns when that server has ended, that is
    # when every program of the boot has finished and the registry is on
    # disk. A test started while the boot still ran could find the prefix
    # half made, or start a second boot of its own.
    mkdir -p "$WINEPREFIX"
    wineserver -k >>"$log" 2>&1 || true # one left by an interrupted run
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wine wineboot --init >>"$log" 2>&1
    else
        wine wineboot >>"$log" 2>&1
    fi
    wineserver -w >>"$log" 2>&1
    # Then one persistent wineserver for every test.
    wineserver -p >>"$log" 2>&1
    wine_session_server=started
    # The desktop (wine's explorer) is started by the first program that
    # makes a window, with that program's output: started by a test, it
    # would hold the test's pipe open and ctest would wait for it to the
    # test's time limit. It closes some seconds after the last program on it
    # ends. So a console program waiting on a pipe of ours stays on the
    # desktop for the whole run (it ends when the pipe closes), and the
    # desktop is started here, under it, with the output to the log: the
    # boot's programs start, and rundll32 makes a window (never shown) before
    # it calls a function that does nothing.
    local keeper="$build/desktop-keeper"
    rm -f "$keeper"
    mkfifo "$keeper"
    wine cmd.exe <"$keeper" >>"$log" 2>&1 &
    exec 9>"$keeper"
    wine wineboot >>"$log" 2>&1
    wine rundll32.exe user32.dll,GetDesktopWindow >>"$log" 2>&1
    # Each test's application-data folders: the prefix takes the user's and
    # the shared one from XDG_DATA_HOME and XDG_CONFIG_HOME, which the game's
    # tests set to folders of their own as they do on Linux; the rest use
    # these.
    local appdata="$build/appdata"
    mkdir -p "$appdata/user" "$appdata/common"
    export XDG_DATA_HOME="Z:${appdata//\//\\}\\user" XDG_CONFIG_HOME="Z:${appdata//\//\\}\\common"
    local shell_folders='Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
    wine reg add "HKCU\\$shell_folders" /v AppData /t REG_EXPAND_SZ /d '%XDG_DATA_HOME%' /f >>"$log" 2>&1
    wine reg add "HKLM\\$shell_folders" /v 'Common AppData' /t REG_EXPAND_SZ /d '%XDG_CONFIG_HOME%' /f >>"$log" 2>&1
    # Windows the X server shows without a window manager: wine then waits
    # for none to take or drop them (two seconds each time it hides a shown
    # window; the engine's windows skip that step when they are destroyed).
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1
}

wine_session_stop() {
    exec 9>&- 2>/dev/null || true
    if [ -n "${wine_session_server:-}" ]; then
        wineserver -k >>"$wine_session_log" 2>&1 || true
        wineserver -w >>"$wine_session_log" 2>&1 || true
    fi
    if [ -n "${wine_session_xvfb:-}" ]; then
        kill "$wine_session_xvfb" 2>/dev/null || true
        wait "$wine_session_xvfb" 2>/dev/null || true
    fi
}
