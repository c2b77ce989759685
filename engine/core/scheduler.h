#pragma once
// Scheduler: the frame loop's work list. Each frame, in this order:
//   1. tasks posted from other threads (network and capture completions) run, in the order posted;
//   2. every running action advances (the action manager): an action started since the last frame gets
//      its first 0 s step, the others the frame interval; then actions started during this step get their
//      first 0 s step;
//   3. keyed timers fire;
//   4. nodes with scheduleUpdate get update(dt);
//   5. actions started by timers and updates get their first 0 s step.
// Something started during a frame counts from that frame: an action does not also advance by the frame
// interval in it, a timer does not count it, an update does not run in it.
// Nothing here measures real time: the director passes the frame interval, so runs are deterministic.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class Action;
class Node;

// Keeps every running action and its target (one reference each) until the action is done or stopped.
class ActionManager {
  public:
    // Refuses (with a log line) an action that is already running.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t numberOfRunningActions(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void update(double dt);
    // Gives actions started since the last step their first 0 s step (the frame they start in).
    void startPending();
    size_t size() const;
    // Stops and drops every action (the director's reset).
    void clear();

  private:
    struct Entry {
        RefPtr<Action> action;
        RefPtr<Node> target;
        bool fresh = true;
        bool removed = false;
        bool paused = false;
    };
    void stepEntry(size_t index, double dt);
    void markRemoved(Entry& entry);
    bool hasActions(const Node* target) const { return perTarget_.find(target) != perTarget_.end(); }
    void compact();
    std::vector<Entry> entries_;
    std::unordered_map<const Node*, uint32_t> perTarget_;  // live entries per target, for quick misses
    bool mayHaveFresh_ = false;  // an entry was added or resumed since startPending last found none
    bool hasRemoved_ = false;    // an entry waits for compact()
    int depth_ = 0;
};

class Scheduler {
  public:
    ActionManager& actions() { return actions_; }

    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);
    void schedule(Node* node, const std::string& key, std::function<void(float)> callback, float interval,
                  uint32_t repeat, float delay);
    void unschedule(Node* node, const std::string& key);
    void unscheduleAll(Node* node);
    void pauseTarget(Node* node);
    void resumeTarget(Node* node);

    // Thread-safe: the task runs on the main thread at the start of the next frame.
    void performInMainThread(std::function<void()> task);
    size_t pendingMainThreadTasks() const;

    void update(double dt);
    // Drops every action, timer, update and task (the director's reset).
    void clear();

  private:
    struct Timer {
        Node* node = nullptr;
        std::string key;
        std::function<void(float)> callback;
        double interval = 0, delay = 0, elapsed = 0;
        uint32_t repeat = 0, fired = 0;
        uint64_t addedInFrame = 0;  // the frame it was scheduled in, 0 between frames
        bool removed = false, paused = false, started = false;
    };
    struct Updater {
        Node* node;
        bool removed = false, paused = false;
        uint64_t addedInFrame = 0;
    };
    void fireTimers(double dt);
    uint64_t currentFrame() const { return inFrame_ ? frame_ : 0; }
    ActionManager actions_;
    std::vector<Timer> timers_;
    std::vector<Updater> updaters_;
    mutable std::mutex tasksMutex_;
    std::vector<std::function<void()>> tasks_;
    uint64_t frame_ = 0;  // updates run so far
    bool inFrame_ = false;
};

}  // namespace engine
