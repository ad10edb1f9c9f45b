#pragma once

#include "engine/core/CName.h"
#include "game/config/GProduceItemConfig.h"
#include "game/world/GRefusal.h"

class BaseNode;
class IPlayBuilding;
class IPlayScreen;
class ListNode;
class TextNode;

// A production order of the materials or gold list: a counted copy of one
// produce item of the building's type (the world yields its Gold at the
// level's GoldM). The list item holds the only reference.
class ProduceItemOffer : public GProduceItemConfig {
public:
    explicit ProduceItemOffer(const GProduceItemConfig& item);

protected:
    ~ProduceItemOffer() override = default;
};

// The play screen's production lists: the materials and the gold pages of the
// resource tabs, each a list of the focused building's production orders with
// a hint line under it. The gold list follows the level's GoldM. It reads the
// level through the screen and changes nothing of it. Its nodes are found once
// after the screen loads; each may be missing.
class GPlayProductionLists {
public:
    explicit GPlayProductionLists(IPlayScreen& screen) : m_screen(screen) {}

    // Finds the lists and their hint lines on the materials and gold pages;
    // `resourcesPage` holds the building info panel the lists refresh.
    void bind(BaseNode* resourcesPage, BaseNode* materialsPage, BaseNode* goldPage);

    // The focused building's orders, one list item each (an order that
    // yields nothing keeps its item empty).
    void fillMaterialsList();
    void fillGoldList();
    // The items follow what the building and the town hall can do now.
    void updateMaterialsList();
    // Refills the gold list when GoldM moved since the last refill, then
    // updates it as updateMaterialsList does.
    void refreshGoldTab();
    // The hint line for the hovered order (null: the tab's own hint).
    void updateMaterialsHint(const ProduceItemOffer* item);
    // Why the town hall would not give the order `item` of the lists now.
    [[nodiscard]] GRefusal orderRefusal(const ProduceItemOffer* item) const;
    void updateGoldHint(const ProduceItemOffer* item);

    // The GoldM with which the gold list was last refilled by a refresh.
    [[nodiscard]] float getCachedGoldMultiplier() const { return m_cachedGoldMultiplier; }
    void setCachedGoldMultiplier(float value) { m_cachedGoldMultiplier = value; }

    [[nodiscard]] BaseNode* getMaterialsPage() const { return m_materialsPage; }
    [[nodiscard]] ListNode* getMaterialsList() const { return m_materialsList; }
    [[nodiscard]] TextNode* getMaterialsHintText() const { return m_materialsHintText; }
    [[nodiscard]] BaseNode* getGoldPage() const { return m_goldPage; }
    [[nodiscard]] ListNode* getGoldList() const { return m_goldList; }
    [[nodiscard]] TextNode* getGoldHintText() const { return m_goldHintText; }

private:
    // Enables the orders of `list` the town hall would start at `building`
    // now.
    void enableOrders(ListNode* list, IPlayBuilding* building);
    void fillProductionList(ListNode* list, CName resource, const char* dataPrefix);
    void updateProductionHint(TextNode* text, const ProduceItemOffer* item, const char* produceKey,
                              const char* cantProduceKey, const char* tabKey);

    IPlayScreen& m_screen;
    BaseNode* m_resourcesPage = nullptr;
    BaseNode* m_materialsPage = nullptr;
    ListNode* m_materialsList = nullptr;
    TextNode* m_materialsHintText = nullptr;
    BaseNode* m_goldPage = nullptr;
    ListNode* m_goldList = nullptr;
    TextNode* m_goldHintText = nullptr;
    float m_cachedGoldMultiplier = 1.0f;
};
