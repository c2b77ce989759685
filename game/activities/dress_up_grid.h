#pragma once
// The dress-up grid of activities 2 and 8: per category a few pages of small pictures on the same slots of
// a grid node, shown one page at a time, turned forwards and backwards, and the picture under a touch; and
// the flight of a picked picture onto the character, a copy that grows on the way and lands on the bone
// it changes.
//
//   DressUpGrid grid;                                     // a member of the activity
//   grid.build(gridNode, {3, 2, 3, slots, 3}, [](int c, int index) {
//       return "dressUp/item_" + std::to_string(c) + "/small/" + std::to_string(index) + ".png";
//   });
//   grid.show(category, page);                            // gridFun()
//   page = grid.nextPage(page);                           // the "up" arrow
//   if (auto picked = grid.pictureAt(category, q)) ...    // q in the grid node's space
//   grid.hideAll();                                       // gridFunOut()
//
//   flyPicture(this, "dressUp/item_1/4.png", from, to, {0.3f, 0.6f}, [this](engine::Sprite* copy) {...});
//
// Who keeps what alive: the pictures are children of the grid node (the scene's tree keeps them); the grid
// object, a member of the activity, only points at them. The flying copy is a child of the activity layer
// until the landing callback removes it (the layer's tree keeps it meanwhile).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core.h"

class DressUpGrid {
  public:
    struct Layout {
        int categories = 0;
        int pages = 0;
        int itemsPerPage = 0;
        std::vector<engine::Vec2> slots;  // one per item of a page, in the grid node's space
        int z = 0;                        // of the pictures in the grid node
    };
    // A picture of the grid: its category, page, slot, and its place in the category (page x items + slot).
    struct Picked {
        int category = 0;
        int page = 0;
        int slot = 0;
        int index = 0;
        engine::Sprite* picture = nullptr;
    };
    // The small picture's file for a category and a place in it.
    using PictureName = std::function<std::string(int category, int index)>;

    // Makes every picture (tagged with its place in the category and named "item" + place) at its slot in
    // `grid`. Pictures whose
    // file is missing are empty sprites: they draw nothing and answer no touch.
    void build(engine::Node* grid, Layout layout, const PictureName& smallPicture);

    // Hides every picture of every category, then shows the page's pictures; `beforeEachShown` (may be
    // empty) runs before each one is shown.
    void show(int category, int page, const std::function<void()>& beforeEachShown = {});
    // Hides every picture, then the grid node itself.
    void hideAll();

    // The page after `page`, and the one before it, going round.
    int nextPage(int page) const;
    int previousPage(int page) const;

    // The first visible picture of the category (pages and slots in order) whose box holds q, given in the
    // grid node's space.
    std::optional<Picked> pictureAt(int category, engine::Vec2 q) const;

    engine::Sprite* picture(int category, int page, int slot) const;
    engine::Node* node() const { return grid_; }
    const Layout& layout() const { return layout_; }

  private:
    engine::Node* grid_ = nullptr;
    Layout layout_;
    std::vector<engine::Sprite*> pictures_;  // category-major, then page, then slot
};

// How a picked picture flies: its scale when it leaves the grid and when it lands.
struct FlightScale {
    float from = 1;
    float to = 1;
};
inline constexpr float kPictureFlightSeconds = 0.7f;
inline constexpr int kPictureFlightZ = 5;

// A copy of `picture` leaves `from` and lands on `to` (both in the layer's coordinates) over 0.7 s, moving
// and scaling together, cubic in-out; then `landed` gets the copy (it removes it when done with it).
// Returns the copy (null when the layer is missing).
engine::Sprite* flyPicture(engine::Node* layer, const std::string& picture, engine::Vec2 from,
                           engine::Vec2 to, FlightScale scale, std::function<void(engine::Sprite*)> landed);

// Where a node sits in world space: its position carried through its parent's transform.
engine::Vec2 worldPositionOf(const engine::Node* node);
