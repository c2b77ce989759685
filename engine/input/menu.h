#pragma once
// Menu and menu items: buttons that run a callback when pressed and released on them.
//
//   auto* home = engine::MenuItemImage::create("home.png", "home.png",
//                                              [this](engine::Ref* sender) { eventHandler(sender); });
//   home->setPosition(84, 220);             // in the menu's space
//   auto* menu = engine::Menu::create(home, replay);
//   layer->addChild(menu, 5);               // the menu sits at (0, 0), the size of the screen
//
// The menu registers its own one-by-one touch listener, swallowing, at its scene-graph priority. Touch
// down claims the touch when an enabled, visible item's bounding box (in the menu's space) holds the point
// (the item drawn on top wins) and shows that item selected; moving selects whatever item is under the
// finger (none when it leaves them all); lifting unselects and activates the selected item; a cancel
// unselects without activating. A disabled or invisible menu (or one under an invisible parent) claims
// nothing; a menu disabled while a finger is down activates nothing when it lifts. One finger at a time.
//
// Ownership: the menu keeps its items as children; an item keeps its pictures as children. The dispatcher
// drops the menu's listener when the menu is destroyed.
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/sprite.h"
#include "engine/input/event_listener.h"

namespace engine {

class MenuItem : public Node {
  public:
    using Callback = std::function<void(Ref* sender)>;

    static MenuItem* create(Callback callback = {});
    bool init() override;
    bool init(Callback callback);

    // Runs the callback with this item as the sender, when enabled. The item stays alive meanwhile even if
    // the callback removes it.
    virtual void activate();
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

  protected:
    Callback callback_;
    bool selected_ = false;
    bool enabled_ = true;
};

// An item drawn with pictures: the normal one, the pressed one while selected (the normal one when there
// is none) and an optional disabled one. The content size is the normal picture's.
class MenuItemImage : public MenuItem {
  public:
    // Empty file names mean "no such picture"; a missing file gives an empty sprite (and one log line).
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 Callback callback);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, Callback callback);
    bool init(const std::string& normalFile, const std::string& selectedFile, const std::string& disabledFile,
              Callback callback);
    using MenuItem::init;

    // The item takes the picture as its child at (0, 0), anchor (0, 0). One picture may serve several
    // states (the same sprite as normal and pressed picture); a picture no state uses any more is removed.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return normalImage_; }
    Node* getSelectedImage() const { return selectedImage_; }
    Node* getDisabledImage() const { return disabledImage_; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

  private:
    void replaceImage(Node*& slot, Node* image);
    void updateImagesVisibility();

    Node* normalImage_ = nullptr;  // children of this item
    Node* selectedImage_ = nullptr;
    Node* disabledImage_ = nullptr;
};

class Menu : public Layer {
  public:
    static Menu* create();
    static Menu* createWithArray(const std::vector<MenuItem*>& items);  // null items are skipped
    static Menu* createWithItem(MenuItem* item) { return createWithArray({item}); }
    static Menu* create(std::initializer_list<MenuItem*> items) { return createWithArray(items); }
    // Menu::create(home, replay) (a trailing nullptr is accepted and ignored).
    template <class... Items>
    requires(sizeof...(Items) > 0 &&
             (std::is_convertible_v<Items, MenuItem*> && ...)) static Menu* create(Items... items) {
        return createWithArray({static_cast<MenuItem*>(items)...});
    }
    bool init() override;
    bool initWithArray(const std::vector<MenuItem*>& items);

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // The item shown selected under a finger that is down; null otherwise.
    MenuItem* getSelectedItem() const;
    bool isTracking() const { return tracking_; }
    EventListenerTouchOneByOne* getTouchListener() const { return listener_.get(); }

    // The enabled, visible item whose (non-empty) bounding box holds the design-space point, top first.
    MenuItem* itemAt(Vec2 glPoint) const;

    void onExit() override;

  private:
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);
    void select(MenuItem* item);
    void stopTracking();

    bool enabled_ = true;
    bool tracking_ = false;
    int trackedTouch_ = 0;
    WeakRef<MenuItem> selectedItem_;
    RefPtr<EventListenerTouchOneByOne> listener_;  // the dispatcher keeps it too while registered
};

}  // namespace engine
