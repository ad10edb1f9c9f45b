#pragma once

class GPlayBuildList;
class GPlayBuildingPage;
class GPlayCostHint;
class GPlayProductionLists;
class GPlayStationTab;
class GPlayWorkersPage;

// The play screen's panels as the parts that drive several of them reach
// them: the cost popup, the building page, the build lists, the production
// lists, the workers page and the station tab. The screen owns them all and
// hands this out once; it lives as long as the screen.
struct GPlayPanels {
    GPlayCostHint& costHint;
    GPlayBuildingPage& buildingPage;
    GPlayBuildList& buildList;
    GPlayProductionLists& productionLists;
    GPlayWorkersPage& workersPage;
    GPlayStationTab& stationTab;
};
