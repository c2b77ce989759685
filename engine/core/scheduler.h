#pragma once
// Scheduler: the frame loop's work list. Each frame, in this order:
//   1. tasks posted from other threads (network and capture completions) run, in the order posted;
//   2. every running action advances (the action manager), then actions started during this step get
//      their first 0 s step;
//   3. keyed timers fire;
//   4. nodes with scheduleUpdate get update(dt).
// Nothing here measures real time: the director passes the frame interval, so runs are deterministic.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class Action;
class Node;

class ActionManager {
public:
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

private:
    struct Entry {
        RefPtr<Action> action;
        RefPtr<Node> target;
        bool fresh = true;
        bool removed = false;
        bool paused = false;
    };
    void stepEntry(size_t index, double dt);
    void compact();
    std::vector<Entry> entries_;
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

private:
    struct Timer {
        Node* node = nullptr;
        std::string key;
        std::function<void(float)> callback;
        double interval = 0, delay = 0, elapsed = 0;
        uint32_t repeat = 0, fired = 0;
        bool removed = false, paused = false, started = false;
    };
    struct Updater {
        Node* node;
        bool removed = false, paused = false;
    };
    ActionManager actions_;
    std::vector<Timer> timers_;
    std::vector<Updater> updaters_;
    mutable std::mutex tasksMutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace engine
