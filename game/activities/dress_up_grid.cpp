/*
 * Keeps the small pictures in one flat list, addressed by category, page and slot, and turns pages
 * by switching visibility alone. Picking looks only at visible pictures, so its answer depends on
 * the last show or hideAll. build must come first, since the other methods work from its layout
 * and list. The flight is independent of the grid: it animates a fresh sprite and leaves the
 * grid's picture where it is.
 */
#include "activities/dress_up_grid.h"

void DressUpGrid::build(engine::Node* grid, Layout layout, const PictureName& smallPicture) {
    grid_ = grid;
    layout_ = std::move(layout);
    pictures_.clear();
    const int perPage = layout_.itemsPerPage;
    const int slotCount = static_cast<int>(layout_.slots.size());
    for (int c = 0; c < layout_.categories; ++c)
        for (int j = 0; j < layout_.pages; ++j)
            for (int k = 0; k < perPage; ++k) {
                // Counts on across pages but restarts for each category: with 3 items a page, page
                // 1 slot 2 is 1 * 3 + 2 = 5, named "item5" in every category.
                int index = j * perPage + k;
                engine::Sprite* picture = engine::Sprite::create(smallPicture(c, index));
                if (picture) {
                    // An item without a slot goes to the origin, which avoids reading past the end
                    // of the list.
                    picture->setPosition(k < slotCount ? layout_.slots[k] : engine::Vec2{});
                    picture->setTag(index);
                    picture->setName("item" + std::to_string(index));
                    if (grid_)
                        grid_->addChild(picture, layout_.z);
                }
                // A null is stored too; skipping it would shift the later pictures and break the
                // arithmetic in picture().
                pictures_.push_back(picture);
            }
}

engine::Sprite* DressUpGrid::picture(int category, int page, int slot) const {
    if (category < 0 || category >= layout_.categories || page < 0 || page >= layout_.pages || slot < 0 ||
        slot >= layout_.itemsPerPage)
        return nullptr;
    // With 2 pages of 3 items, category 1, page 1, slot 2 is (1 * 2 + 1) * 3 + 2 = 11.
    size_t at = (static_cast<size_t>(category) * layout_.pages + page) * layout_.itemsPerPage + slot;
    return at < pictures_.size() ? pictures_[at] : nullptr;
}

void DressUpGrid::show(int category, int page, const std::function<void()>& beforeEachShown) {
    // Other categories must be hidden as well, because their pictures lie on the same slots.
    for (engine::Sprite* picture : pictures_)
        if (picture)
            picture->setVisible(false);
    for (int k = 0; k < layout_.itemsPerPage; ++k) {
        // Called once per slot, even when that slot has no picture.
        if (beforeEachShown)
            beforeEachShown();
        if (engine::Sprite* shown = picture(category, page, k))
            shown->setVisible(true);
    }
}

void DressUpGrid::hideAll() {
    for (engine::Sprite* picture : pictures_)
        if (picture)
            picture->setVisible(false);
    // show() does not undo this; the caller has to make the grid node visible again.
    if (grid_)
        grid_->setVisible(false);
}

int DressUpGrid::nextPage(int page) const {
    // With 2 pages, 0 goes to 1 and 1 back to 0; the test avoids a remainder by zero.
    return layout_.pages > 0 ? (page + 1) % layout_.pages : 0;
}

int DressUpGrid::previousPage(int page) const {
    int previous = page - 1;
    return previous < 0 ? layout_.pages - 1 : previous;
}

std::optional<DressUpGrid::Picked> DressUpGrid::pictureAt(int category, engine::Vec2 q) const {
    // The page on show is not stored, so all pages are searched and visibility singles out the
    // right one.
    for (int j = 0; j < layout_.pages; ++j)
        for (int k = 0; k < layout_.itemsPerPage; ++k) {
            engine::Sprite* candidate = picture(category, j, k);
            if (candidate && candidate->isVisible() && candidate->getBoundingBox().containsPoint(q))
                return Picked{category, j, k, j * layout_.itemsPerPage + k, candidate};
        }
    return std::nullopt;
}

engine::Sprite* flyPicture(engine::Node* layer, const std::string& picture, engine::Vec2 from,
                           engine::Vec2 to, FlightScale scale, std::function<void(engine::Sprite*)> landed) {
    if (!layer)
        return nullptr;
    engine::Sprite* copy = engine::Sprite::create(picture);
    if (!copy)
        return nullptr;
    copy->setPosition(from);
    copy->setScale(scale.from);
    layer->addChild(copy, kPictureFlightZ);
    // The callback belongs to an action on the copy itself, so it holds the copy weakly and skips
    // the landing if the copy is gone.
    engine::WeakRef<engine::Sprite> weakCopy(copy);
    // The easing wraps the spawn, so move and scale share one curve, and the callback runs only
    // after both.
    copy->runAction(
        engine::Sequence::create({engine::EaseCubicActionInOut::create(engine::Spawn::create(
                                      {engine::MoveTo::create(kPictureFlightSeconds, to),
                                       engine::ScaleTo::create(kPictureFlightSeconds, scale.to)})),
                                  engine::CallFunc::create([weakCopy, landed = std::move(landed)] {
                                      if (engine::Sprite* arrived = weakCopy.get(); arrived && landed)
                                          landed(arrived);
                                  })}));
    return copy;
}

engine::Vec2 worldPositionOf(const engine::Node* node) {
    if (!node)
        return {};
    const engine::Node* parent = node->getParent();
    // A node's position is relative to its parent, so the parent does the conversion; without a
    // parent it is already a world position.
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}
