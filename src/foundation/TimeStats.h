#pragma once

// Named groups of timed measurements (one group per stage of the pipeline),
// with totals, shares and averages printed at the end of a run.

#include "foundation/Timer.h"

#include <log4cpp/Category.hh>

#include <ostream>
#include <string>
#include <vector>

namespace Oskavi {
namespace Util {

class TimeStats
{
public:
    class Group
    {
    public:
        explicit Group(const std::string& name) : mName(name), mTotal(0.0), mShare(0.0) {}

        std::string mName;
        std::vector<double> mTimes; // seconds, one per closed measurement
        double mTotal;              // sum of mTimes
        double mShare;              // percent of the reference total, set by Print
    };

    TimeStats(int timerMode, bool firstGroupIsTotal);
    ~TimeStats();
    TimeStats(const TimeStats&) = delete;
    TimeStats& operator=(const TimeStats&) = delete;

    void AddGroup(const std::string& name);
    void SelectGroup(int index);

    // Closes the open measurement, if any, into the current group.
    void StopTime();
    // Closes the open measurement and starts one in group 0.
    void MeasureFirst();
    // Closes the open measurement and starts one in the next group.
    void MeasureNext();
    // Closes the open measurement; an ERROR when the current group is not the
    // last one, since a series of measurements should end there.
    void MeasureLast();

    void Print(std::ostream& out);

    int GetNrGroups() const { return static_cast<int>(mGroups.size()); }
    Group* GetGroup(int index) { return mGroups[index]; }
    const Group* GetGroup(int index) const { return mGroups[index]; }
    int GetCurrentGroup() const { return mCurrentGroup; }
    bool IsRunning() const { return mRunning; }
    double GetTotal() const { return mTotal; }

private:
    void StartMeasurement();

    Timer mTimer;
    std::vector<Group*> mGroups;
    int mCurrentGroup;
    bool mRunning;
    bool mFirstGroupIsTotal;
    double mTotal;

    static log4cpp::Category& sLog;
};

std::ostream& operator<<(std::ostream& out, TimeStats& stats);

} // namespace Util
} // namespace Oskavi
