#include "engine/core/scheduler.h"

#include <algorithm>
#include <limits>

#include "engine/core/action.h"
#include "engine/core/node.h"

namespace engine {

// --- ActionManager

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry entry;
    entry.action = action;
    entry.target = target;
    entry.paused = paused;
    entries_.push_back(std::move(entry));
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    for (auto& e : entries_) {
        if (!e.removed && e.action.get() == action) {
            e.removed = true;
            action->stop();
        }
    }
    compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    // Stopping may release the last reference to other actions' targets, so mark first.
    std::vector<Action*> stopped;
    for (auto& e : entries_) {
        if (!e.removed && e.target.get() == target) {
            e.removed = true;
            stopped.push_back(e.action.get());
        }
    }
    for (Action* a : stopped) a->stop();
    compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (auto& e : entries_) {
        if (!e.removed && e.target.get() == target && e.action->getTag() == tag) {
            e.removed = true;
            e.action->stop();
            break;
        }
    }
    compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (auto& e : entries_)
        if (!e.removed && e.target.get() == target && e.action->getTag() == tag) return e.action.get();
    return nullptr;
}

size_t ActionManager::numberOfRunningActions(const Node* target) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.removed && e.target.get() == target;
    }));
}

size_t ActionManager::size() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; }));
}

void ActionManager::pauseTarget(Node* target) {
    for (auto& e : entries_)
        if (e.target.get() == target) e.paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    for (auto& e : entries_)
        if (e.target.get() == target) e.paused = false;
}

void ActionManager::stepEntry(size_t index, double dt) {
    // Keep the action and target alive through the step: the step may stop it or remove its node.
    RefPtr<Action> action = entries_[index].action;
    RefPtr<Node> target = entries_[index].target;
    entries_[index].fresh = false;
    action->step(dt);
    // entries_ may have grown; find the entry again by identity.
    if (index < entries_.size() && entries_[index].action == action && !entries_[index].removed &&
        action->isDone()) {
        entries_[index].removed = true;
        action->stop();
    }
}

void ActionManager::update(double dt) {
    ++depth_;
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].removed || entries_[i].paused) continue;
        stepEntry(i, entries_[i].fresh ? 0.0 : dt);
    }
    --depth_;
    startPending();
}

void ActionManager::startPending() {
    ++depth_;
    // Actions started by these first steps start in this frame too.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].removed || entries_[i].paused || !entries_[i].fresh) continue;
        stepEntry(i, 0.0);
    }
    --depth_;
    compact();
}

void ActionManager::compact() {
    if (depth_ > 0) return;
    // Dropping the references can destroy nodes, whose cleanup calls back into this manager.
    std::vector<Entry> dead;
    auto alive = std::stable_partition(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; });
    std::move(alive, entries_.end(), std::back_inserter(dead));
    entries_.erase(alive, entries_.end());
    ++depth_;
    dead.clear();
    --depth_;
}

// --- Scheduler

void Scheduler::scheduleUpdate(Node* node) {
    for (auto& u : updaters_)
        if (u.node == node && !u.removed) return;
    updaters_.push_back({node, false, !node->isRunning()});
}

void Scheduler::unscheduleUpdate(Node* node) {
    for (auto& u : updaters_)
        if (u.node == node) u.removed = true;
}

void Scheduler::schedule(Node* node, const std::string& key, std::function<void(float)> callback, float interval,
                         uint32_t repeat, float delay) {
    unschedule(node, key);
    Timer timer;
    timer.node = node;
    timer.key = key;
    timer.callback = std::move(callback);
    timer.interval = interval;
    timer.delay = delay;
    timer.repeat = repeat;
    timer.paused = !node->isRunning();
    timers_.push_back(std::move(timer));
}

void Scheduler::unschedule(Node* node, const std::string& key) {
    for (auto& t : timers_)
        if (t.node == node && t.key == key) t.removed = true;
}

void Scheduler::unscheduleAll(Node* node) {
    for (auto& t : timers_)
        if (t.node == node) t.removed = true;
    unscheduleUpdate(node);
}

void Scheduler::pauseTarget(Node* node) {
    for (auto& t : timers_)
        if (t.node == node) t.paused = true;
    for (auto& u : updaters_)
        if (u.node == node) u.paused = true;
    actions_.pauseTarget(node);
}

void Scheduler::resumeTarget(Node* node) {
    for (auto& t : timers_)
        if (t.node == node) t.paused = false;
    for (auto& u : updaters_)
        if (u.node == node) u.paused = false;
    actions_.resumeTarget(node);
}

void Scheduler::performInMainThread(std::function<void()> task) {
    std::lock_guard lock(tasksMutex_);
    tasks_.push_back(std::move(task));
}

size_t Scheduler::pendingMainThreadTasks() const {
    std::lock_guard lock(tasksMutex_);
    return tasks_.size();
}

void Scheduler::update(double dt) {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(tasksMutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
    actions_.startPending();

    actions_.update(dt);

    size_t timerCount = timers_.size();
    for (size_t i = 0; i < timerCount; ++i) {
        if (timers_[i].removed || timers_[i].paused) continue;
        Timer& t = timers_[i];
        t.elapsed += dt;
        double due = t.started ? t.interval : t.delay + t.interval;
        if (t.elapsed + Action::kTimeEpsilon < due) continue;
        t.elapsed -= due;
        if (t.elapsed < 0) t.elapsed = 0;
        t.started = true;
        float elapsedArg = static_cast<float>(due);
        bool last = t.repeat != std::numeric_limits<uint32_t>::max() && t.fired >= t.repeat;
        ++t.fired;
        if (last) t.removed = true;
        auto callback = t.callback;  // the callback may schedule more timers
        callback(elapsedArg);
    }
    std::erase_if(timers_, [](const Timer& t) { return t.removed; });

    size_t updaterCount = updaters_.size();
    for (size_t i = 0; i < updaterCount; ++i) {
        if (updaters_[i].removed || updaters_[i].paused) continue;
        updaters_[i].node->update(static_cast<float>(dt));
    }
    std::erase_if(updaters_, [](const Updater& u) { return u.removed; });
    actions_.startPending();
}

}  // namespace engine
