#pragma once

class LevelConfiguration;

// The numbers the play screen shows and checks, apart from the nodes that
// show them.

// The Money a worker offer of `price` costs: floor(price x WorkerPriceM + 0.5)
// (the price itself without a configuration), held within the int range.
[[nodiscard]] int workerPrice(int price, const LevelConfiguration* configuration);
