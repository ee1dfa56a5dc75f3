#pragma once
// The publisher as the window uses it: made from [Publish] (publish_config.h) with the history
// database as its backlog, told of each mark, each second and each stored run, on the GUI
// thread. Every call returns at once; the network is the publisher thread's alone.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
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

    // After a mark is taken: the marks the run being recorded has taken since the last call.
    void marksTaken(const MeasurementRun& current);
    // Once a second: the state shown, and the publisher's log lines.
    void everySecond(const FormState& form);
    // A closed record has gone to the history.
    void runStored();
    // The offline message, the last log lines.
    void stop();

private:
    void writeLog();

    Log log_;
    HistoryBacklog backlog_;
    Publisher publisher_;
    std::int64_t runStart_ = 0;
    std::array<bool, RunMarkCount> reported_{};
};

}  // namespace konsivo
