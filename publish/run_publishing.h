#pragma once
// The publisher as the program uses it: made from [Publish] (publish_config.h) with the history
// database as its backlog. The window tells it of each run start, each mark and each second, on
// the GUI thread; the history tells it of each stored run, on the history's writer thread. Every
// call returns at once; the network is the publisher thread's alone.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "form/form_state.h"
#include "publish/history_backlog.h"
#include "publish/publisher.h"
#include "run/run.h"

namespace konsivo {

class RunPublishing {
public:
    using Log = std::function<void(const std::string& line)>;

    // Nothing when [Publish] names no broker, or when its settings or the credentials file are
    // refused: then one "#" line tells why, and there is no connection.
    static std::unique_ptr<RunPublishing> FromIni(const std::string& iniPath,
                                                  const std::string& programFolder,
                                                  const std::string& historyPath, Log log);

    RunPublishing(PublishConfig config, std::optional<Credentials> credentials,
                  const std::string& historyPath, Log log, PublisherTiming timing = {});
    // stop().
    ~RunPublishing();

    // A run has started: its marks carry its start as the run's id.
    void runStarted(const MeasurementRun& run);
    // A mark of the run last started has been taken.
    void markTaken(RunMarkKind kind, const RunMark& mark);
    // Once a second: the state shown. The publisher's log lines are written as they happen.
    void everySecond(const FormState& form);
    // A run has been committed to the history database (from any thread).
    void runStored();
    // The offline message.
    void stop();

private:
    Log log_;
    HistoryBacklog backlog_;
    Publisher publisher_;
    std::int64_t runStart_ = 0;
    std::optional<std::int32_t> endSeconds_;  // the end mark of the run last started, once taken
};

}  // namespace konsivo
