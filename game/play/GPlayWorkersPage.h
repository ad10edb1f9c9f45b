#pragma once

class BaseNode;
class GProgressBarWithSignNode;
class GWorkerOffer;
class IPlayScreen;
class ListNode;
class TextNode;

// The play screen's workers page of the resource tabs: the level's worker
// offers, each enabled while the town hall can pay and house them and no
// order runs, with a hint line; while an order runs, a training bar in place
// of the list. It reads the level and the town hall through the screen.
// Its nodes are found once after the screen loads; each may be missing.
class GPlayWorkersPage {
public:
    explicit GPlayWorkersPage(IPlayScreen& screen) : m_screen(screen) {}

    // Finds the list, the hint line and the training bar on `workersPage`;
    // `resourcesPage` holds the building info panel the list refreshes.
    void bind(BaseNode* resourcesPage, BaseNode* workersPage);

    // One list item per worker offer of the level.
    void fillWorkersList();
    // The items follow the money, the room in the town hall and a running
    // order.
    void updateWorkersList();
    // The hint line for `offer` (null: the tab's own hint).
    void updateWorkersHint(const GWorkerOffer* offer, bool canBuy);

    // An order of workers started: the training bar over `totalTime` stands
    // in for the list.
    void showTraining(int totalTime);
    // The list follows the order's effect; the bar shows `elapsed`.
    void showTrainingProgress(int elapsed);
    // The workers arrived: the list again. False without the list or the bar.
    bool hideTraining();

    [[nodiscard]] BaseNode* getWorkersPage() const { return m_workersPage; }
    [[nodiscard]] ListNode* getWorkersList() const { return m_workersList; }
    [[nodiscard]] TextNode* getWorkersHintText() const { return m_workersHintText; }
    [[nodiscard]] GProgressBarWithSignNode* getWorkersSignBar() const { return m_workersSignBar; }

private:
    IPlayScreen& m_screen;
    BaseNode* m_resourcesPage = nullptr;
    BaseNode* m_workersPage = nullptr;
    ListNode* m_workersList = nullptr;
    TextNode* m_workersHintText = nullptr;
    GProgressBarWithSignNode* m_workersSignBar = nullptr;
};
