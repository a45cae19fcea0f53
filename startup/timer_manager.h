#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "startup/manager.h"

namespace reef {

// Something the timer manager runs once per interval.
class ITimerTarget {
public:
    virtual ~ITimerTarget() = default;
    virtual void TimerUpdate() = 0;
};

// One entry of the timer manager. A component target is held weakly: once destroyed it is no
// longer called. A target given as shared_ptr is kept alive by the entry; any other target must
// outlive it.
class TimerInfo {
public:
    TimerInfo(std::string className, ITimerTarget* target);
    TimerInfo(std::string className, std::shared_ptr<ITimerTarget> target);

    std::int64_t tick = 0;  // number of times run
    bool stop = false;
    bool deleted = false;  // the script-visible "delete"
    std::string className;

    // The target, or null once a component target has been destroyed.
    ITimerTarget* target() const;

private:
    ITimerTarget* target_ = nullptr;
    std::shared_ptr<ITimerTarget> owned_;
    Ref<Component> component_;
    bool isComponent_ = false;
};

// "TimeManager": runs its entries once per interval of real (unscaled) time, starting with one
// interval of AppConst::TimerInterval (1 s) when it starts. The schedule is a fixed grid from
// the start time; a long frame that spans several intervals runs the entries once, and missed
// runs are not made up.
class TimerManager : public Manager {
public:
    std::string TypeName() const override { return "TimerManager"; }

    float interval = 0;                               // seconds
    std::vector<std::shared_ptr<TimerInfo>> objects;  // run in this order

    // Runs Run every `value` seconds, the first time at this frame's update (no initial delay).
    // Starting again restarts the schedule. A value that is not positive is refused with an
    // error and changes nothing.
    void StartTimer(float value);
    void StopTimer();
    bool timerRunning() const { return running_; }

    // Adds an entry that is not listed yet.
    void AddTimerEvent(std::shared_ptr<TimerInfo> info);
    // For listed entries only: mark deleted, mark stopped, clear the deleted mark (not stop).
    void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);

    // One pass: every entry that is neither deleted nor stopped has its target's TimerUpdate
    // called and its tick counted, in list order; then the deleted entries are removed. Entries
    // added during the pass are first run in the next one. A target that throws is logged and
    // its tick is not counted.
    void Run();

    void Start() override;
    void Update() override;

private:
    bool Listed(const std::shared_ptr<TimerInfo>& info) const;
    bool running_ = false;
    double nextRun_ = 0;  // Time::realtimeSinceStartup of the next run
};

}  // namespace reef
