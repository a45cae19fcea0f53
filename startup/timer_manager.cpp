/*
 * Calls a list of timer targets at a steady interval of real time. Update checks the clock each
 * frame and moves the due time on before calling Run, which works through the entries. Removing or
 * stopping an entry only sets a flag, which Run reads just before each call.
 */
#include "startup/timer_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/app_const.h"
#include "engine/core/time.h"
#include "log/log.h"

namespace reef {

namespace {
// Frame times summed in floating point land a hair before the due time (30 frames of 1/30 s).
constexpr double kSlack = 1e-6;
}  // namespace

TimerInfo::TimerInfo(std::string name, ITimerTarget* target)
    : className(std::move(name)), target_(target) {
    if (auto* c = dynamic_cast<Component*>(target)) {
        component_ = Ref<Component>(c);
        isComponent_ = true;
    }
}

TimerInfo::TimerInfo(std::string name, std::shared_ptr<ITimerTarget> target)
    : TimerInfo(std::move(name), target.get()) {
    owned_ = std::move(target);
}

ITimerTarget* TimerInfo::target() const {
    // An empty component_ alone is ambiguous: it also occurs for targets that were never
    // components, hence the separate flag.
    if (isComponent_ && !component_) return nullptr;
    return target_;
}

void TimerManager::Start() {
    StartTimer(float(AppConst::TimerInterval));
}

void TimerManager::StartTimer(float value) {
    // Written as a negation so that NaN is refused too.
    if (!(value > 0)) {
        LOG::Error("TimerManager.StartTimer: the interval must be positive, got {0}", value);
        return;
    }
    interval = value;
    running_ = true;
    nextRun_ = Time::realtimeSinceStartup();
}

void TimerManager::StopTimer() {
    running_ = false;
}

void TimerManager::Update() {
    if (!running_) return;
    double now = Time::realtimeSinceStartup() + kSlack;
    if (now < nextRun_) return;
    // Advances to the first grid point after now: with interval 1, nextRun_ 10 and now 12.3,
    // floor(2.3) + 1 = 3 gives 13. Done before Run so that a target calling StartTimer keeps its
    // new schedule.
    nextRun_ += (std::floor((now - nextRun_) / interval) + 1) * interval;
    Run();
}

bool TimerManager::Listed(const std::shared_ptr<TimerInfo>& info) const {
    return info && std::find(objects.begin(), objects.end(), info) != objects.end();
}

void TimerManager::AddTimerEvent(std::shared_ptr<TimerInfo> info) {
    if (info && !Listed(info)) objects.push_back(std::move(info));
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    // The entry stays listed until the end of a pass, so ResumeTimerEvent can still undo this
    // before then.
    if (Listed(info)) info->deleted = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (Listed(info)) info->stop = true;
}

void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (Listed(info)) info->deleted = false;
}

void TimerManager::Run() {
    if (objects.empty()) return;
    auto pass = objects;  // targets may add or remove entries while they run
    for (const auto& o : pass) {
        // Flags are read at each entry's turn, so an entry that an earlier target removes or stops
        // is already skipped in this pass.
        if (o->deleted || o->stop) continue;
        ITimerTarget* target = o->target();
        if (!target) continue;
        try {
            target->TimerUpdate();
            ++o->tick;
        } catch (const std::exception& e) {
            LOG::Error("TimerManager: {0}.TimerUpdate failed: {1}", o->className, e.what());
        }
    }
    // Goes backwards because erasing shifts the later elements down; a forward index would step
    // over the one after each erased entry.
    for (std::size_t i = objects.size(); i-- > 0;)
        if (objects[i]->deleted) objects.erase(objects.begin() + std::ptrdiff_t(i));
}

}  // namespace reef
