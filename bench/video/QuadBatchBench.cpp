// The quad batch against the memory limit of its work, side by side.
//
// A frame of the 2D road hands its prepared sprite quads to the batch, which
// copies their vertices into its array and draws every 1,023 quads through
// the Null driver. The baseline copies the same vertex bytes from the same
// quads into an array of the same size, starting over at the same points:
// what no batch can beat. Frames hold 1,000 to 10,000 quads, as scenes do.
//   BM_SpriteQuads/batch/1000    ...
//   BM_SpriteQuads/copy/1000     ...
// Read each pair as a ratio: batch CPU / copy CPU (above 1 means the batch
// is slower). BM_SpriteQuads shares one material among all quads;
// BM_SpriteQuadsOwnMaterial gives every sprite its own keyed copy of an
// equal material, in an array of their own, so the batch reads one more
// cache line a quad; BM_SpriteQuadsNodeMaterial puts each sprite's material
// just before its quad, as a sprite node holds them. BM_SpriteQuadsBuilt
// builds each quad from corner positions with addQuad.
// Beside the batch with a material per sprite stand two more baselines:
// copy_keys, the copy reading besides each quad's material key, and
// copy_counted, that copy with its count kept in an object from one quad to
// the next, as a batch handed one quad per call keeps it.
// Measured (release-check build, one core of a busy 8-core machine, batch
// CPU time over copy CPU time, median [min..max] of the medians of three
// processes of five repetitions each), at 1,000 / 3,000 / 10,000 quads:
//   one shared material   1.72 [1.69..1.76]  1.74 [1.71..1.75]  1.70 [1.54..1.78]
//   a material per sprite 1.85 [1.77..1.87]  1.88 [1.85..1.89]  2.27 [2.22..2.39]
//   material in the node  1.73 [1.72..1.74]  1.73 [1.73..1.74]  1.24 [1.21..1.26]
//   built with addQuad    2.28 [2.26..2.31]  2.28 [2.28..2.29]  2.29 [2.28..2.30]
// and, with a material per sprite, over the copy:
//   copy_keys             1.05 [0.99..1.05]  1.05 [1.04..1.06]  1.73 [1.72..1.82]
//   copy_counted          1.83 [1.65..1.85]  1.84 [1.80..1.85]  2.27 [2.25..2.37]
// The batch compares state keys, four bytes at the end of each material,
// not the materials. At 10,000 quads with materials in an array of their
// own, the keys' 10,000 cache lines, spread over 1.6 MB, and the 1 MB of
// quads no longer fit the 2 MB second-level cache: reading the keys alone
// takes the copy to 1.7 times its time. The rest is the count: each quad's
// place waits for the count the last quad stored, 1.2 to 1.8 ns a quad, and
// the batch takes the time of copy_counted (1.00 to 1.02 of it). Only a key
// copied into every quad would spare the material's line, and then every
// node would have to refresh it on each change of its material. In a node
// the key shares its line with the quad (and at 10,000 the copy itself
// reads beyond the cache). No node builds its quads through addQuad (only
// tests call it): sprites, glyphs and nine-grid pieces hand prepared quads
// to addQuadVertices.
// Run in a release build, for instance:
//   taskset -c 5 build/release-check/bench/bench_video --benchmark_repetitions=5

#include "bench/support/BenchLength.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CRefHandle.h"
#include "engine/video/CNullGraphicsDriver.h"
#include "engine/video/CQuadBatch.h"
#include "engine/video/KeyedMaterial.h"
#include "engine/video/MaterialTypes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The batch draws at most this many quads at once.
constexpr uint32_t QuadsPerDraw = (CQuadBatch::VertexCapacity - 4) / 4;

Material makeSpriteMaterial() {
    Material m;
    m.materialType = MaterialType::SpriteColorModulate;
    m.lighting = false;
    m.layerCount = 1;
    return m;
}

// Where the quads' materials lie: one shared by all, one per sprite in an
// array of their own, or one per sprite just before its quad, as a sprite
// node holds them. Sprites keep theirs keyed, as the nodes do.
enum class Materials { Shared, PerSprite, InSprite };

struct Sprite {
    KeyedMaterial material;
    CBatchQuad quad;
};

// The prepared quads of a frame of sprites laid out in rows, with the
// materials they point at.
struct Frame {
    std::vector<KeyedMaterial> materials;
    std::vector<CBatchQuad> quads;
    std::vector<Sprite> sprites;

    // Calls `visit` with each quad in drawing order.
    template <typename Visit> void eachQuad(Visit&& visit) const {
        if (!sprites.empty()) {
            for (const Sprite& sprite : sprites)
                visit(sprite.quad);
        } else {
            for (const CBatchQuad& quad : quads)
                visit(quad);
        }
    }
};

Frame makeFrame(uint32_t count, Materials materials) {
    Frame frame;
    if (materials == Materials::InSprite) {
        frame.sprites.resize(count, Sprite{KeyedMaterial(makeSpriteMaterial()), CBatchQuad()});
    } else {
        frame.quads.resize(count);
        frame.materials.assign(materials == Materials::PerSprite ? count : 1, KeyedMaterial(makeSpriteMaterial()));
    }
    for (uint32_t i = 0; i < count; ++i) {
        const bool inSprite = materials == Materials::InSprite;
        CBatchQuad& quad = inSprite ? frame.sprites[i].quad : frame.quads[i];
        quad.material = inSprite ? &frame.sprites[i].material.get()
                                 : &frame.materials[materials == Materials::PerSprite ? i : 0].get();
        const float x = float(i % 100) * 10.0f;
        const float y = float(i / 100) * 10.0f;
        const float corners[4][4] = {{x, y, 0, 0}, {x + 16, y, 1, 0}, {x + 16, y + 16, 1, 1}, {x, y + 16, 0, 1}};
        for (int k = 0; k < 4; ++k) {
            quad.vertices[k].x = corners[k][0];
            quad.vertices[k].y = corners[k][1];
            quad.vertices[k].z = 0.5f;
            quad.vertices[k].color = CColor(0xFFFFFFFF);
            quad.vertices[k].u = corners[k][2];
            quad.vertices[k].v = corners[k][3];
        }
    }
    return frame;
}

CRefHandle<IGraphicsDriver> makeDriver() {
    CEngineCreationParams params;
    params.width = 1024;
    params.height = 768;
    return CRefHandle<IGraphicsDriver>(createNullDriver(params, nullptr));
}

void batchQuads(benchmark::State& state, Materials materials) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const Frame frame = makeFrame(count, materials);
    auto driver = makeDriver();
    CQuadBatch& batch = *driver->quadBatch();
    for (auto _ : state) {
        (void)driver->beginFrame(true, true, CColor(), nullptr, nullptr);
        batch.begin();
        frame.eachQuad([&batch](const CBatchQuad& quad) { batch.addQuadVertices(&quad); });
        batch.end();
        (void)driver->endFrame();
    }
    if (driver->primitiveCount(0) != count * 2)
        state.SkipWithError("the batch lost quads");
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void copyQuads(benchmark::State& state, Materials materials) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const Frame frame = makeFrame(count, materials);
    std::vector<BatchVertex> staging(CQuadBatch::VertexCapacity);
    for (auto _ : state) {
        uint32_t used = 0;
        frame.eachQuad([&](const CBatchQuad& quad) {
            if (used == QuadsPerDraw * 4) {
                benchmark::DoNotOptimize(staging.data());
                benchmark::ClobberMemory();
                used = 0;
            }
            std::memcpy(&staging[used], quad.vertices, sizeof quad.vertices);
            used += 4;
        });
        benchmark::DoNotOptimize(staging.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// The copy, reading besides each quad's material key and counting where it
// changes: what any batch that looks at its quads' materials must read.
// Set beside the batch and the plain copy, it shows how much of the batch's
// time over the copy is those reads.
void copyQuadsReadingKeys(benchmark::State& state, Materials materials) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const Frame frame = makeFrame(count, materials);
    std::vector<BatchVertex> staging(CQuadBatch::VertexCapacity);
    uint32_t changes = 0;
    for (auto _ : state) {
        uint32_t used = 0;
        uint32_t key = Material::NoStateKey;
        frame.eachQuad([&](const CBatchQuad& quad) {
            const uint32_t quadKey = quad.material->stateKey();
            changes += quadKey != key ? 1u : 0u;
            key = quadKey;
            if (used == QuadsPerDraw * 4) {
                benchmark::DoNotOptimize(staging.data());
                benchmark::ClobberMemory();
                used = 0;
            }
            std::memcpy(&staging[used], quad.vertices, sizeof quad.vertices);
            used += 4;
        });
        benchmark::DoNotOptimize(staging.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(changes);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// The key-reading copy as a batch fed one quad per call has to be: its count
// and key kept in an object from one call to the next, so each quad's place
// waits for the count the last one stored.
class CountedStaging {
public:
    void add(const CBatchQuad& quad) {
        if (m_used >= QuadsPerDraw * 4 || quad.material->stateKey() != m_key) [[unlikely]]
            restart(quad);
        const uint32_t at = m_used;
        m_used = at + 4;
        std::memcpy(static_cast<void*>(&m_vertices[at]), quad.vertices, sizeof quad.vertices);
    }
    void finish() {
        benchmark::DoNotOptimize(m_vertices);
        benchmark::ClobberMemory();
        m_used = 0;
    }

private:
    [[gnu::noinline]] void restart(const CBatchQuad& quad) {
        finish();
        m_key = quad.material->stateKey();
    }

    uint32_t m_used = 0;
    uint32_t m_key = Material::NoStateKey;
    alignas(64) BatchVertex m_vertices[CQuadBatch::VertexCapacity];
};

void copyQuadsCounted(benchmark::State& state, Materials materials) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const Frame frame = makeFrame(count, materials);
    auto staging = std::make_unique<CountedStaging>();
    for (auto _ : state) {
        frame.eachQuad([&staging](const CBatchQuad& quad) { staging->add(quad); });
        staging->finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_SpriteQuads_Batch(benchmark::State& state) { batchQuads(state, Materials::Shared); }
void BM_SpriteQuads_Copy(benchmark::State& state) { copyQuads(state, Materials::Shared); }
void BM_SpriteQuadsOwnMaterial_Batch(benchmark::State& state) { batchQuads(state, Materials::PerSprite); }
void BM_SpriteQuadsOwnMaterial_Copy(benchmark::State& state) { copyQuads(state, Materials::PerSprite); }
void BM_SpriteQuadsOwnMaterial_CopyKeys(benchmark::State& state) { copyQuadsReadingKeys(state, Materials::PerSprite); }
void BM_SpriteQuadsOwnMaterial_CopyCounted(benchmark::State& state) { copyQuadsCounted(state, Materials::PerSprite); }
void BM_SpriteQuadsNodeMaterial_Batch(benchmark::State& state) { batchQuads(state, Materials::InSprite); }
void BM_SpriteQuadsNodeMaterial_Copy(benchmark::State& state) { copyQuads(state, Materials::InSprite); }

void BM_SpriteQuadsBuilt_Batch(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const Frame frame = makeFrame(count, Materials::Shared);
    auto driver = makeDriver();
    CQuadBatch& batch = *driver->quadBatch();
    const std::array<CVector2d, 4> coords = {CVector2d(0, 0), CVector2d(1, 0), CVector2d(1, 1), CVector2d(0, 1)};
    for (auto _ : state) {
        batch.begin();
        for (const CBatchQuad& quad : frame.quads) {
            const std::array<CVector2d, 4> corners = {
                CVector2d(quad.vertices[0].x, quad.vertices[0].y), CVector2d(quad.vertices[1].x, quad.vertices[1].y),
                CVector2d(quad.vertices[2].x, quad.vertices[2].y), CVector2d(quad.vertices[3].x, quad.vertices[3].y)};
            batch.addQuad(quad.material, corners, coords, 0.5f, CColor(0xFFFFFFFF));
        }
        batch.end();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// Frames of 1,000, 3,000 and 10,000 quads; enough repetitions of each for a
// figure that holds from run to run.
void frameSizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(3000)->Arg(10000)->MinTime(benchMinTime(0.2))->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_SpriteQuads_Batch)->Name("BM_SpriteQuads/batch")->Apply(frameSizes);
BENCHMARK(BM_SpriteQuads_Copy)->Name("BM_SpriteQuads/copy")->Apply(frameSizes);
BENCHMARK(BM_SpriteQuadsOwnMaterial_Batch)->Name("BM_SpriteQuadsOwnMaterial/batch")->Apply(frameSizes);
BENCHMARK(BM_SpriteQuadsOwnMaterial_Copy)->Name("BM_SpriteQuadsOwnMaterial/copy")->Apply(frameSizes);
BENCHMARK(BM_SpriteQuadsOwnMaterial_CopyKeys)->Name("BM_SpriteQuadsOwnMaterial/copy_keys")->Apply(frameSizes);
BENCHMARK(BM_SpriteQuadsOwnMaterial_CopyCounted)->Name("BM_SpriteQuadsOwnMaterial/copy_counted")->Apply(frameSizes);
BENCHMARK(BM_SpriteQuadsNodeMaterial_Batch)->Name("BM_SpriteQuadsNodeMaterial/batch")->Apply(frameSizes);
BENCHMARK(BM_SpriteQuadsNodeMaterial_Copy)->Name("BM_SpriteQuadsNodeMaterial/copy")->Apply(frameSizes);
BENCHMARK(BM_SpriteQuadsBuilt_Batch)->Name("BM_SpriteQuadsBuilt/batch")->Apply(frameSizes);
BENCHMARK(BM_SpriteQuads_Copy)->Name("BM_SpriteQuadsBuilt/copy")->Apply(frameSizes);
