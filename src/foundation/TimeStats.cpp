/*
 * Collects timings into named groups. MeasureFirst, MeasureNext and MeasureLast walk the groups in
 * the order they were added, and each call closes the running measurement into the current group
 * before the next one starts. Print turns the group sums into a report. One Timer serves all
 * groups and is restarted at each measurement, so only one measurement is open at a time.
 */
#include "foundation/TimeStats.h"

#include "foundation/Log.h"

namespace Oskavi {
namespace Util {

log4cpp::Category& TimeStats::sLog = Oskavi::GetLogCategory("Oskavi.Util.TimeStats");

TimeStats::TimeStats(int timerMode, bool firstGroupIsTotal)
    : mTimer(timerMode), mCurrentGroup(0), mRunning(false), mFirstGroupIsTotal(firstGroupIsTotal),
      mTotal(0.0)
{
}

TimeStats::~TimeStats()
{
    for (Group* group : mGroups)
        delete group;
}

void TimeStats::AddGroup(const std::string& name)
{
    mGroups.push_back(new Group(name));
}

void TimeStats::SelectGroup(int index)
{
    if (index < 0 || index >= GetNrGroups()) {
        LOG_ERROR(sLog, "[SelectGroup] no group " << index);
        return;
    }
    mCurrentGroup = index;
}

void TimeStats::StopTime()
{
    // Without any group a measurement has nowhere to go; it is dropped.
    if (mRunning && mCurrentGroup < GetNrGroups()) {
        const double elapsed = mTimer.SplitTime();
        Group* group = mGroups[mCurrentGroup];
        group->mTimes.push_back(elapsed);
        group->mTotal += elapsed;
    }
    mRunning = false;
}

void TimeStats::StartMeasurement()
{
    mRunning = true;
    mTimer.Start();
}

void TimeStats::MeasureFirst()
{
    StopTime();
    SelectGroup(0);
    StartMeasurement();
}

void TimeStats::MeasureNext()
{
    StopTime();
    // After the last group SelectGroup refuses the index and keeps the current group, so the new
    // measurement is added to the last group again.
    SelectGroup(mCurrentGroup + 1);
    StartMeasurement();
}

void TimeStats::MeasureLast()
{
    StopTime();
    // With 3 groups, the calls MeasureFirst, MeasureNext, MeasureNext end at group 2, which is
    // GetNrGroups() - 1, so no ERROR is logged.
    if (mCurrentGroup != GetNrGroups() - 1)
        LOG_ERROR(sLog, "[MeasureLast] Not at last group");
}

void TimeStats::Print(std::ostream& out)
{
    StopTime();
    // The reference total is recomputed on each Print. With firstGroupIsTotal, group 0 is taken to
    // span the whole run, and the other shares are parts of it; otherwise the group totals are
    // summed.
    mTotal = 0.0;
    if (mFirstGroupIsTotal) {
        if (!mGroups.empty())
            mTotal = mGroups[0]->mTotal;
    } else {
        for (const Group* group : mGroups)
            mTotal += group->mTotal;
    }
    for (Group* group : mGroups)
        group->mShare = 100.0 * group->mTotal / mTotal;

    out << "timestats: total = " << mTotal << " (" << Timer::Format(mTotal) << ") - "
        << mGroups.size() << " groups" << std::endl;
    for (const Group* group : mGroups) {
        const size_t count = group->mTimes.size();
        const double average = count ? group->mTotal / static_cast<double>(count) : 0.0;
        out << "  " << group->mName << ": " << group->mShare << " % = " << group->mTotal << " ("
            << Timer::Format(group->mTotal) << ") (avg of " << count << " is " << average << ")"
            << std::endl;
    }
}

std::ostream& operator<<(std::ostream& out, TimeStats& stats)
{
    stats.Print(out);
    return out;
}

} // namespace Util
} // namespace Oskavi
