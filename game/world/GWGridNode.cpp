/*
 * Builds a level's walkable road grid over the node's bounds and draws a road sprite on each road
 * cell, chosen by which neighbours are road too. onLoaded sizes the grid from Bounds and CellSize,
 * fills m_cells (copied values or NoRoadCell), lets the records of "wgrid.bin" beside the scene
 * file overwrite them, and then clears and lays the tiles. writeProperties sends the data the
 * other way: it stores the properties, writes the road cells back to "wgrid.bin" and composes
 * "road.png" from the tile images. m_cells and m_tiles share the rows x columns shape, and both
 * are indexed row by row. The tile holder exists only after onLoaded, so tile work before it does
 * nothing.
 */
#include "game/world/GWGridNode.h"

#include "engine/content/CPixelImage.h"
#include "engine/content/ContentType.h"
#include "engine/content/IContentManager.h"
#include "engine/core/CColor.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CLog.h"
#include "engine/core/CRandom.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/IReadableFile.h"
#include "engine/io/IWritableFile.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataStringW.h"
#include "engine/scene/CPropertyDataVector2d.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/CImageTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Bits 1 and 2, road left and right only: the straight piece that tileImage draws from several
// variants.
constexpr int32_t kHorizontalStraight = 3;
// Bits 4 and 8, road above and below only.
constexpr int32_t kVerticalStraight = 12;
// All four bits; placeTile gives it to a road cell with no road neighbour, and it shows the same
// image as pattern 0.
constexpr int32_t kAllNeighbours = 15;
// Bytes of one record: cell value, row, column, and a last byte the writer sets to 0.
constexpr int32_t kRecordSize = 4;

// Images of the neighbour patterns (bit 1 left, 2 right, 4 above, 8 below
// is road), each appended to the tile folder.
constexpr const char16_t* kTileImages[16] = {
    u"/TurnX.png",         u"/RoadEndRight.png", u"/RoadEndLeft.png",   u"/SingleH0.png",
    u"/RoadEndBottom.png", u"/TurnUpLeft.png",   u"/TurnUpRight.png",   u"/TurnT2.png",
    u"/RoadEndTop.png",    u"/TurnDownLeft.png", u"/TurnDownRight.png", u"/TurnT1.png",
    u"/SingleV0.png",      u"/TurnT3.png",       u"/TurnT4.png",        u"/TurnX.png",
};

// Built on first use; sceneFolder() is put in front of it both when reading and when writing.
const CStringW& wgridFileName() {
    static const CStringW name(u"wgrid.bin");
    return name;
}

// Without a random manager the lowest variant is always taken, so the tiles still get a valid
// image name.
int32_t drawInRange(int32_t min, int32_t max) {
    CRandom* random = CEngineManagers::instance().getRandom();
    return random ? random->nextInRange(min, max) : min;
}

} // namespace

GWGridNode::GWGridNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GElementHolderNode(contentName, parent, sceneManager) {}

GWGridNode::~GWGridNode() = default;

BaseNode* GWGridNode::create(const CObjectName& name) { return new GWGridNode(name, nullptr, nullptr); }

const CStringW& GWGridNode::getTypeName() const {
    static const CStringW name(u"GWGridNode");
    return name;
}

const CStringW& GWGridNode::getClassName() const { return GWGridNode::getTypeName(); }

// ---------------------------------------------------------------------------
// Properties

const CPropertyTable& GWGridNode::getPropertyTable() const { return propertyTable(); }

// Built once, starting from BaseNode's table so the base properties stay; the four names must
// match the bag keys used in writeProperties and readProperties.
const CPropertyTable& GWGridNode::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&GWGridNode::setCellSizeProperty, &GWGridNode::getCellSizeProperty>("CellSize");
        t.add<&GWGridNode::setSkewProperty, &GWGridNode::getSkewProperty>("Skew");
        t.add<&GWGridNode::setPathToRoadElementsProperty, &GWGridNode::getPathToRoadElementsProperty>(
            "PathToRoadElements");
        t.add<&GWGridNode::setShowGridProperty, &GWGridNode::getShowGridProperty>("ShowGrid");
        return t;
    }();
    return table;
}

// Stored as is: the grid is only re-sized, and the tiles only re-laid, by the next onLoaded.
void GWGridNode::setCellSizeProperty(const CRefHandle<IPropertyData>& value) {
    m_cellSize = getPropertyVector2d(value);
}
CRefHandle<IPropertyData> GWGridNode::getCellSizeProperty() const { return CPropertyDataVector2d::create(m_cellSize); }
// Goes through setSkew, so editor values are clamped and the tiles re-laid, unlike readProperties.
void GWGridNode::setSkewProperty(const CRefHandle<IPropertyData>& value) { setSkew(getPropertyInt(value)); }
CRefHandle<IPropertyData> GWGridNode::getSkewProperty() const { return CPropertyDataInt::create(m_skew); }
void GWGridNode::setPathToRoadElementsProperty(const CRefHandle<IPropertyData>& value) {
    setPathToRoadElements(getPropertyStringW(value));
}
CRefHandle<IPropertyData> GWGridNode::getPathToRoadElementsProperty() const {
    return CPropertyDataStringW::create(m_pathToRoadElements);
}
void GWGridNode::setShowGridProperty(const CRefHandle<IPropertyData>& value) { m_showGrid = getPropertyBool(value); }
CRefHandle<IPropertyData> GWGridNode::getShowGridProperty() const { return CPropertyDataBool::create(m_showGrid); }

// Writing has side effects: both files land in the folder that is on top of the content manager's
// stack at this moment.
void GWGridNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    bag.setVector2d("CellSize", m_cellSize);
    bag.setInt("Skew", m_skew);
    bag.setStringW("PathToRoadElements", m_pathToRoadElements);
    bag.setBool("ShowGrid", m_showGrid);
    saveWGridToFile();
    saveRoadPicture();
}

// Each key is optional, and a missing one keeps the current value (20x20, 0, empty, true by
// default); m_rowShift is left for onLoaded to recompute.
void GWGridNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    if (bag.indexOf("CellSize") >= 0)
        m_cellSize = getPropertyVector2d(bag.get("CellSize"));
    if (bag.indexOf("Skew") >= 0)
        m_skew = getPropertyInt(bag.get("Skew"));
    if (bag.indexOf("PathToRoadElements") >= 0)
        m_pathToRoadElements = getPropertyStringW(bag.get("PathToRoadElements"));
    if (bag.indexOf("ShowGrid") >= 0)
        m_showGrid = getPropertyBool(bag.get("ShowGrid"));
}

// Example: skew 100 over 25 rows gives a row shift of 4.0 units per row; 900 is clamped to 500;
// with no rows the shift is 0.
void GWGridNode::setSkew(int32_t skew) {
    m_skew = std::clamp(skew, -MaxSkew, MaxSkew);
    m_rowShift = m_rows > 0 ? float(m_skew) / float(m_rows) : 0.0f;
    // Tiles exist only after onLoaded; re-laying them also draws new random straight variants.
    if (getTileHolder() && !m_tiles.empty()) {
        removeAllTiles();
        layTiles();
    }
}

// m_tileImages is built from this path only in onLoaded, while the straight pieces read it fresh,
// so a later change reaches them first.
void GWGridNode::setPathToRoadElements(const CStringW& path) { m_pathToRoadElements = cleanFolder(path); }

// ---------------------------------------------------------------------------
// Copying and loading

BaseNode* GWGridNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GWGridNode>(parent, sceneManager);
}

// Only a non-null event is offered to the pre-handlers; true reports the event as taken without
// routing it further.
bool GWGridNode::routeToChildren(int phase, CEvent* event) {
    if (event && runPreHandlers(event))
        return true;
    return BaseNode::routeToChildren(phase, event);
}

// The base part is copied first; a self-copy or a source that is no grid stops after it.
void GWGridNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    const GWGridNode* grid = nodeCast<GWGridNode>(source);
    if (!grid || grid == this)
        return;
    m_cellSize = grid->m_cellSize;
    m_skew = grid->m_skew;
    m_showGrid = grid->m_showGrid;
    m_pathToRoadElements = grid->m_pathToRoadElements;
    m_elementFolder = grid->m_elementFolder;
    // Columns, rows, row shift and tiles are not copied; the non-empty m_cells is what makes
    // onLoaded treat this node as a copy.
    m_cells = grid->m_cells;
}

void GWGridNode::onLoaded() {
    // Creates the tile holder over the bounds; getTileHolder, and so placeTile, need it.
    makeElementHolder(getBounds());
    // A copy is made outside any file's reading: it keeps its source's file.
    if (IContentManager* manager = contentManager()) {
        // Popping and pushing back reads the top of the folder stack without changing it.
        const CStringW folder = manager->popFolder();
        manager->pushFolder(folder);
        if (!folder.empty())
            m_elementFolder = folder;
    }

    // Index i of this table is the image of neighbour pattern i.
    m_tileImages.clear();
    for (const char16_t* image : kTileImages)
        m_tileImages.push_back(m_pathToRoadElements + image);

    // Reset first, so every refusal below leaves a 0 x 0 grid.
    m_columns = 0;
    m_rows = 0;
    // The negated tests also refuse NaN sizes.
    if (!(m_cellSize.x > 0.0f) || !(m_cellSize.y > 0.0f)) {
        CLog::instance()->log(CString("Walk grid without a cell size, left empty: ") + getName().str(), CLog::Warning);
    } else {
        // Worked in double so huge bounds cannot overflow an int before the checks. Example:
        // bounds 250x90 with 20x20 cells gives ceil(12.5)=13 columns and ceil(4.5)=5 rows, so a
        // partly covered cell counts.
        const double columns = std::ceil(double(getBounds().x) / double(m_cellSize.x));
        const double rows = std::ceil(double(getBounds().y) / double(m_cellSize.y));
        if (columns > 0.0 && rows > 0.0) {
            // Example: 5000 x 10 is only 50000 cells, but 5000 columns pass MaxSide, so that grid
            // is refused.
            if (columns * rows > double(MaxCells) || columns > double(MaxSide) || rows > double(MaxSide)) {
                CLog::instance()->log(CString("Walk grid too large, left empty: ") + getName().str(), CLog::Warning);
            } else {
                m_columns = int32_t(columns);
                m_rows = int32_t(rows);
            }
        }
    }
    // Recomputed now that the row count is known; readProperties did not.
    m_rowShift = m_rows > 0 ? float(m_skew) / float(m_rows) : 0.0f;
    // Cells held before this point, as copyFrom leaves them, mark the node as a copy.
    const bool copied = !m_cells.empty();

    // Exactly rows x columns cells: copied values where they exist, no road
    // elsewhere.
    CArray<CArray<uint8_t>> cells;
    cells.reserve(uint32_t(m_rows));
    for (int32_t r = 0; r < m_rows; ++r) {
        CArray<uint8_t> row;
        row.reserve(uint32_t(m_columns));
        // This `copied` is the old row (or null), shadowing the flag above.
        const CArray<uint8_t>* copied = uint32_t(r) < m_cells.size() ? &m_cells[uint32_t(r)] : nullptr;
        for (int32_t c = 0; c < m_columns; ++c)
            row.push_back(copied && uint32_t(c) < copied->size() ? (*copied)[uint32_t(c)] : NoRoadCell);
        cells.push_back(row);
    }
    m_cells = std::move(cells);

    // Records overwrite the cells they name; cells no record names keep the values set above.
    readWGridFile(copied);

    // Also sizes m_tiles to rows x columns of nulls, which getTile and placeTile index, so it must
    // come before layTiles.
    removeAllTiles();
    layTiles();
}

// Keeps everything up to and including the last '/', '\' or ':'. Example: "levels/one/scene.xml"
// gives "levels/one/"; a name with no separator leaves cut at -1 and gives an empty folder.
CStringW GWGridNode::sceneFolder() const {
    IContentManager* manager = contentManager();
    if (!manager)
        return CStringW();
    CStringW folder = manager->popFolder();
    manager->pushFolder(folder);
    int cut = -1;
    for (uint32_t i = 0; i < folder.length(); ++i) {
        if (folder[i] == u'/' || folder[i] == u'\\' || folder[i] == u':')
            cut = int(i);
    }
    return folder.subString(0, cut + 1);
}

void GWGridNode::readWGridFile(bool copied) {
    CEngine* engine = findEngineInstance();
    CVirtualFileSystem* fileSystem = engine ? engine->getFileSystem() : nullptr;
    // With no file system or an empty grid the cells stay as built.
    if (!fileSystem || m_rows <= 0 || m_columns <= 0)
        return;
    const CStringW path = sceneFolder() + wgridFileName();
    CRefHandle<IReadableFile> file(fileSystem->openForRead(path));
    if (!file) {
        // Without it the level has no road and nothing can be reached.
        if (!copied)
            CLog::instance()->log(CStringW(u"Walk grid file missing, the level has no road: ") + path, CLog::Warning);
        return;
    }
    (void)readWGrid(*file, m_cells, m_columns, m_rows);
}

bool GWGridNode::readWGrid(IReadableFile& file, CArray<CArray<uint8_t>>& cells, int32_t columns, int32_t rows) {
    uint8_t header[4];
    if (file.read(header, 4) != 4) {
        CLog::instance()->log(CStringW(u"Walk grid file has no record count: ") + file.fileName(), CLog::Error);
        return false;
    }
    // Little-endian: bytes 03 00 00 00 give 3; ff ff ff ff give -1, which the next line turns into
    // 0.
    int32_t count =
        int32_t(uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24);
    count = std::max(count, 0);
    // Whole records the file holds after its header. Example: a 14-byte file has room for (14-4)/4
    // = 2, so a count of 3 is refused.
    const int64_t room = (int64_t(file.size()) - 4) / kRecordSize;
    if (int64_t(count) > room) {
        CLog::instance()->log(CStringW(u"Walk grid file too short for its record count: ") + file.fileName(),
                              CLog::Error);
        return false;
    }
    // The writer writes the records and nothing after them.
    const int64_t trailing = int64_t(file.size()) - 4 - int64_t(count) * kRecordSize;
    if (trailing > 0)
        CLog::instance()->log(CStringW(u"Walk grid file holds ") + int(trailing) + u" bytes past its " + count +
                                  u" records: " + file.fileName(),
                              CLog::Warning);
    // The cells are left untouched, and this still counts as success.
    if (count == 0) {
        CLog::instance()->log(CStringW(u"Walk grid file names no road cell: ") + file.fileName(), CLog::Warning);
        return true;
    }
    // A record names its cell by a byte of row and one of column: records
    // past that many cells name cells twice, and are not read.
    constexpr int32_t kNameableCells = (MaxFileCoordinate + 1) * (MaxFileCoordinate + 1);
    if (count > kNameableCells) {
        CLog::instance()->log(CStringW(u"Walk grid records past the ") + kNameableCells +
                                  u" cells a file can name, not read (" + (count - kNameableCells) + u" of " + count +
                                  u"): " + file.fileName(),
                              CLog::Warning);
        count = kNameableCells;
    }
    std::vector<uint8_t> records(std::size_t(count) * kRecordSize);
    // A failed read counts as 0 bytes; the loop below uses only whole records, so 10 bytes read
    // give 2 records.
    const int32_t got = std::max(file.read(records.data(), int32_t(records.size())), 0);
    if (got < int32_t(records.size()))
        CLog::instance()->log(CStringW(u"Walk grid file read short, ") + got / kRecordSize + u" of its " + count +
                                  u" records read: " + file.fileName(),
                              CLog::Warning);
    // One flag per nameable cell at row * 256 + column, always in range because both bytes are at
    // most 255.
    std::vector<uint8_t> named(kNameableCells, 0);
    int32_t outside = 0;
    int32_t twice = 0;
    int32_t notRoad = 0;
    int32_t badEnd = 0;
    for (int32_t i = 0; i + kRecordSize <= got; i += kRecordSize) {
        const uint8_t* record = records.data() + i;
        const int32_t row = record[1];
        const int32_t column = record[2];
        uint8_t& seen = named[std::size_t(row * (MaxFileCoordinate + 1) + column)];
        // Each repeat adds 1; the later record overwrites the cell, so the last one wins.
        twice += seen;
        seen = 1;
        // The value is stored as read even when it is not RoadCell; these counts only feed the
        // warnings.
        notRoad += record[0] != RoadCell ? 1 : 0;
        badEnd += record[3] != 0 ? 1 : 0;
        // Checks the real array sizes as well as rows x columns, in case `cells` is smaller than
        // the grid it claims.
        if (row < rows && column < columns && uint32_t(row) < cells.size() &&
            uint32_t(column) < cells[uint32_t(row)].size())
            cells[uint32_t(row)][uint32_t(column)] = record[0];
        else
            ++outside;
    }
    if (outside > 0)
        CLog::instance()->log(CStringW(u"Walk grid records outside the grid passed over: ") + file.fileName(),
                              CLog::Warning);
    // The writer writes each road cell once, and road cells only.
    if (twice > 0)
        CLog::instance()->log(CStringW(u"Walk grid records naming a cell named before, the last of each kept (") +
                                  twice + u"): " + file.fileName(),
                              CLog::Warning);
    if (notRoad > 0)
        CLog::instance()->log(CStringW(u"Walk grid records of cells that are no road (") + notRoad + u"): " +
                                  file.fileName(),
                              CLog::Warning);
    if (badEnd > 0)
        CLog::instance()->log(CStringW(u"Walk grid records whose last byte is not 0 (") + badEnd + u"): " +
                                  file.fileName(),
                              CLog::Warning);
    // Scans every cell, including ones kept from a copy rather than read from the file.
    bool anyRoad = false;
    for (const CArray<uint8_t>& row : cells)
        for (uint8_t cell : row)
            anyRoad = anyRoad || cell == RoadCell;
    if (!anyRoad)
        CLog::instance()->log(CStringW(u"Walk grid file names no road cell: ") + file.fileName(), CLog::Warning);
    return true;
}

// Two passes: the count has to be known before the header is written, since the records follow it.
// Only RoadCell cells are written; on reading, cells no record names stay NoRoadCell.
bool GWGridNode::writeWGrid(IWritableFile& file, const CArray<CArray<uint8_t>>& cells) {
    int32_t count = 0;
    bool skipped = false;
    for (uint32_t r = 0; r < cells.size(); ++r) {
        for (uint32_t c = 0; c < cells[r].size(); ++c) {
            if (cells[r][c] != RoadCell)
                continue;
            // These bounds match the writing loop below, so the header count equals the records
            // actually written.
            if (r > uint32_t(MaxFileCoordinate) || c > uint32_t(MaxFileCoordinate))
                skipped = true;
            else
                ++count;
        }
    }
    if (skipped)
        CLog::instance()->log(
            CStringW(u"Walk grid road cells beyond row or column 255 left out of: ") + file.fileName(), CLog::Warning);
    // Little-endian, the order readWGrid decodes.
    const uint8_t header[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    if (file.write(header, 4) != 4)
        return false;
    for (uint32_t r = 0; r < cells.size() && r <= uint32_t(MaxFileCoordinate); ++r) {
        for (uint32_t c = 0; c < cells[r].size() && c <= uint32_t(MaxFileCoordinate); ++c) {
            if (cells[r][c] != RoadCell)
                continue;
            // Value always RoadCell and last byte 0, which is what readWGrid expects.
            const uint8_t record[kRecordSize] = {RoadCell, uint8_t(r), uint8_t(c), 0};
            if (file.write(record, kRecordSize) != kRecordSize)
                return false;
        }
    }
    return true;
}

void GWGridNode::saveWGridToFile() const {
    const CStringW folder = sceneFolder();
    CEngine* engine = findEngineInstance();
    if (!engine) {
        CLog::instance()->log("GWGridNode::saveWGridToFile(): MRXINSTANCE == 0", CLog::Error);
        return;
    }
    CVirtualFileSystem* fileSystem = engine->getFileSystem();
    if (!fileSystem) {
        CLog::instance()->log("GWGridNode::saveWGridToFile(): MRXINSTANCE->getFileSystem() == 0", CLog::Error);
        return;
    }
    CRefHandle<IWritableFile> file(fileSystem->openForWrite(folder + wgridFileName(), false));
    // A file that cannot be opened is passed over without a log line.
    if (!file)
        return;
    if (!writeWGrid(*file, m_cells))
        CLog::instance()->log(CStringW(u"Can't write walk grid: ") + file->fileName(), CLog::Error);
}

void GWGridNode::saveRoadPicture() const {
    IContentManager* manager = contentManager();
    BaseNode* parent = getParent();
    if (!manager || !parent)
        return;
    const CName bgName("Bg");
    const SpriteNode* background = nullptr;
    // The first child named "Bg" that is a SpriteNode sets the picture size.
    for (BaseNode* child : parent->getChildren()) {
        if (child->getName() == bgName && child->getTypeId() == SpriteNode::TypeId) {
            background = static_cast<const SpriteNode*>(child);
            break;
        }
    }
    if (!background)
        return;
    const float bgWidth = background->getBounds().x;
    const float bgHeight = background->getBounds().y;
    // Sides over MaxPictureSide map to MaxPictureSide + 1, so the check below refuses them without
    // turning a huge float into an int; 1024.7 truncates to 1024.
    const int32_t width = bgWidth > float(MaxPictureSide) ? MaxPictureSide + 1 : int32_t(std::max(bgWidth, 0.0f));
    const int32_t height = bgHeight > float(MaxPictureSide) ? MaxPictureSide + 1 : int32_t(std::max(bgHeight, 0.0f));
    if (width <= 0 || height <= 0)
        return;
    if (width > MaxPictureSide || height > MaxPictureSide) {
        CLog::instance()->log(CString("Road picture too large, not written: ") + getName().str(), CLog::Warning);
        return;
    }
    CRefHandle<CPixelImage> picture(
        CPixelImage::create(CObjectName(), ColorFormat::A8R8G8B8, uint32_t(width), uint32_t(height)));
    if (!picture)
        return;
    // Where no tile lies the picture stays transparent.
    picture->fillColor(CColor(0u));
    for (int32_t r = 0; r < m_rows; ++r) {
        for (int32_t c = 0; c < m_columns; ++c) {
            // Only road cells that have a tile with an atlas texture are drawn.
            const SpriteNode* tile = getTile(c, r);
            if (!tile || !isRoadCell(c, r) || !tile->getAtlasTexture())
                continue;
            CImageTexture* texture = tile->getAtlasTexture()->getImageTexture();
            if (!texture)
                continue;
            // The texture's own image is shared; only when it has none is the image loaded from
            // the texture's file name.
            CRefHandle<CPixelImage> image = CRefHandle<CPixelImage>::share(texture->getImage());
            if (!image) {
                IContent* loaded = manager->load(ContentTypeImage, texture->getFileName(), false);
                // The content manager hands content back by its base; a damaged file may give another kind.
                image.reset(dynamic_cast<CPixelImage*>(loaded));
                // A loaded object that is not a pixel image is released here; a pixel image is now
                // held by the handle.
                if (!image && loaded)
                    loaded->release();
            }
            if (!image)
                continue;
            // A tile this far off the picture cannot touch it (and positions
            // from a damaged file may lie beyond any int).
            const float x = getPosition().x + tile->getPosition().x - background->getPosition().x;
            const float y = getPosition().y + tile->getPosition().y - background->getPosition().y;
            if (!(std::fabs(x) <= float(MaxPictureSide)) || !(std::fabs(y) <= float(MaxPictureSide)))
                continue;
            (void)image->blitInto(*picture, int32_t(x), int32_t(y));
        }
    }
    // Saved beside the scene file, next to "wgrid.bin".
    if (!manager->save(ContentTypeImage, picture.get(), sceneFolder() + u"road.png", nullptr))
        CLog::instance()->log(CStringW(u"Can't write road picture: ") + sceneFolder() + u"road.png", CLog::Error);
}

// ---------------------------------------------------------------------------
// Cells and tiles

uint8_t GWGridNode::getCell(int32_t column, int32_t row) const {
    // Cells outside the grid read as no road, so placeTile can test the neighbours of edge cells
    // without bounds checks of its own.
    if (column < 0 || row < 0 || row >= m_rows || column >= m_columns)
        return NoRoadCell;
    return m_cells[uint32_t(row)][uint32_t(column)];
}

// Writes outside the grid are ignored; the tiles are not re-laid here.
void GWGridNode::setCell(int32_t column, int32_t row, uint8_t value) {
    if (column >= 0 && row >= 0 && row < m_rows && column < m_columns)
        m_cells[uint32_t(row)][uint32_t(column)] = value;
}

bool GWGridNode::isRoadCell(int32_t column, int32_t row) const { return getCell(column, row) == RoadCell; }

GGridPlacement GWGridNode::getPlacement() const {
    // Carries the row shift, so mapping points to cells agrees with the tile positions placeTile
    // uses.
    return GGridPlacement{{getPosition().x, getPosition().y}, m_cellSize, m_rowShift};
}

SpriteNode* GWGridNode::getTile(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || row >= m_rows || column >= m_columns || m_tiles.empty())
        return nullptr;
    // Example: with 10 columns, cell (3, 2) is slot 2 * 10 + 3 = 23.
    return m_tiles[size_t(row) * size_t(m_columns) + size_t(column)];
}

void GWGridNode::removeAllTiles() {
    // Every child of the holder is removed, not only the ones in m_tiles.
    if (getTileHolder())
        getTileHolder()->removeAllChildren();
    m_tiles.assign(size_t(m_rows) * size_t(m_columns), nullptr);
}

void GWGridNode::layTiles() {
    // The first pass also gives tiles to cells beside a road; the second
    // takes them away again and draws the straight pieces anew.
    for (int32_t r = 0; r < m_rows; ++r)
        for (int32_t c = 0; c < m_columns; ++c)
            placeTile(c, r);
    // Only cells holding a tile are visited again: a non-road cell loses its tile, and a road cell
    // loads its image a second time.
    for (int32_t r = 0; r < m_rows; ++r)
        for (int32_t c = 0; c < m_columns; ++c)
            if (getTile(c, r))
                placeTile(c, r);
}

// The pattern indexes the table built in onLoaded; placeTile runs only once the holder, made in
// onLoaded, exists.
CStringW GWGridNode::tileImage(int32_t pattern) const {
    if (pattern == kHorizontalStraight)
        return m_pathToRoadElements + u"/SingleH" + CStringW(drawInRange(0, 3)) + u".png";
    if (pattern == kVerticalStraight)
        return m_pathToRoadElements + u"/SingleV" + CStringW(drawInRange(0, 2)) + u".png";
    return m_tileImages[uint32_t(pattern)];
}

// Tile names are resolved inside the scene's folder; the folder is popped again whether or not the
// load succeeds.
void GWGridNode::loadTileImage(SpriteNode* tile, int32_t pattern) const {
    IContentManager* manager = contentManager();
    if (!manager)
        return;
    const bool inFolder = !m_elementFolder.empty();
    if (inFolder)
        manager->pushFolder(m_elementFolder);
    IContent* loaded = manager->load(ContentTypeAtlasTexture, tileImage(pattern), true);
    if (inFolder)
        static_cast<void>(manager->popFolder());
    // The content manager hands content back by its base; a damaged file may give another kind.
    if (auto* texture = dynamic_cast<CAtlasTexture*>(loaded))
        tile->setAtlasTexture(texture);
    // The load's reference is released whether or not it turned out to be a texture.
    if (loaded)
        loaded->release();
}

void GWGridNode::placeTile(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || row >= m_rows || column >= m_columns || !contentManager() || !getTileHolder())
        return;
    // Example: road to the left and below gives 1 + 8 = 9, "TurnDownLeft.png".
    int32_t pattern = 0;
    if (isRoadCell(column - 1, row))
        pattern += 1;
    if (isRoadCell(column + 1, row))
        pattern += 2;
    if (isRoadCell(column, row - 1))
        pattern += 4;
    if (isRoadCell(column, row + 1))
        pattern += 8;
    // A cell that is not road can still get a non-zero pattern from road neighbours; the first
    // pass of layTiles gives it a tile.
    const bool road = isRoadCell(column, row);
    if (pattern == 0 && road)
        pattern = kAllNeighbours;

    // A reference into m_tiles, so writing `slot` updates the table.
    SpriteNode*& slot = m_tiles[size_t(row) * size_t(m_columns) + size_t(column)];
    if (slot) {
        // An existing tile on a road cell keeps its position and gets its image only.
        if (pattern != 0 && road) {
            loadTileImage(slot, pattern);
        } else {
            SpriteNode* tile = slot;
            slot = nullptr;
            (void)getTileHolder()->removeChild(tile);
        }
        return;
    }
    // Here pattern 0 means the cell is not road and has no road neighbour.
    if (pattern == 0)
        return;
    // Example: column 3, row 2 gives "elX3Y2".
    CString name("elX");
    name += column;
    name += "Y";
    name += row;
    auto* tile = new SpriteNode(CObjectName(), getTileHolder(), getSceneManager<BaseNode>());
    tile->setName(CName(name));
    // Example: 20x20 cells with a row shift of 4 put cell (3, 2) at (68, 40).
    tile->setPosition({m_cellSize.x * float(column) + m_rowShift * float(row), m_cellSize.y * float(row), 0.0f});
    slot = tile;
    // m_tiles keeps no reference of its own; the holder, given as the parent, keeps the sprite.
    tile->release();
    loadTileImage(tile, pattern);
}
