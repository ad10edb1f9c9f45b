// Frames per second of the main menu standing still, on the game's own
// assets and the machine's clock, where the system refuses the swap interval
// (software OpenGL, many virtual machines and remote desktops): the window
// on SDL's offscreen driver, OpenGL through a context that answers every
// swap interval with a refusal, null sound.
//
//   BM_StillMenu/vsync       the "VSync" option on (the default): the device
//                            paces the frames to the display's rate (60 when
//                            the display does not tell it, as here)
//   BM_StillMenu/vsync_off   the option off: only the 10 ms update interval
//                            holds the frames down
//
// Each runs the main loop for two seconds of wall time once the menu has
// settled (a brief run: half a second). Counters: frames per second, and the processor time the process
// (all its threads, the GL rasteriser's too) and its main thread used, in
// per cent of one core.
#include "bench/support/BenchLength.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CLog.h"
#include "engine/core/CStringW.h"
#include "engine/device/CWindowDevice.h"
#include "engine/device/CWindowGLContext.h"
#include "engine/platform/CPlatformWindow.h"
#include "engine/platform/CPlatformWindowContext.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/OpenGLDriver.h"
#include "game/app/GGameApplication.h"
#include "game/app/main/GGameClasses.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The window's context, refusing the swap interval.
class RefusingContext : public CWindowGLContext {
public:
    using CWindowGLContext::CWindowGLContext;
    [[nodiscard]] bool setSwapInterval(int32_t) override { return false; }

protected:
    ~RefusingContext() override = default;
};

// The device on the machine's clock, drawing through OpenGL as on a machine
// without Direct3D, its context refusing the swap interval.
class RefusingDevice : public CWindowDevice {
public:
    RefusingDevice() : CWindowDevice(CEngineCreationParams()) {}

protected:
    ~RefusingDevice() override = default;
    [[nodiscard]] IGraphicsDriver* makeOpenGLDriver() override {
        std::string error;
        std::unique_ptr<CPlatformWindowContext> context =
            getWindow()->createGLContext(PlatformGLContextParams{}, &error);
        if (!context)
            return nullptr;
        CRefHandle<RefusingContext> shared(new RefusingContext(std::move(context)));
        return createOpenGLDriver(getCreationParams(), getFileSystem(), shared.get(), getClock());
    }
    [[nodiscard]] IGraphicsDriver* makeDirect3D9Driver() override { return nullptr; }
    [[nodiscard]] IGraphicsDriver* makeDirect3D8Driver() override { return nullptr; }
};

// How long the menu's entrance and the measurement each run.
std::chrono::milliseconds runLength() { return std::chrono::milliseconds(benchBrief() ? 500 : 2000); }

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// Processor time used so far by the whole process and by the calling thread.
void cpuTimes(double& process, double& thread) {
    rusage usage{};
    (void)getrusage(RUSAGE_SELF, &usage);
    process = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    (void)getrusage(RUSAGE_THREAD, &usage);
    thread = seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The game in a folder of its own whose "assets" is the repository's, with
// one player, on the main menu.
class MenuSandbox {
public:
    MenuSandbox() {
        m_previous = fs::current_path();
        m_path = fs::temp_directory_path() / ("bm_pacing_" + std::to_string(::getpid()));
        fs::create_directories(m_path);
        fs::create_directory_symlink(fs::path(BM_SOURCE_DIR) / "assets", m_path / "assets");
        fs::current_path(m_path);
        setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        CLog::instance()->setThreshold(CLog::Error);
    }
    ~MenuSandbox() {
        stop();
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }

    // Starts the game with the "VSync" option as given and runs it until the
    // main menu has settled.
    bool startOnTheMenu(bool vsync) {
        if (!start())
            return false;
        CProfileManager* profiles = m_game->getEngine()->getProfileManager();
        if (!profiles->addProfile(CStringW(u"Ada")) || !profiles->setActiveProfile(0))
            return false;
        CProfileParameters* player = profiles->getActiveProfile();
        player->setBool("PlayFirstComics", false);
        (void)player->save();
        profiles->getCommonProfile()->setBool("VSync", vsync);
        if (!profiles->saveCommonProfile() || !profiles->saveUserProfiles())
            return false;
        // Started again, the window is made with the option.
        stop();
        if (!start())
            return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!onTheMenu())
            if (std::chrono::steady_clock::now() > until || !m_game->run())
                return false;
        // The menu's own entrance plays out.
        return runFor(runLength());
    }

    bool runFor(std::chrono::steady_clock::duration length) {
        const auto until = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < until)
            if (!m_game->run())
                return false;
        return true;
    }

    [[nodiscard]] GGameApplication* game() const { return m_game; }

private:
    bool start() {
        m_device.reset(new RefusingDevice);
        setEngineInstance(m_device.get());
        GGameOptions options;
        options.registerStartClasses = &registerStartClasses;
        options.registerAllClasses = &registerAllGameClasses;
        m_game = new GGameApplication(options);
        return m_game->init(CStringW());
    }
    void stop() {
        if (m_game)
            m_game->release();
        m_game = nullptr;
        m_device.reset();
    }
    [[nodiscard]] bool onTheMenu() const {
        SceneManager* scenes = m_game->getSceneManager();
        SceneNode* scene = scenes->getCurrentScene();
        return scene && scene->getName() == CName("MainMenuScene") && scenes->getPendingTransitionCount() == 0;
    }

    fs::path m_path;
    fs::path m_previous;
    CRefHandle<CEngine> m_device;
    GGameApplication* m_game = nullptr;
};

void stillMenu(benchmark::State& state, bool vsync) {
    MenuSandbox sandbox;
    if (!sandbox.startOnTheMenu(vsync)) {
        state.SkipWithError("the game did not reach its menu");
        return;
    }
    double frames = 0.0;
    double wall = 0.0;
    double processCpu = 0.0;
    double mainCpu = 0.0;
    for (auto _ : state) {
        const uint64_t framesBefore = sandbox.game()->getFramesDrawn();
        double process0 = 0.0;
        double thread0 = 0.0;
        cpuTimes(process0, thread0);
        const auto t0 = std::chrono::steady_clock::now();
        if (!sandbox.runFor(runLength())) {
            state.SkipWithError("the game stopped");
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        double process1 = 0.0;
        double thread1 = 0.0;
        cpuTimes(process1, thread1);
        frames += double(sandbox.game()->getFramesDrawn() - framesBefore);
        wall += std::chrono::duration<double>(t1 - t0).count();
        processCpu += process1 - process0;
        mainCpu += thread1 - thread0;
    }
    state.counters["frames_per_s"] = frames / wall;
    state.counters["process_cpu_%"] = 100.0 * processCpu / wall;
    state.counters["main_thread_cpu_%"] = 100.0 * mainCpu / wall;
}

void BM_StillMenu_vsync(benchmark::State& state) { stillMenu(state, true); }
void BM_StillMenu_vsyncOff(benchmark::State& state) { stillMenu(state, false); }

} // namespace

BENCHMARK(BM_StillMenu_vsync)->Name("BM_StillMenu/vsync")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_StillMenu_vsyncOff)->Name("BM_StillMenu/vsync_off")->Unit(benchmark::kSecond)->Iterations(1);
