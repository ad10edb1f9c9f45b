/*
 * Exercises the walk-grid node from two sides: the binary cell file it reads and writes, and the
 * scene it builds from those cells. Byte vectors, made by hand or by wgridBytes, go straight
 * through readWGrid and writeWGrid. Whole nodes are built by loadedGrid, which sets bounds, tile
 * folder and skew before onLoaded so that the cells and tiles come from the level's files. Later
 * tests change cells or skew, clone the node, route events through it, and call writeProperties,
 * which saves wgrid.bin and a road picture beside the scene.
 */
#include "game/world/GWGridNode.h"

#include "engine/content/CPixelImage.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CEventReceiver.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CBufferFile.h"
#include "engine/io/FilePaths.h"
#include "engine/io/IReadableFile.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataStringW.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/video/CAtlasTexture.h"
#include "tests/game/world/WorldTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A grid node of `columns` x `rows` cells of 20 x 20 in the level's content,
// loaded (its cells read from the level folder's "wgrid.bin").
CRefHandle<GWGridNode> loadedGrid(WorldContent& content, float columns, float rows, int32_t skew = 0) {
    // The object name ties the node to the test content's manager. onLoaded must run last because
    // it uses the bounds, tile path and skew to size the grid, read wgrid.bin and lay tiles. With
    // 20 x 20 cells, 6 columns and 4 rows give bounds of 120 x 80.
    CRefHandle<GWGridNode> grid(
        new GWGridNode(CObjectName(content.stack.manager.get(), CStringW(u"WGrid")), nullptr, nullptr));
    grid->setName(CName("WGrid"));
    grid->setBounds({columns * 20.0f, rows * 20.0f, 0.0f});
    grid->setPathToRoadElements(CStringW(u"roads"));
    grid->setSkew(skew);
    grid->onLoaded();
    return grid;
}

// The picture name of the tile on a cell, relative to the level folder, or
// "" without a tile.
std::string tileName(WorldContent& content, const GWGridNode& grid, int32_t column, int32_t row) {
    const SpriteNode* tile = grid.getTile(column, row);
    if (!tile || !tile->getAtlasTexture())
        return tile ? "(no picture)" : "";
    // Strips the level folder only when the content name starts with it; otherwise the full name
    // comes back, so a tile loaded from elsewhere fails the comparisons visibly.
    const std::u16string full(tile->getAtlasTexture()->getContentName().str().view());
    const std::u16string folder(content.levelFolder().view());
    std::u16string relative = full.substr(0, folder.size()) == folder ? full.substr(folder.size()) : full;
    // Narrows each UTF-16 unit to one char, which is enough for the ASCII tile names compared
    // here.
    return std::string(relative.begin(), relative.end());
}

// Walks rows, then columns, over the node's own dimensions, so a grid that refused to size itself
// counts 0.
int roadCellCount(const GWGridNode& grid) {
    int count = 0;
    for (int32_t r = 0; r < grid.getRows(); ++r)
        for (int32_t c = 0; c < grid.getColumns(); ++c)
            count += grid.isRoadCell(c, r) ? 1 : 0;
    return count;
}

// Builds a table indexed [row][column] with every cell NoRoadCell, the shape readWGrid fills and
// writeWGrid scans.
CArray<CArray<uint8_t>> emptyCells(int32_t columns, int32_t rows) {
    CArray<CArray<uint8_t>> cells;
    for (int32_t r = 0; r < rows; ++r) {
        CArray<uint8_t> row;
        for (int32_t c = 0; c < columns; ++c)
            row.push_back(GWGridNode::NoRoadCell);
        cells.push_back(row);
    }
    return cells;
}

// Writes the cells to a temporary wgrid.bin through a CVirtualFileSystem and returns the file's
// bytes; the inner scope releases the writable file before readAllBytes reads the path back.
std::vector<uint8_t> written(const CArray<CArray<uint8_t>>& cells) {
    TempDir dir;
    CRefHandle<CVirtualFileSystem> fileSystem(new CVirtualFileSystem);
    const std::filesystem::path path = dir.path() / "wgrid.bin";
    {
        CRefHandle<IWritableFile> file(fileSystem->openForWrite(fromNativePath(path.string()), false));
        EXPECT_TRUE(file);
        // A failed open returns no bytes, which never equals an expected vector that carries a
        // count header.
        if (!file)
            return {};
        EXPECT_TRUE(GWGridNode::writeWGrid(*file, cells));
    }
    return readAllBytes(path);
}

// The bytes are taken by value so the buffer lives through the read. The in-memory file is named
// level/wgrid.bin, the name the warnings end with, and the cells are read as columns x rows.
bool readBytes(std::vector<uint8_t> bytes, CArray<CArray<uint8_t>>& cells, int32_t columns, int32_t rows) {
    CRefHandle<CBufferFile> file(
        new CBufferFile(bytes.data(), int32_t(bytes.size()), CStringW(u"level/wgrid.bin"), false));
    return GWGridNode::readWGrid(*file, cells, columns, rows);
}

// A file whose reads stop after `limit` bytes though its size says more, as
// on a failing disk.
class ShortFile : public IReadableFile {
public:
    ShortFile(std::vector<uint8_t> bytes, int32_t limit) : m_bytes(std::move(bytes)), m_limit(limit) {}
    int32_t read(void* buffer, int32_t count) override {
        // Takes the smallest of the requested count, the bytes left before the limit and the bytes
        // left in the buffer, and never goes below 0. With limit 13 and 12 bytes already read, a
        // 4-byte request gets 1 byte, and the next gets 0.
        const int32_t n = std::max(0, std::min({count, m_limit - m_at, int32_t(m_bytes.size()) - m_at}));
        if (n > 0)
            std::memcpy(buffer, m_bytes.data() + m_at, std::size_t(n));
        m_at += n;
        return n;
    }
    bool seek(int32_t position, bool relative) override {
        // Seeks are not bounded; a later read past the end still yields 0 through the max above.
        m_at = relative ? m_at + position : position;
        return true;
    }
    // Reports the whole buffer rather than the limit, so a reader that trusts size() expects more
    // records than read() delivers.
    int32_t size() const override { return int32_t(m_bytes.size()); }
    int32_t position() const override { return m_at; }
    const CStringW& fileName() const override { return m_name; }

protected:
    ~ShortFile() override = default;

private:
    std::vector<uint8_t> m_bytes;
    int32_t m_limit;
    int32_t m_at = 0;
    CStringW m_name{u"level/wgrid.bin"};
};

// `count` records, all of the road cell in row 1, column 1.
std::vector<uint8_t> sameCell(int32_t count) {
    // The count header is little-endian 32-bit, lowest byte first. Each record {0, 1, 1, 0} is
    // cell value 0 (road), row 1, column 1 and a closing 0, as the readWGrid cases use it.
    std::vector<uint8_t> bytes = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    for (int32_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), {0, 1, 1, 0});
    return bytes;
}

} // namespace

// The expected bytes show the layout: a 4-byte little-endian count, then one 4-byte record per
// road cell (value, row, column, 0), listed row by row. cells[2][5] is row 2, column 5, so its
// record is 0, 2, 5, 0.
TEST(GWGridNode, WGridFileRoundTripsByteForByte) {
    CArray<CArray<uint8_t>> cells = emptyCells(8, 10);
    cells[2][5] = GWGridNode::RoadCell;
    cells[7][1] = GWGridNode::RoadCell;
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 2, 5, 0, 0, 7, 1, 0};
    EXPECT_EQ(written(cells), expected);

    // Reading back into fresh NoRoadCell cells must reproduce every cell, so the reader sets
    // exactly the cells it lists.
    CArray<CArray<uint8_t>> back = emptyCells(8, 10);
    ASSERT_TRUE(readBytes(expected, back, 8, 10));
    for (int32_t r = 0; r < 10; ++r)
        for (int32_t c = 0; c < 8; ++c)
            EXPECT_EQ(back[uint32_t(r)][uint32_t(c)], cells[uint32_t(r)][uint32_t(c)]) << c << "," << r;

    // A fixture written in the tool's order reads and writes back unchanged.
    const std::vector<uint8_t> fixture = wgridBytes({{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 3}, {5, 7}});
    // wgridBytes takes {row, column} pairs, given here in row-then-column order, so the writer's
    // own order reproduces the fixture byte for byte.
    CArray<CArray<uint8_t>> grid = emptyCells(8, 6);
    ASSERT_TRUE(readBytes(fixture, grid, 8, 6));
    EXPECT_EQ(written(grid), fixture);
}

TEST(GWGridNode, DamagedWGridFilesFailWithOneLineOrKeepWhatFits) {
    // Worked cases: a count of 3 with one record needs 4 + 12 bytes but has only 8, so it is too
    // short. 0x7FFFFFFF records cannot fit either. 0xFFFFFFFF is a negative int32 and reads as
    // zero records. 200,000 records of one cell stop after 65,536, leaving 200,000 − 65,536 =
    // 134,464 unread. A cell named twice counts once, and a record whose first byte is 255 is read
    // but is no road.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
        const char* logged;
        int roads;
    } cases[] = {
        {"empty file", {}, false, "ERR: Walk grid file has no record count", 0},
        {"count cut short", {1, 0, 0}, false, "ERR: Walk grid file has no record count", 0},
        {"count larger than the file", {3, 0, 0, 0, 0, 1, 1, 0}, false, "ERR: Walk grid file too short", 0},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F}, false, "ERR: Walk grid file too short", 0},
        {"no records: a level without road", {0, 0, 0, 0}, true, "WRN: Walk grid file names no road cell", 0},
        {"negative count reads as none",
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 1, 0},
         true,
         "WRN: Walk grid file names no road cell",
         0},
        {"record with row 40 of 30 rows",
         {2, 0, 0, 0, 0, 40, 1, 0, 0, 3, 1, 0},
         true,
         "WRN: Walk grid records outside the grid",
         1},
        {"record with column 200 of 8", {1, 0, 0, 0, 0, 1, 200, 0}, true, "WRN: Walk grid records outside the grid", 0},
        {"trailing bytes past the records",
         {1, 0, 0, 0, 0, 1, 1, 0, 9, 9},
         true,
         "WRN: Walk grid file holds 2 bytes past its 1 records: level/wgrid.bin",
         1},
        {"a record whose last byte is not 0",
         {2, 0, 0, 0, 0, 1, 1, 0xFF, 0, 2, 2, 0},
         true,
         "WRN: Walk grid records whose last byte is not 0 (1): level/wgrid.bin",
         2},
        {"records whole", {2, 0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 0}, true, nullptr, 2},
        {"a record of a cell that is no road",
         {2, 0, 0, 0, 255, 1, 1, 0, 0, 2, 2, 0},
         true,
         "WRN: Walk grid records of cells that are no road (1): level/wgrid.bin",
         1},
        {"records of no road only", {1, 0, 0, 0, 255, 1, 1, 0}, true, "WRN: Walk grid file names no road cell", 0},
        {"a cell named twice",
         {2, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0},
         true,
         "WRN: Walk grid records naming a cell named before, the last of each kept (1): level/wgrid.bin",
         1},
        {"200,000 records of one cell", sameCell(200000), true,
         "WRN: Walk grid records past the 65536 cells a file can name, not read (134464 of 200000): level/wgrid.bin",
         1},
    };
    // Each case reads into 8 columns by 30 rows, so row 40 and column 200 fall outside the grid.
    // roads counts the RoadCell values kept. A non-null logged line must appear exactly once; with
    // null, nothing may be logged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CArray<CArray<uint8_t>> cells = emptyCells(8, 30);
        EXPECT_EQ(readBytes(c.bytes, cells, 8, 30), c.accepted);
        int roads = 0;
        for (const auto& row : cells)
            for (uint8_t cell : row)
                roads += cell == GWGridNode::RoadCell ? 1 : 0;
        EXPECT_EQ(roads, c.roads);
        if (c.logged) {
            EXPECT_EQ(log.count(c.logged), 1u);
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }

    // A cell value other than 0 is kept as read, and is no road.
    CArray<CArray<uint8_t>> cells = emptyCells(4, 4);
    // The record sets row 2, column 3 to 7. Only RoadCell counts as road in the loop above, so 7
    // is kept but is no road.
    ASSERT_TRUE(readBytes({1, 0, 0, 0, 7, 2, 3, 0}, cells, 4, 4));
    EXPECT_EQ(cells[2][3], 7);

    // Records that read short of the file's size: those that came are kept.
    LogCapture log;
    CArray<CArray<uint8_t>> some = emptyCells(4, 4);
    // The limit 4 + 2 * 4 + 1 = 13 lets through the header, two whole records and one byte of the
    // third, while size() still reports 16. The partial record is dropped and the read still
    // succeeds.
    CRefHandle<ShortFile> shortFile(new ShortFile({3, 0, 0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0}, 4 + 2 * 4 + 1));
    ASSERT_TRUE(GWGridNode::readWGrid(*shortFile, some, 4, 4));
    EXPECT_EQ(some[1][1], GWGridNode::RoadCell);
    EXPECT_EQ(some[1][2], GWGridNode::RoadCell);
    EXPECT_EQ(some[1][3], GWGridNode::NoRoadCell);
    EXPECT_EQ(log.count("WRN: Walk grid file read short, 2 of its 3 records read: level/wgrid.bin"), 1u);
}

// Rows and columns are stored as single bytes, so column 256 cannot be written. Only row 1, column
// 3 is recorded, and the count header says 1.
TEST(GWGridNode, WriterLeavesOutCellsBeyondByteRange) {
    CArray<CArray<uint8_t>> cells = emptyCells(300, 2);
    cells[1][3] = GWGridNode::RoadCell;
    cells[1][256] = GWGridNode::RoadCell;
    LogCapture log;
    EXPECT_EQ(written(cells), (std::vector<uint8_t>{1, 0, 0, 0, 0, 1, 3, 0}));
    EXPECT_EQ(log.count("WRN: Walk grid road cells beyond row or column 255"), 1u);
}

TEST(GWGridNode, LevelWithoutWGridHasNoRoadAndNoTiles) {
    WorldContent content;
    content.writeRoadTiles(20);
    LogCapture log;
    // No wgrid.bin was written, so loading logs the missing file once and leaves every cell
    // NoRoadCell. The grid still takes its 6 x 4 size from the bounds.
    CRefHandle<GWGridNode> grid = loadedGrid(content, 6, 4);
    EXPECT_EQ(log.count("WRN: Walk grid file missing, the level has no road"), 1u);
    EXPECT_EQ(grid->getColumns(), 6);
    EXPECT_EQ(grid->getRows(), 4);
    EXPECT_EQ(roadCellCount(*grid), 0);
    EXPECT_EQ(grid->getCell(0, 0), GWGridNode::NoRoadCell);
    // The tile holder exists even with no tiles, but it is not a child of the grid.
    ASSERT_NE(grid->getTileHolder(), nullptr);
    EXPECT_TRUE(grid->getTileHolder()->getChildren().empty());
    EXPECT_TRUE(grid->getChildren().empty()) << "the holder is not written with the scene";
}

TEST(GWGridNode, TilesFollowTheirNeighbours) {
    WorldContent content;
    content.writeRoadTiles(20);
    // Row 0: a lone cell at column 0 and a row of three at columns 2-4.
    // Column 6: a vertical run rows 0-2 that meets a horizontal road on row
    // 2 (columns 5-7), making a T.
    content.writeWGrid(wgridBytes({{0, 0}, {0, 2}, {0, 3}, {0, 4}, {0, 6}, {1, 6}, {2, 5}, {2, 6}, {2, 7}}));
    // Bounds of 160 x 80 give 8 columns and 4 rows. The picture for each road cell depends on
    // which of its four neighbours are road.
    CRefHandle<GWGridNode> grid = loadedGrid(content, 8, 4);
    EXPECT_EQ(roadCellCount(*grid), 9);
    EXPECT_EQ(grid->getTileHolder()->getChildren().size(), 9u) << "exactly the road cells carry tiles";

    // A cell with no road neighbour gets TurnX. The end of a run is named for the side it closes,
    // so the leftmost cell of columns 2-4 is RoadEndLeft.
    EXPECT_EQ(tileName(content, *grid, 0, 0), "roads/TurnX.png");
    EXPECT_EQ(tileName(content, *grid, 2, 0), "roads/RoadEndLeft.png");
    // Straight pieces pick one of several variants, so any of the four horizontal names is
    // accepted.
    const std::string straight = tileName(content, *grid, 3, 0);
    EXPECT_TRUE(straight == "roads/SingleH0.png" || straight == "roads/SingleH1.png" ||
                straight == "roads/SingleH2.png" || straight == "roads/SingleH3.png")
        << straight;
    EXPECT_EQ(tileName(content, *grid, 4, 0), "roads/RoadEndRight.png");
    EXPECT_EQ(tileName(content, *grid, 6, 0), "roads/RoadEndTop.png");
    const std::string vertical = tileName(content, *grid, 6, 1);
    EXPECT_TRUE(vertical == "roads/SingleV0.png" || vertical == "roads/SingleV1.png" ||
                vertical == "roads/SingleV2.png")
        << vertical;
    // Column 6, row 2 has road above, to the left and to the right, which makes it the T junction
    // TurnT2.
    EXPECT_EQ(tileName(content, *grid, 6, 2), "roads/TurnT2.png");
    EXPECT_EQ(tileName(content, *grid, 5, 2), "roads/RoadEndLeft.png");
    EXPECT_EQ(tileName(content, *grid, 7, 2), "roads/RoadEndRight.png");
    EXPECT_EQ(tileName(content, *grid, 1, 0), "");
    EXPECT_EQ(tileName(content, *grid, 5, 0), "");

    const SpriteNode* tile = grid->getTile(6, 2);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->getName(), CName("elX6Y2"));
    // With no skew, tiles sit at column × 20, row × 20, so column 6, row 2 is at (120, 40). The
    // name elX6Y2 gives the column first, then the row.
    EXPECT_FLOAT_EQ(tile->getPosition().x, 120.0f);
    EXPECT_FLOAT_EQ(tile->getPosition().y, 40.0f);

    // The table keeps the plain names of every pattern.
    ASSERT_EQ(grid->getTileImages().size(), 16u);
    EXPECT_TRUE(grid->getTileImages()[0] == CStringW(u"roads/TurnX.png"));
    EXPECT_TRUE(grid->getTileImages()[3] == CStringW(u"roads/SingleH0.png"));
    EXPECT_TRUE(grid->getTileImages()[14] == CStringW(u"roads/TurnT4.png"));
}

TEST(GWGridNode, SkewShiftsEachRowAndItsTiles) {
    WorldContent content;
    content.writeRoadTiles(20);
    content.writeWGrid(wgridBytes({{0, 1}, {3, 1}, {9, 1}}));
    // Skew 50 gives a row shift of 5 units, so each row's tiles move right by 5 × row: the tile at
    // column 1, row 9 sits at x = 20 + 45 = 65.
    CRefHandle<GWGridNode> grid = loadedGrid(content, 4, 10, 50);
    EXPECT_FLOAT_EQ(grid->getRowShift(), 5.0f);
    for (int32_t row : {0, 3, 9}) {
        SCOPED_TRACE(row);
        const SpriteNode* tile = grid->getTile(1, row);
        ASSERT_NE(tile, nullptr);
        EXPECT_FLOAT_EQ(tile->getPosition().x, 20.0f + 5.0f * float(row));
        EXPECT_FLOAT_EQ(tile->getPosition().y, 20.0f * float(row));
    }
    // A new skew lays the tiles again.
    grid->setSkew(-100);
    EXPECT_FLOAT_EQ(grid->getRowShift(), -10.0f);
    ASSERT_NE(grid->getTile(1, 9), nullptr);
    EXPECT_FLOAT_EQ(grid->getTile(1, 9)->getPosition().x, 20.0f - 90.0f);
    EXPECT_EQ(grid->getTileHolder()->getChildren().size(), 3u);
    // The placement maps the shifted centre back to its cell.
    const CVector2d centre = GPathFinder::pointOfCell(grid->getPlacement(), 1, 9);
    const GGridCell cell = GPathFinder::cellOfPoint(grid->getPlacement(), centre);
    EXPECT_EQ(cell.column, 1);
    EXPECT_EQ(cell.row, 9);
}

TEST(GWGridNode, PropertiesClampThroughTheSetterAndReadAsWritten) {
    CRefHandle<GWGridNode> grid(new GWGridNode(CObjectName(), nullptr, nullptr));
    const CPropertyTable& table = grid->getPropertyTable();
    // Writes through the property table go through setSkew and setPathToRoadElements. Skew clamps
    // to ±500, and backslashes become slashes with trailing slashes dropped, so a\\b// becomes
    // a/b.
    table.setAt(grid.get(), table.indexOf("Skew"), CPropertyDataInt::create(900));
    EXPECT_EQ(grid->getSkew(), 500);
    table.setAt(grid.get(), table.indexOf("Skew"), CPropertyDataInt::create(-900));
    EXPECT_EQ(grid->getSkew(), -500);
    table.setAt(grid.get(), table.indexOf("PathToRoadElements"), CPropertyDataStringW::create(CStringW(u"a\\b//")));
    EXPECT_TRUE(grid->getPathToRoadElements() == CStringW(u"a/b"));

    CRefHandle<CPropertyBag> bagHandle(new CPropertyBag);
    CPropertyBag& bag = *bagHandle;
    bag.setInt("Skew", 900);
    bag.setStringW("PathToRoadElements", CStringW(u"c\\d/"));
    bag.setVector2d("CellSize", {16.0f, 12.0f});
    bag.setInt("ShowGrid", 1);
    // readProperties assigns the bag's values directly, skipping the clamp and the path cleanup,
    // so 900 and c\\d/ come back unchanged.
    grid->readProperties(bag);
    EXPECT_EQ(grid->getSkew(), 900);
    EXPECT_TRUE(grid->getPathToRoadElements() == CStringW(u"c\\d/"));
    EXPECT_FLOAT_EQ(grid->getCellSize().x, 16.0f);
    EXPECT_FLOAT_EQ(grid->getCellSize().y, 12.0f);
    EXPECT_FALSE(grid->getShowGrid()) << "a value of another kind reads as false";

    // Every property is written, defaults too (without an engine no file is
    // saved, and the missing engine is logged).
    CRefHandle<GWGridNode> fresh(new GWGridNode(CObjectName(), nullptr, nullptr));
    CRefHandle<CPropertyBag> outHandle(new CPropertyBag);
    CPropertyBag& out = *outHandle;
    LogCapture log;
    // writeProperties writes all four keys even for a node left at its defaults. Saving the grid
    // file needs the engine instance, and its absence is logged once, as checked below.
    fresh->writeProperties(out);
    EXPECT_GE(out.indexOf("CellSize"), 0);
    EXPECT_GE(out.indexOf("Skew"), 0);
    EXPECT_GE(out.indexOf("PathToRoadElements"), 0);
    EXPECT_GE(out.indexOf("ShowGrid"), 0);
    EXPECT_EQ(log.count("ERR: GWGridNode::saveWGridToFile(): MRXINSTANCE == 0"), 1u);
}

TEST(GWGridNode, CellSizeOfZeroOrBelowLeavesAnEmptyGrid) {
    // Either side at zero or below yields a 0 x 0 grid with no cells, even though wgrid.bin names
    // a road cell. isRoadCell(0, 0) then answers false.
    for (const CVector2d size : {CVector2d(0.0f, 20.0f), CVector2d(20.0f, -1.0f), CVector2d(0.0f, 0.0f)}) {
        WorldContent content;
        content.writeWGrid(wgridBytes({{0, 0}}));
        CRefHandle<GWGridNode> grid(
            new GWGridNode(CObjectName(content.stack.manager.get(), CStringW(u"WGrid")), nullptr, nullptr));
        grid->setCellSize(size);
        LogCapture log;
        grid->onLoaded();
        EXPECT_EQ(grid->getColumns(), 0);
        EXPECT_EQ(grid->getRows(), 0);
        EXPECT_TRUE(grid->getCells().empty());
        EXPECT_FALSE(grid->isRoadCell(0, 0));
        EXPECT_EQ(log.count("WRN: Walk grid without a cell size"), 1u);
    }
    // A tiny cell size over large bounds is refused whole, and so is a grid
    // of one long row or column within the cell count.
    const struct {
        const char* what;
        CVector2d cell;
        CVector3d bounds;
    } huge[] = {
        {"a million cells and more", {0.001f, 0.001f}, {1000.0f, 1000.0f, 0.0f}},
        {"one row of 1048576 cells", {1.0f, 1.0f}, {1048576.0f, 1.0f, 0.0f}},
        {"one column of 4097 cells", {1.0f, 1.0f}, {1.0f, 4097.0f, 0.0f}},
    };
    // Each case is refused whole. 0.001-unit cells over 1000 units would make a million per side,
    // and 1,048,576 columns or 4,097 rows each go past the longest side that loads, 4,096, checked
    // below.
    for (const auto& c : huge) {
        SCOPED_TRACE(c.what);
        CRefHandle<GWGridNode> grid(new GWGridNode(CObjectName(), nullptr, nullptr));
        grid->setCellSize(c.cell);
        grid->setBounds(c.bounds);
        LogCapture log;
        grid->onLoaded();
        EXPECT_EQ(grid->getColumns(), 0);
        EXPECT_EQ(grid->getRows(), 0);
        EXPECT_EQ(log.count("WRN: Walk grid too large"), 1u);
    }
    // The longest side allowed still loads.
    CRefHandle<GWGridNode> longest(new GWGridNode(CObjectName(), nullptr, nullptr));
    longest->setCellSize({1.0f, 1.0f});
    longest->setBounds({4096.0f, 2.0f, 0.0f});
    // 4,096 columns of 1 unit by 2 rows sits exactly at the limit and loads in full.
    longest->onLoaded();
    EXPECT_EQ(longest->getColumns(), 4096);
}

TEST(GWGridNode, CloneHasExactlyTheGridsCellsWithTheCopiedValues) {
    WorldContent content;
    content.writeRoadTiles(20);
    content.writeWGrid(wgridBytes({{0, 0}, {0, 1}, {2, 3}}));
    CRefHandle<GWGridNode> grid = loadedGrid(content, 4, 3);
    // The value 9 is neither road nor from the file. Removing wgrid.bin next means the clone can
    // only get it by copying the cells.
    grid->setCell(2, 1, 9);
    // The clone must not find the file again to keep the roads.
    std::filesystem::remove(content.levelPath("wgrid.bin"));

    CRefHandle<GWGridNode> copy(static_cast<GWGridNode*>(grid->clone(nullptr, nullptr)));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getCells().size(), 3u);
    for (int32_t r = 0; r < 3; ++r) {
        ASSERT_EQ(copy->getCells()[uint32_t(r)].size(), 4u);
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(copy->getCell(c, r), grid->getCell(c, r)) << c << "," << r;
    }
    // The copy builds its own holder with three tiles from the copied cells. That holder differs
    // from the original's and is again not among the node's children.
    EXPECT_EQ(copy->getTileHolder()->getChildren().size(), 3u);
    EXPECT_TRUE(copy->getChildren().empty());
    EXPECT_NE(copy->getTileHolder(), grid->getTileHolder());
}

namespace {

// Counts the events it is offered; takes them when told to.
class CountingReceiver : public CEventReceiver {
public:
    // Returning take decides whether the event counts as handled, which stops it before it reaches
    // the grid's children.
    bool handleEvent(CEvent*) override {
        ++seen;
        return take;
    }
    int seen = 0;
    bool take = false;

protected:
    ~CountingReceiver() override = default;
};

class CountingNode : public BaseNode {
public:
    // The all-events mask lets every event type reach handleEvent. Because it always returns
    // false, routing goes on past this node.
    CountingNode() : BaseNode(CObjectName(), nullptr, nullptr) { setMask(CEvent::MaskAll); }
    bool handleEvent(CEvent*) override {
        ++seen;
        return false;
    }
    int seen = 0;

protected:
    ~CountingNode() override = default;
};

} // namespace

TEST(GWGridNode, ItsPreHandlersSeeAnEventBeforeItsChildren) {
    WorldContent content;
    CRefHandle<GWGridNode> grid = loadedGrid(content, 3, 2);
    CRefHandle<CountingNode> child(new CountingNode);
    grid->addChild(child.get());
    CRefHandle<CountingReceiver> pre(new CountingReceiver);
    grid->addPreHandler(pre.get());
    CRefHandle<CEvent> event(new CEventMouseMove(5, 5));

    // Taken by the pre-handler: the children never see it.
    pre->take = true;
    // dispatch with ChildrenThenHandle still offers the event to the pre-handler first. Taking it
    // returns true and skips the children.
    EXPECT_TRUE(grid->dispatch(CEventReceiver::ChildrenThenHandle, event.get()));
    EXPECT_EQ(pre->seen, 1);
    EXPECT_EQ(child->seen, 0);
    // Passed on: the children get it after the pre-handler.
    pre->take = false;
    // routeToChildren returns false when no receiver took the event, after the pre-handler and
    // then the child have each seen it once more.
    EXPECT_FALSE(grid->routeToChildren(CEventReceiver::ChildrenThenHandle, event.get()));
    EXPECT_EQ(pre->seen, 2);
    EXPECT_EQ(child->seen, 1);
    // Removed before the test ends so the grid no longer lists the receiver.
    grid->removePreHandler(pre.get());
}

TEST(GWGridNode, WritingTheNodeSavesTheWGridBesideTheScene) {
    WorldContent content;
    content.writeRoadTiles(20);
    content.writeWGrid(wgridBytes({{1, 2}, {1, 3}, {2, 3}}));
    CRefHandle<GWGridNode> grid = loadedGrid(content, 5, 4);
    // setCell takes the column first: column 0, row 3 becomes the pair {3, 0} in wgridBytes'
    // row-first pairs, written after the three loaded cells.
    grid->setCell(0, 3, GWGridNode::RoadCell);
    std::filesystem::remove(content.levelPath("wgrid.bin"));

    CRefHandle<CPropertyBag> bagHandle(new CPropertyBag);
    CPropertyBag& bag = *bagHandle;
    // Writing the node recreates wgrid.bin in the level folder from the cells in memory, even
    // though the file was removed.
    grid->writeProperties(bag);
    EXPECT_EQ(readAllBytes(content.levelPath("wgrid.bin")), wgridBytes({{1, 2}, {1, 3}, {2, 3}, {3, 0}}));

    // Without an engine file system: the second line, nothing written.
    std::filesystem::remove(content.levelPath("wgrid.bin"));
    // With no file system, the save stops after that check and logs the second error line instead.
    content.engine->setFileSystem(nullptr);
    LogCapture log;
    grid->writeProperties(bag);
    EXPECT_EQ(log.count("ERR: GWGridNode::saveWGridToFile(): MRXINSTANCE->getFileSystem() == 0"), 1u);
    EXPECT_FALSE(std::filesystem::exists(content.levelPath("wgrid.bin")));
}

TEST(GWGridNode, AGridFarOffTheBackgroundLaysNoTileOnTheRoadPicture) {
    // Positions of a damaged file (1e30) lie beyond any int.
    for (const float far : {1e30f, -1e30f, 3e9f}) {
        SCOPED_TRACE(far);
        WorldContent content;
        content.writeRoadTiles(20);
        content.writeWGrid(wgridBytes({{1, 1}}));
        CRefHandle<BaseNode> level(
            new BaseNode(CObjectName(content.stack.manager.get(), CStringW(u"Level")), nullptr, nullptr));
        auto* background =
            new SpriteNode(CObjectName(content.stack.manager.get(), CStringW(u"Bg")), level.get(), nullptr);
        background->release();
        background->setName(CName("Bg"));
        background->setBounds({40.0f, 40.0f, 0.0f});
        auto* grid = new GWGridNode(CObjectName(content.stack.manager.get(), CStringW(u"WGrid")), level.get(), nullptr);
        grid->release();
        grid->setPosition({far, far, 0.0f});
        grid->setBounds({40.0f, 40.0f, 0.0f});
        grid->setPathToRoadElements(CStringW(u"roads"));
        grid->onLoaded();
        CRefHandle<CPropertyBag> bag(new CPropertyBag);
        grid->writeProperties(*bag);
        // road.png is written by writeProperties and loaded back from the level folder through the
        // content stack.
        CRefHandle<CPixelImage> picture =
            content.stack.load<CPixelImage>(ContentTypeImage, content.levelFolder() + u"road.png");
        ASSERT_TRUE(picture);
        for (uint32_t y = 0; y < picture->height(); y += 5)
            for (uint32_t x = 0; x < picture->width(); x += 5)
                ASSERT_EQ(picture->pixelAt(x, y).alpha(), 0u) << x << "," << y;
    }
}

TEST(GWGridNode, WritingTheNodeSavesTheRoadPictureOverTheBackground) {
    WorldContent content;
    content.writeRoadTiles(20);
    content.writeWGrid(wgridBytes({{1, 1}, {1, 2}}));
    CRefHandle<BaseNode> level(
        new BaseNode(CObjectName(content.stack.manager.get(), CStringW(u"Level")), nullptr, nullptr));
    auto* background = new SpriteNode(CObjectName(content.stack.manager.get(), CStringW(u"Bg")), level.get(), nullptr);
    background->release();
    background->setName(CName("Bg"));
    background->setPosition({10.0f, 0.0f, 0.0f});
    // The picture takes the background's bounds truncated to whole pixels: 90.5 x 70.9 gives 90 x
    // 70.
    background->setBounds({90.5f, 70.9f, 0.0f});
    auto* grid = new GWGridNode(CObjectName(content.stack.manager.get(), CStringW(u"WGrid")), level.get(), nullptr);
    grid->release();
    grid->setPosition({30.0f, 10.0f, 0.0f});
    grid->setBounds({80.0f, 60.0f, 0.0f});
    grid->setPathToRoadElements(CStringW(u"roads"));
    grid->onLoaded();

    CRefHandle<CPropertyBag> bag(new CPropertyBag);
    grid->writeProperties(*bag);
    CRefHandle<CPixelImage> picture =
        content.stack.load<CPixelImage>(ContentTypeImage, content.levelFolder() + u"road.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 90u);
    EXPECT_EQ(picture->height(), 70u);
    // The tile of (column 1, row 1) lands at grid + tile - background:
    // (30 + 20 - 10, 10 + 20) = (40, 30); its centre is road, the corner of
    // the picture is not.
    EXPECT_NE(picture->pixelAt(40 + 10, 30 + 10).alpha(), 0u);
    // The second road cell, column 2, row 1, lands 20 units further right at (60, 30), so its
    // centre (70, 40) is road too.
    EXPECT_NE(picture->pixelAt(60 + 10, 30 + 10).alpha(), 0u);
    // Pixel (2, 2) lies outside any tile, and (50, 25) lies just above the first tile, so both
    // stay transparent.
    EXPECT_EQ(picture->pixelAt(2, 2).alpha(), 0u);
    EXPECT_EQ(picture->pixelAt(40 + 10, 30 - 5).alpha(), 0u);

    // Without a "Bg" sprite beside the grid no picture is written.
    std::filesystem::remove(content.levelPath("road.png"));
    // The picture is drawn over a sibling sprite named Bg; after the rename there is no such
    // sibling, so nothing is saved.
    background->setName(CName("Sky"));
    grid->writeProperties(*bag);
    EXPECT_FALSE(std::filesystem::exists(content.levelPath("road.png")));
}
