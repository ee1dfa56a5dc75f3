// What the window's calls into the publisher cost with no broker to be had: a mark and the
// second's state, as the tick and the one-second timer make them, while the publisher's thread
// keeps trying to connect (port 1 of the loopback refuses at once). Each call only leaves its
// message behind a mutex and wakes the thread (one eventfd write): a microsecond or two for the
// pair, next to the tick's 10 µs, whatever the network does.

#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "publish/publisher.h"

namespace {

using namespace konsivo;

class NoBacklog : public RunBacklog {
public:
    std::vector<MeasurementRun> unpublished(std::size_t) override { return {}; }
    void markPublished(const MeasurementRun&) override {}
};

void BM_PublisherCallsWithoutBroker(benchmark::State& state)
{
    PublishConfig config;
    config.broker = {false, "127.0.0.1", 1};
    config.clientId = "konsivo-bench";
    config.topic = "konsivo/bench";
    NoBacklog backlog;
    PublisherTiming timing;
    timing.retryFirst = std::chrono::milliseconds(1);
    timing.retryLimit = std::chrono::milliseconds(1);  // the thread as busy as it gets
    Publisher publisher(config, std::nullopt, backlog, timing);
    std::int32_t i = 0;
    for (auto _ : state) {
        publisher.mark({RunMarkKind::T1, "57°/10s", 57, 10, 1798207200000, 1798207210000});
        publisher.state({++i, true, 2, 1798207211000});
    }
    publisher.stop();
}
BENCHMARK(BM_PublisherCallsWithoutBroker);

}  // namespace
