// One frame of a busy late level against the quad batch drawing what that
// frame draws, side by side.
//
// The game's last level (assets/levels/level48) with the game's template
// collection: every building place built (houses of each size, shops, the
// saloon, services, mills, a mine, two stations), the town hall and the
// obstacles on its roads, some 25 buildings in all; 40 workers walking
// between random points of the roads along the level's own paths; a train
// standing at a station; rain falling all the time (200 drops born a second,
// each living three to four seconds). A frame steps the level's scheduler
// 20 ms (the level tick, buildings, walkers, trains, weather), drains the
// scene manager's queue and draws the scene manager, sorted by depth as the
// game's managers do, into the Null driver. The baseline hands the quads a
// frame draws, in the order it draws them (recorded from the batch once the
// level has settled and copied with the materials they point at, since the
// nodes' own quads move as the level goes on), straight to the driver's quad
// batch, and draws the rain's mesh where the frame does.
//   BM_LevelFrame/level   ...
//   BM_LevelFrame/raw     ...
// Read the pair as a ratio: level Time / raw Time (the goal is at most 3).
// Counters: the quads and meshes drawn, the visible nodes the render walk
// goes through, the walkers, trains and buildings, the live drops in the
// measured frames (the fewest and the mean; rain must fall in every one),
// the heap allocations per frame over the whole run (trains come and go,
// walkers turn) and, as "steady allocs/frame", over 50 frames with the train
// standing and the walkers under way, which should make none.
// Run in a release build, for instance:
//   build/release/bench/bench_level --benchmark_min_time=0.5

#include "bench/support/AllocationCount.h"
#include "bench/support/BenchTexture.h"
#include "engine/content/CImageContentProcessor.h"
#include "engine/content/CImageFormatRegistry.h"
#include "engine/content/CPixelImage.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CRandom.h"
#include "engine/core/CRefHandle.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/video/CAtlasCollectionProcessor.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/CAtlasTextureProcessor.h"
#include "engine/video/CImageTexture.h"
#include "engine/video/CImageTextureProcessor.h"
#include "engine/video/CNullGraphicsDriver.h"
#include "engine/video/CQuadBatch.h"
#include "engine/video/IGeometryBuffer.h"
#include "engine/video/KeyedMaterial.h"
#include "game/config/GRandomEventMessages.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GElementHolderNode.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GPathFinder.h"
#include "game/world/GTrainNode.h"
#include "game/world/GWGridNode.h"
#include "game/world/GWorkerNode.h"
#include "tests/game/world/FixtureLevelRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kWalkers = 40;
constexpr int kFrameMs = 20;

// What the places are built as, in turn.
const char* const kBuildings[] = {"Apartment1",  "Apartment2", "Shop1",   "Apartment3",  "Saloon1",
                                  "Apartment4",  "Shop2",      "Doctor1", "WaterTower1", "LumberMill1",
                                  "Apartment2",  "Bandstand1", "Shop1",   "LumberMill2", "GoldenMine1",
                                  "Apartment3",  "Apartment1", "Shop2",   "Apartment4",  "Saloon1",
                                  "WaterTower1", "Apartment2", "Doctor1", "Apartment1"};
// The places where a station may stand: those the level's railway strip
// has a state for (a station elsewhere gets no rails, and no train comes).
const char* const kStations[] = {"Place17", "Place18"};

void addKeys(CArray<GWeatherKey>& keys, float from, float to) {
    keys.push_back(GWeatherKey{0.0f, from});
    keys.push_back(GWeatherKey{1.0f, to});
}

// Every sprite's quad under `node`, by the address of its vertices (what an
// unbatched sprite hands to the driver), element holders' and templates'
// own trees too.
void collectSprites(const BaseNode* node, std::unordered_map<const void*, const CBatchQuad*>& out) {
    if (const auto* sprite = nodeCast<SpriteNode>(node))
        out[sprite->getQuad().vertices] = &sprite->getQuad();
    if (const auto* control = nodeCast<ControlNode>(node); control && control->getTemplateRoot())
        collectSprites(control->getTemplateRoot(), out);
    if (const auto* holder = dynamic_cast<const GElementHolderNode*>(node); holder && holder->getElementHolder())
        collectSprites(holder->getElementHolder(), out);
    for (const BaseNode* child : node->getChildren())
        collectSprites(child, out);
}

// The nodes under `node` (itself included) that the render walk reaches:
// visible ones, through templates and element holders as collectSprites goes.
uint32_t countWalkedNodes(const BaseNode* node) {
    if (!node->isVisible())
        return 0;
    uint32_t count = 1;
    if (const auto* control = nodeCast<ControlNode>(node); control && control->getTemplateRoot())
        count += countWalkedNodes(control->getTemplateRoot());
    if (const auto* holder = dynamic_cast<const GElementHolderNode*>(node); holder && holder->getElementHolder())
        count += countWalkedNodes(holder->getElementHolder());
    for (const BaseNode* child : node->getChildren())
        count += countWalkedNodes(child);
    return count;
}

// The Null driver with size-only textures, so that every sprite with a
// picture draws. While asked it notes what a frame draws outside the batch:
// each unbatched sprite's quad (found by its vertices), each mesh with the
// material applied for it, and any other draw by its primitives.
class FrameNotingDriver : public CNullGraphicsDriver {
public:
    struct MeshDraw {
        size_t quadsBefore = 0;
        IGeometryBuffer* mesh = nullptr;
        const Material* material = nullptr;
    };

    explicit FrameNotingDriver(const CEngineCreationParams& params) : CNullGraphicsDriver(params, nullptr, nullptr) {
        addNullRenderers();
    }

    void applyMaterial(const Material& material) override {
        m_lastMaterial = &material;
        CNullGraphicsDriver::applyMaterial(material);
    }
    void drawMesh(IGeometryBuffer* buffer) override {
        if (quads)
            meshes.push_back(MeshDraw{quads->size(), buffer, m_lastMaterial});
        CNullGraphicsDriver::drawMesh(buffer);
    }
    void drawPrimitives(const void* vertices, uint32_t vertexCount, const void* indices, uint32_t primitiveCount,
                        VertexType vertexType, IndexType indexType, PrimitiveType primitiveType) override {
        // The batch's own draws (through its quad indices) are its recorded quads.
        if (quads && indices != quadBatch()->quadIndices()) {
            const auto sprite = sprites.find(vertices);
            if (sprite != sprites.end() && vertexCount == 4)
                quads->push_back(sprite->second);
            else
                otherPrimitives += primitiveCount;
        }
        CNullGraphicsDriver::drawPrimitives(vertices, vertexCount, indices, primitiveCount, vertexType, indexType,
                                            primitiveType);
    }

    std::vector<const CBatchQuad*>* quads = nullptr;
    std::unordered_map<const void*, const CBatchQuad*> sprites;
    std::vector<MeshDraw> meshes;
    uint32_t otherPrimitives = 0;

protected:
    ~FrameNotingDriver() override = default;
    [[nodiscard]] IDriverTexture* makeDriverTexture(CPixelImage* image) override {
        return image ? new BenchTexture(CSizeI(int32_t(image->width()), int32_t(image->height()))) : nullptr;
    }

private:
    const Material* m_lastMaterial = nullptr;
};

struct Level {
    Level() {
        CEngineCreationParams params;
        params.width = 1024;
        params.height = 768;
        driver.reset(new FrameNotingDriver(params));
        // The level's pictures load (their pixels are dropped once the
        // driver has their sizes).
        CEngineManagers& managers = CEngineManagers::instance();
        if (!managers.getImageFormatRegistry())
            managers.setImageFormatRegistry(new CImageFormatRegistry);
        run = std::make_unique<FixtureLevelRun>(driver.get());
        run->levelFolder = CStringW(u"levels/level48/");
        std::vector<std::pair<const char*, const char*>> built;
        std::vector<std::string> names;
        for (int i = 0; i < 24; ++i)
            names.push_back("Place" + std::to_string(i + 1));
        for (int i = 0; i < 24; ++i) {
            const bool station = std::find_if(std::begin(kStations), std::end(kStations), [&](const char* s) {
                                     return names[size_t(i)] == s;
                                 }) != std::end(kStations);
            built.emplace_back(names[size_t(i)].c_str(), station ? "RailRoadStation1" : kBuildings[i]);
        }
        loadAtlases();
        if (!run->start(built, u"scenes/TemplateCollection.mscn"))
            return;
        GGameLevelScene* scene = run->scene.get();
        // The game's scene managers sort their lists by depth.
        run->manager->setDepthSorting(true);
        scene->setObjectivesActive(false);
        run->clickField();
        for (GBuildingNode* place : scene->getPlaces())
            if (place->isVisible())
                ++buildings;
        if (scene->getTownHall())
            ++buildings;
        if (BaseNode* locations = scene->getOnRoadLocationsNode())
            for (BaseNode* location : locations->getChildren())
                if (location->isVisible())
                    ++buildings;

        startWalkers(*scene);
        startRain(*scene);
        static_cast<void>(scene->assignTrain(run->place(kStations[0])));
        // Seconds settle the level (the train in, walkers under way, the
        // rain at its full strength) before frames are measured.
        run->step(8000);
        for (GObjectNode* object : scene->getTrainPool())
            if (const auto* train = nodeCast<GTrainNode>(object); train && train->getState() != GTrainNode::StateIdle)
                ++trains;
        frame();
        walkedNodes = countWalkedNodes(scene);
        // The quads and meshes of a frame, in the order drawn.
        collectSprites(scene, driver->sprites);
        driver->quads = &quads;
        driver->quadBatch()->recordQuads(&quads);
        frame();
        driver->quadBatch()->recordQuads(nullptr);
        driver->quads = nullptr;
        driver->sprites.clear();
        keepQuads();
        // Allocations in a steady stretch: 50 frames with the train
        // standing and the walkers under way.
        steadyAllocations = steadyStretch();
        ready = true;
    }

    // Copies of the recorded quads and of the materials they point at (one
    // copy for each material address, so quads that shared a material still
    // do; keyed, as the nodes keep them): the level goes on after the recording, its walkers turn, piles
    // come and go and texts are laid out anew, so the nodes' own quads do
    // not stay where they were.
    void keepQuads() {
        std::unordered_map<const Material*, size_t> known;
        materials.reserve(quads.size());
        for (const CBatchQuad* quad : quads) {
            const auto [at, added] = known.emplace(quad->material, materials.size());
            if (added)
                materials.emplace_back(*quad->material);
        }
        keptQuads.reserve(quads.size());
        for (const CBatchQuad* quad : quads) {
            keptQuads.push_back(*quad);
            keptQuads.back().material = &materials[known[quad->material]].get();
        }
    }

    // Allocations per frame over 50 frames.
    [[gnu::noinline]] double steadyStretch() {
        const uint64_t before = allocationCount();
        for (int i = 0; i < 50; ++i)
            frame();
        return double(allocationCount() - before) / 50.0;
    }

    // The pictures a level shows, as the loading screen loads them.
    void loadAtlases() {
        auto add = [&](IContentProcessor* created) {
            CRefHandle<IContentProcessor> processor(created);
            static_cast<void>(run->processors->registerProcessor(processor.get()));
        };
        add(new CImageTextureProcessor(driver.get()));
        add(new CAtlasTextureProcessor(driver.get()));
        add(new CAtlasCollectionProcessor(run->files.get()));
        add(new CImageContentProcessor);
        driver->setTextureFlag(TextureFlag::DropImage, true);
        for (const char16_t* path : {u"atlases/Common.xml", u"atlases/Buildings.xml", u"atlases/Env1.xml",
                                     u"atlases/Env2.xml", u"atlases/GameMenu.xml", u"atlases/Level48.xml"})
            if (IContent* collection = run->content->load(ContentTypeAtlasCollection, CStringW(path), false))
                atlases.emplace_back(collection);
    }

    // 40 workers, each walking from one random point of the roads to the
    // next along the level's paths, for longer than any run.
    void startWalkers(GGameLevelScene& scene) {
        auto* hq = nodeCast<GMajorOfficeNode>(scene.getTownHall());
        const GWGridNode* grid = scene.getWalkGrid();
        if (!hq || !grid)
            return;
        int present = 0;
        for (BaseNode* child : scene.getWalkerLayer()->getChildren())
            if (const auto* worker = nodeCast<GWorkerNode>(child); worker && worker->getTypeId() == GWorkerNode::TypeId)
                ++present;
        if (present < kWalkers)
            hq->spawnWorkers(kWalkers - present);
        GGridPlacement placement;
        placement.origin = CVector2d(grid->getPosition().x, grid->getPosition().y);
        placement.cellSize = grid->getCellSize();
        placement.rowShift = grid->getRowShift();
        // The road cells of the largest piece of the roads (the obstacles
        // cut some pieces off): the cells one of them reaches, once that is
        // at least half of them.
        std::vector<CVector2d> cells;
        for (int32_t row = 0; row < grid->getRows(); ++row)
            for (int32_t column = 0; column < grid->getColumns(); ++column)
                if (grid->isRoadCell(column, row))
                    cells.push_back(GPathFinder::pointOfCell(placement, column, row));
        std::vector<CVector2d> roads;
        const size_t stride = std::max<size_t>(1, cells.size() / 16);
        for (size_t hub = 0; hub < cells.size() && roads.size() * 2 < cells.size(); hub += stride) {
            roads.assign(1, cells[hub]);
            for (size_t i = 0; i < cells.size(); ++i)
                if (i != hub && scene.pathExists(cells[hub], cells[i]) == 1)
                    roads.push_back(cells[i]);
        }
        if (roads.size() < 2)
            return;
        CRandom random;
        random.seed(4242);
        for (BaseNode* child : scene.getWalkerLayer()->getChildren()) {
            auto* worker = nodeCast<GWorkerNode>(child);
            if (!worker || worker->getTypeId() != GWorkerNode::TypeId || walkerCount == kWalkers)
                continue;
            CArray<CVector2d> way;
            CVector2d at = roads[random.nextFast() % roads.size()];
            for (int trip = 0; trip < 60; ++trip) {
                const CVector2d to = roads[random.nextFast() % roads.size()];
                CArray<CVector2d> leg;
                if (!scene.findPath(at, to, leg, true) || leg.size() < 2)
                    continue;
                // The level hands a path from its destination back to its
                // start; each leg after the first starts where the last ended.
                for (uint32_t i = leg.size(); i-- > 0;)
                    if (way.empty() || i + 1 < leg.size())
                        way.push_back(leg[i]);
                at = to;
            }
            worker->setVisible(true);
            static_cast<void>(worker->setPath(way, false));
            ++walkerCount;
        }
    }

    // Rain all run long, over the field.
    void startRain(GGameLevelScene& scene) {
        GWeatherParticlesNode* rain = scene.getWeatherNode();
        if (!rain)
            return;
        CRefHandle<BenchTexture> texture(new BenchTexture(CSizeI(64, 64)));
        page.reset(new CImageTexture(CObjectName(), CStringW(u"rain.png"), texture.get()));
        drop.reset(new CAtlasTexture(CObjectName(), page.get(), CRect(0, 0, 0.0625f, 0.25f), {}, {}));
        rain->setAtlasTexture(drop.get());
        GWeatherConfiguration& c = rain->configuration();
        c.emitRectangleYSize = CVector2d(300.0f, 0.0f);
        c.particleLifetimeRange = CVector2d(3000.0f, 4000.0f);
        c.particleAngularVelocityRange = CVector2d(-30.0f, 30.0f);
        c.particleNormalDeltaRange = CVector2d(2.0f, 6.0f);
        c.particleNormalDeltaPeriodRange = CVector2d(500.0f, 1500.0f);
        addKeys(c.scaleX, 1.0f, 1.5f);
        addKeys(c.scaleY, 1.0f, 2.0f);
        addKeys(c.colorA, 1.0f, 0.3f);
        c.pps = 200;
        // The level's own weather, for longer than any run.
        CRefHandle<GWeatherEffectEvent> weather(new GWeatherEffectEvent(
            GIntRange{std::numeric_limits<int32_t>::max() / 2, std::numeric_limits<int32_t>::max() / 2}));
        static_cast<void>(scene.handleEvent(weather.get()));
    }

    void frame() {
        run->step(kFrameMs);
        run->manager->renderScenes(driver.get());
    }
    // A frame of the measured ones: apart, so that a profiler can tell them
    // from the settling frames.
    [[gnu::noinline]] void measuredFrame() { frame(); }

    [[nodiscard]] uint32_t drops() const {
        const GWeatherParticlesNode* rain = run->scene->getWeatherNode();
        return rain ? rain->getParticleCount() : 0;
    }

    CRefHandle<FrameNotingDriver> driver;
    std::unique_ptr<FixtureLevelRun> run;
    std::vector<CRefHandle<IContent>> atlases;
    CRefHandle<CImageTexture> page;
    CRefHandle<CAtlasTexture> drop;
    std::vector<const CBatchQuad*> quads;
    std::vector<KeyedMaterial> materials;
    std::vector<CBatchQuad> keptQuads;
    double steadyAllocations = 0.0;
    uint32_t walkedNodes = 0;
    int walkerCount = 0;
    int trains = 0;
    int buildings = 0;
    bool ready = false;
};

Level& level() {
    static Level* shared = new Level();
    return *shared;
}

void report(benchmark::State& state, uint64_t before, uint32_t fewestDrops, double drops) {
    Level& l = level();
    const double frames = double(state.iterations());
    state.counters["allocs/frame"] = double(allocationCount() - before) / frames;
    state.counters["quads"] = double(l.quads.size());
    state.counters["visible_nodes"] = double(l.walkedNodes);
    state.counters["meshes"] = double(l.driver->meshes.size());
    state.counters["other_primitives"] = double(l.driver->otherPrimitives);
    state.counters["walkers"] = double(l.walkerCount);
    state.counters["trains"] = double(l.trains);
    state.counters["buildings"] = double(l.buildings);
    state.counters["drops_fewest"] = double(fewestDrops);
    state.counters["drops_mean"] = drops / frames;
    state.counters["steady allocs/frame"] = l.steadyAllocations;
}

void BM_LevelFrame_level(benchmark::State& state) {
    Level& l = level();
    if (!l.ready) {
        state.SkipWithError("the level did not start");
        return;
    }
    uint32_t fewest = std::numeric_limits<uint32_t>::max();
    double drops = 0.0;
    const uint64_t before = allocationCount();
    for (auto _ : state) {
        l.measuredFrame();
        const uint32_t live = l.drops();
        fewest = std::min(fewest, live);
        drops += double(live);
    }
    report(state, before, fewest, drops);
    // What the frame is said to hold, it holds: a busy late level measured
    // without its rain, its train or its town would flatter the ratio.
    if (fewest == 0)
        state.SkipWithError("a measured frame had no rain");
    else if (l.trains == 0)
        state.SkipWithError("no train came to the level");
    else if (l.buildings < 20 || l.walkerCount < 40)
        state.SkipWithError("the town is smaller than a busy late level");
}

void BM_LevelFrame_raw(benchmark::State& state) {
    Level& l = level();
    if (!l.ready) {
        state.SkipWithError("the level did not start");
        return;
    }
    IGraphicsDriver* driver = l.driver.get();
    CQuadBatch* batch = driver->quadBatch();
    const uint64_t before = allocationCount();
    for (auto _ : state) {
        batch->begin();
        size_t next = 0;
        for (size_t i = 0; i < l.keptQuads.size(); ++i) {
            for (; next < l.driver->meshes.size() && l.driver->meshes[next].quadsBefore == i; ++next) {
                batch->flush();
                driver->applyMaterial(*l.driver->meshes[next].material);
                driver->drawMesh(l.driver->meshes[next].mesh);
            }
            batch->addQuadVertices(&l.keptQuads[i]);
        }
        for (; next < l.driver->meshes.size(); ++next) {
            batch->flush();
            driver->applyMaterial(*l.driver->meshes[next].material);
            driver->drawMesh(l.driver->meshes[next].mesh);
        }
        batch->end();
    }
    report(state, before, l.drops(), double(l.drops()) * double(state.iterations()));
}

} // namespace

BENCHMARK(BM_LevelFrame_level)->Name("BM_LevelFrame/level");
BENCHMARK(BM_LevelFrame_raw)->Name("BM_LevelFrame/raw");
