/*
 * Turns one finger's touch into a button press. A touch that goes down on an item is claimed and
 * its id kept; moves then shift the selection through select(), which calls selected() and
 * unselected() on the items so that picture items swap what they show. Lifting clears the
 * selection and then activates the item that held it, while a cancel or leaving the stage only
 * clears it. The handlers share tracking_, trackedTouch_ and selectedItem_, and stopTracking()
 * must run before another touch can be claimed.
 */
#include "engine/input/menu.h"

#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"

namespace engine {

// --- MenuItem

MenuItem* MenuItem::create(Callback callback) {
    return makeRef<MenuItem>(std::move(callback));
}

bool MenuItem::init() {
    return init(Callback{});
}

bool MenuItem::init(Callback callback) {
    setAnchorPoint({0.5f, 0.5f});
    callback_ = std::move(callback);
    return true;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_)
        return;
    RefPtr<MenuItem> keep(this);
    auto callback = callback_;  // the callback may replace itself
    callback(this);
}

// --- MenuItemImage

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     Callback callback) {
    return create(normalFile, selectedFile, "", std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Callback callback) {
    return makeRef<MenuItemImage>(normalFile, selectedFile, disabledFile, std::move(callback));
}

bool MenuItemImage::init(const std::string& normalFile, const std::string& selectedFile,
                         const std::string& disabledFile, Callback callback) {
    if (!MenuItem::init(std::move(callback)))
        return false;
    if (!normalFile.empty())
        setNormalImage(Sprite::create(normalFile));
    if (!selectedFile.empty())
        setSelectedImage(Sprite::create(selectedFile));
    if (!disabledFile.empty())
        setDisabledImage(Sprite::create(disabledFile));
    return true;
}

void MenuItemImage::setNormalImage(Node* image) {
    replaceImage(normalImage_, image);
    // The size feeds the bounding box that itemAt() tests, so an item without a normal picture has
    // no area and cannot be pressed.
    setContentSize(normalImage_ ? normalImage_->getContentSize() : Size{});
}

void MenuItemImage::setSelectedImage(Node* image) {
    replaceImage(selectedImage_, image);
}

void MenuItemImage::setDisabledImage(Node* image) {
    replaceImage(disabledImage_, image);
}

void MenuItemImage::replaceImage(Node*& slot, Node* image) {
    if (slot == image)
        return;
    // A picture that is already a child serves another state, so it is shared as it is, without
    // being placed or added again.
    if (image && image->getParent() != this) {
        if (image->getParent()) {
            log("MenuItemImage: the picture already belongs to another node; ignored");
            return;
        }
        image->setAnchorPoint({0, 0});
        image->setPosition(0, 0);
        addChild(image);
    }
    Node* old = slot;
    slot = image;
    // The slot is overwritten first so this test sees the new state. With A as both normal and
    // selected picture, setting normal to B keeps A, still in selectedImage_; setting selected to
    // B as well then removes A.
    if (old && old != normalImage_ && old != selectedImage_ && old != disabledImage_)
        removeChild(old, true);
    updateImagesVisibility();
}

void MenuItemImage::updateImagesVisibility() {
    Node* shown = normalImage_;
    // Disabled wins over selected. Without a disabled picture, a disabled item falls through to
    // its selected or normal one.
    if (!enabled_ && disabledImage_) {
        shown = disabledImage_;
    } else if (selected_ && selectedImage_) {
        shown = selectedImage_;
    }
    // Compared by pointer, so a sprite held in two slots gets the same answer both times and stays
    // visible.
    for (Node* image : {normalImage_, selectedImage_, disabledImage_})
        if (image)
            image->setVisible(image == shown);
}

void MenuItemImage::selected() {
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemImage::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// --- Menu

Menu* Menu::create() {
    return createWithArray({});
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    Menu* menu = new (std::nothrow) Menu();
    if (!menu)
        return nullptr;
    if (!menu->initWithArray(items)) {
        menu->release();
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool Menu::init() {
    return initWithArray({});
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Layer::init())
        return false;
    setPosition(0, 0);
    for (MenuItem* item : items)
        if (item)
            addChild(item);

    listener_ = EventListenerTouchOneByOne::create();
    if (!listener_)
        return false;
    listener_->setSwallowTouches(true);
    // The callbacks capture a plain pointer: a counted one would form a cycle, since the menu
    // holds listener_ and would never be freed.
    listener_->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener_->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener_->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener_->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener_.get(), this);
    return true;
}

MenuItem* Menu::getSelectedItem() const {
    MenuItem* item = selectedItem_.get();
    // An item taken out of the menu during a touch may still be alive, so the parent is checked
    // too; such an item is neither reported nor activated.
    return item && item->getParent() == this ? item : nullptr;
}

MenuItem* Menu::itemAt(Vec2 glPoint) const {
    Vec2 p = convertToNodeSpace(glPoint);
    const auto& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // An item without area (a missing picture) is not a button.
        Rect box = item->getBoundingBox();
        if (box.size.width > 0 && box.size.height > 0 && box.containsPoint(p))
            return item;
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    MenuItem* current = getSelectedItem();
    // Moves within one item stop here, so selected() runs once per entry and not on every move.
    if (current == item)
        return;
    if (current)
        current->unselected();
    selectedItem_ = item;
    if (item)
        item->selected();
}

void Menu::stopTracking() {
    tracking_ = false;
    select(nullptr);
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    // While one finger is tracked, a second is refused, not swallowed, so listeners after this
    // menu can still claim it.
    if (tracking_ || !enabled_ || !isVisible())
        return false;
    for (const Node* up = getParent(); up; up = up->getParent())
        if (!up->isVisible())
            return false;
    MenuItem* item = itemAt(touch->getLocation());
    if (!item)
        return false;
    tracking_ = true;
    trackedTouch_ = touch->getId();
    select(item);
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!tracking_ || touch->getId() != trackedTouch_)
        return;
    // Off every item this selects null but tracking goes on, so sliding back onto an item selects
    // it again.
    select(itemAt(touch->getLocation()));
}

void Menu::onTouchEnded(Touch* touch, Event*) {
    if (!tracking_ || touch->getId() != trackedTouch_)
        return;
    RefPtr<Menu> keep(this);  // the item's callback may tear the scene down
    RefPtr<MenuItem> item(getSelectedItem());
    // The item is taken before this call clears the selection, and tracking ends before
    // activate(), so the callback finds the menu ready for a new touch.
    stopTracking();
    if (item && enabled_)
        item->activate();
}

void Menu::onTouchCancelled(Touch* touch, Event*) {
    if (!tracking_ || touch->getId() != trackedTouch_)
        return;
    stopTracking();
}

// If tracking_ stayed set, onTouchBegan() would refuse every touch after the menu returned to the
// stage.
void Menu::onExit() {
    // A finger that was down when the menu left the stage never lifts here.
    stopTracking();
    Layer::onExit();
}

}  // namespace engine
