#pragma once
// The backlog as a list in memory, standing in for the history database: the runs in the order
// they were stored, each published or not, and a switch that makes every call fail as a locked
// database would.

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "publish/backlog.h"

namespace konsivo::test {

class MemoryBacklog : public RunBacklog {
public:
    // A run whose start and id follow the ones before; its curve and marks tell it apart.
    MeasurementRun add()
    {
        std::lock_guard lock(mutex_);
        MeasurementRun run;
        run.id = static_cast<std::int64_t>(runs_.size()) + 1;
        run.startUtcMs = 1798207200000 + run.id * 60000;  // 2026-12-25 from 14:01 UTC
        run.endUtcMs = run.startUtcMs + 32000;
        run.degree = static_cast<std::int32_t>(run.id % 4) + 1;
        run.orderCode = "ORDER-" + std::to_string(run.id);
        run.marks[0] = {true, 10, 57, "57°/10s"};
        run.points = {{0, 0}, {0, 12}, {1, static_cast<std::int32_t>(run.id)}};
        runs_.push_back({run, false});
        return run;
    }

    std::vector<MeasurementRun> unpublished(std::size_t limit) override
    {
        std::lock_guard lock(mutex_);
        if (failing_)
            throw std::runtime_error("database is locked");
        std::vector<MeasurementRun> out;
        for (const Entry& e : runs_)
            if (!e.published && out.size() < limit)
                out.push_back(e.run);
        return out;
    }

    void markPublished(const MeasurementRun& sent) override
    {
        std::lock_guard lock(mutex_);
        if (failing_)
            throw std::runtime_error("database is locked");
        for (Entry& e : runs_)
            if (e.run.id == sent.id && e.run == sent)
                e.published = true;
    }

    // A late mark: the stored run changes and waits to be sent again.
    void change(std::int64_t historyId, RunMark mark)
    {
        std::lock_guard lock(mutex_);
        Entry& e = runs_.at(static_cast<std::size_t>(historyId - 1));
        e.run.marks[1] = std::move(mark);
        e.published = false;
    }

    void setFailing(bool failing)
    {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }

    std::size_t unpublishedCount()
    {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(
            std::count_if(runs_.begin(), runs_.end(), [](const Entry& e) { return !e.published; }));
    }

private:
    struct Entry {
        MeasurementRun run;
        bool published = false;
    };
    std::mutex mutex_;
    std::vector<Entry> runs_;
    bool failing_ = false;
};

}  // namespace konsivo::test
