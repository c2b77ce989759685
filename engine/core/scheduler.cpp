#include "engine/core/scheduler.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/core/node.h"

namespace engine {

// --- ActionManager

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target)
        return;
    if (action->getTarget()) {
        log("runAction: the action is already running; it is not started again");
        return;
    }
    Entry entry;
    entry.action = action;
    entry.target = target;
    entry.paused = paused;
    entries_.push_back(std::move(entry));
    mayHaveFresh_ = true;
    ++perTarget_[target];
    action->startWithTarget(target);
}

void ActionManager::markRemoved(Entry& entry) {
    entry.removed = true;
    hasRemoved_ = true;
    auto it = perTarget_.find(entry.target.get());
    if (it != perTarget_.end() && --it->second == 0)
        perTarget_.erase(it);
}

void ActionManager::removeAction(Action* action) {
    if (!action)
        return;
    for (auto& e : entries_) {
        if (!e.removed && e.action.get() == action) {
            markRemoved(e);
            action->stop();
            break;
        }
    }
    compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!hasActions(target))
        return;
    // Stopping may release the last reference to other actions' targets, so mark first.
    std::vector<Action*> stopped;
    for (auto& e : entries_) {
        if (!e.removed && e.target.get() == target) {
            markRemoved(e);
            stopped.push_back(e.action.get());
        }
    }
    ++depth_;  // the entries keep the actions alive while they stop
    for (Action* a : stopped)
        a->stop();
    --depth_;
    compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (!hasActions(target))
        return;
    for (auto& e : entries_) {
        if (!e.removed && e.target.get() == target && e.action->getTag() == tag) {
            markRemoved(e);
            e.action->stop();
            break;
        }
    }
    compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (!hasActions(target))
        return nullptr;
    for (auto& e : entries_)
        if (!e.removed && e.target.get() == target && e.action->getTag() == tag)
            return e.action.get();
    return nullptr;
}

size_t ActionManager::numberOfRunningActions(const Node* target) const {
    auto it = perTarget_.find(target);
    return it == perTarget_.end() ? 0 : it->second;
}

size_t ActionManager::size() const {
    size_t live = 0;
    for (const auto& [target, count] : perTarget_)
        live += count;
    return live;
}

void ActionManager::pauseTarget(Node* target) {
    if (!hasActions(target))
        return;
    for (auto& e : entries_)
        if (e.target.get() == target)
            e.paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (!hasActions(target))
        return;
    for (auto& e : entries_)
        if (e.target.get() == target)
            e.paused = false;
    mayHaveFresh_ = true;
}

void ActionManager::clear() {
    std::vector<Action*> stopped;
    for (auto& e : entries_) {
        if (e.removed)
            continue;
        markRemoved(e);
        stopped.push_back(e.action.get());
    }
    ++depth_;
    for (Action* a : stopped)
        a->stop();
    --depth_;
    compact();
}

void ActionManager::stepEntry(size_t index, double dt) {
    // Keep the action and target alive through the step: the step may stop it or remove its node.
    RefPtr<Action> action = entries_[index].action;
    RefPtr<Node> target = entries_[index].target;
    entries_[index].fresh = false;
    action->step(dt);
    // Entries are not compacted while stepping, so the index still names this entry.
    Entry& entry = entries_[index];
    if (!entry.removed && action->isDone()) {
        markRemoved(entry);
        action->stop();
    }
}

void ActionManager::update(double dt) {
    ++depth_;
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].removed || entries_[i].paused)
            continue;
        stepEntry(i, entries_[i].fresh ? 0.0 : dt);
    }
    --depth_;
    startPending();
}

void ActionManager::startPending() {
    ++depth_;
    // Actions started by these first steps start in this frame too (the loop sees entries they add).
    while (mayHaveFresh_) {
        mayHaveFresh_ = false;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].removed || entries_[i].paused || !entries_[i].fresh)
                continue;
            stepEntry(i, 0.0);
        }
    }
    --depth_;
    compact();
}

void ActionManager::compact() {
    if (depth_ > 0 || !hasRemoved_)
        return;
    hasRemoved_ = false;
    // Dropping the references can destroy nodes, whose cleanup calls back into this manager.
    std::vector<Entry> dead;
    auto alive =
        std::stable_partition(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; });
    std::move(alive, entries_.end(), std::back_inserter(dead));
    entries_.erase(alive, entries_.end());
    ++depth_;
    dead.clear();
    --depth_;
}

// --- Scheduler

void Scheduler::scheduleUpdate(Node* node) {
    for (auto& u : updaters_)
        if (u.node == node && !u.removed)
            return;
    updaters_.push_back({node, false, !node->isRunning(), currentFrame()});
}

void Scheduler::unscheduleUpdate(Node* node) {
    for (auto& u : updaters_)
        if (u.node == node)
            u.removed = true;
}

void Scheduler::schedule(Node* node, const std::string& key, std::function<void(float)> callback,
                         float interval, uint32_t repeat, float delay) {
    unschedule(node, key);
    Timer timer;
    timer.node = node;
    timer.key = key;
    timer.callback = std::move(callback);
    timer.interval = std::max(0.0f, interval);
    timer.delay = std::max(0.0f, delay);
    timer.repeat = repeat;
    timer.paused = !node->isRunning();
    timer.addedInFrame = currentFrame();
    timers_.push_back(std::move(timer));
}

void Scheduler::unschedule(Node* node, const std::string& key) {
    for (auto& t : timers_)
        if (t.node == node && t.key == key)
            t.removed = true;
}

void Scheduler::unscheduleAll(Node* node) {
    for (auto& t : timers_)
        if (t.node == node)
            t.removed = true;
    unscheduleUpdate(node);
}

void Scheduler::pauseTarget(Node* node) {
    for (auto& t : timers_)
        if (t.node == node)
            t.paused = true;
    for (auto& u : updaters_)
        if (u.node == node)
            u.paused = true;
    actions_.pauseTarget(node);
}

void Scheduler::resumeTarget(Node* node) {
    for (auto& t : timers_)
        if (t.node == node)
            t.paused = false;
    for (auto& u : updaters_)
        if (u.node == node)
            u.paused = false;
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

void Scheduler::fireTimers(double dt) {
    size_t timerCount = timers_.size();
    for (size_t i = 0; i < timerCount; ++i) {
        if (timers_[i].removed || timers_[i].paused || timers_[i].addedInFrame == frame_)
            continue;
        timers_[i].elapsed += dt;
        // A short interval fires several times in a long frame, within a bound.
        for (uint32_t budget = 1000; budget > 0; --budget) {
            Timer& t = timers_[i];  // callbacks may add timers: take the reference anew
            if (t.removed || t.paused)
                break;
            // The first call comes after the delay, or after one interval when there is none.
            double due = t.started || t.delay <= 0 ? t.interval : t.delay;
            if (t.elapsed + Action::kTimeEpsilon < due)
                break;
            t.elapsed = std::max(0.0, t.elapsed - due);
            t.started = true;
            bool last = t.repeat != std::numeric_limits<uint32_t>::max() && t.fired >= t.repeat;
            ++t.fired;
            if (last)
                t.removed = true;
            auto callback = t.callback;  // the callback may unschedule or replace this timer
            callback(static_cast<float>(due));
            if (due <= 0)
                break;  // an interval of 0 means once per frame
        }
    }
    // Destroying a callback can destroy a node, whose destructor unschedules: take them out first.
    std::vector<Timer> dead;
    auto alive =
        std::stable_partition(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.removed; });
    std::move(alive, timers_.end(), std::back_inserter(dead));
    timers_.erase(alive, timers_.end());
}

void Scheduler::update(double dt) {
    ++frame_;
    inFrame_ = true;
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(tasksMutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks)
        task();

    // Actions started by the tasks are fresh: their first step in here is 0 s.
    actions_.update(dt);

    fireTimers(dt);

    size_t updaterCount = updaters_.size();
    for (size_t i = 0; i < updaterCount; ++i) {
        if (updaters_[i].removed || updaters_[i].paused || updaters_[i].addedInFrame == frame_)
            continue;
        updaters_[i].node->update(static_cast<float>(dt));
    }
    std::erase_if(updaters_, [](const Updater& u) { return u.removed; });
    actions_.startPending();
    inFrame_ = false;
}

void Scheduler::clear() {
    actions_.clear();
    // Destroyed outside the lists: a callback's captures may hold the last reference to a node.
    std::vector<Timer> timers;
    timers.swap(timers_);
    updaters_.clear();
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(tasksMutex_);
        tasks.swap(tasks_);
    }
}

}  // namespace engine
