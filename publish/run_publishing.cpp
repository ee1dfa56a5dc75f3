#include "publish/run_publishing.h"

#include <utility>
#include <variant>

#include "platform/clock.h"
#include "platform/paths.h"

namespace konsivo {

std::unique_ptr<RunPublishing> RunPublishing::FromIni(const std::string& iniPath,
                                                      const std::string& programFolder,
                                                      const std::string& historyPath, Log log)
{
    PublishSettings settings = readPublishSettings(iniPath, localHostName(), programFolder);
    if (!settings.config) {
        if (!settings.fault.empty())
            log("# " + settings.fault);
        return nullptr;
    }
    std::optional<Credentials> credentials;
    if (!settings.config->credentialsFile.empty()) {
        auto read = readCredentials(settings.config->credentialsFile);
        if (auto* refusal = std::get_if<std::string>(&read)) {
            log("# Publish off: " + *refusal);
            return nullptr;
        }
        credentials = std::move(std::get<Credentials>(read));
    }
    return std::make_unique<RunPublishing>(std::move(*settings.config), std::move(credentials),
                                           historyPath, std::move(log));
}

RunPublishing::RunPublishing(PublishConfig config, std::optional<Credentials> credentials,
                             const std::string& historyPath, Log log, PublisherTiming timing)
    : log_(std::move(log)),
      backlog_(historyPath),
      publisher_(std::move(config), std::move(credentials), backlog_, timing,
                 [this](const std::string& line) { log_("# " + line); })
{}

RunPublishing::~RunPublishing() { stop(); }

void RunPublishing::runStarted(const MeasurementRun& run)
{
    runStart_ = run.startUtcMs;
    endSeconds_.reset();
}

void RunPublishing::markTaken(RunMarkKind kind, const RunMark& mark)
{
    if (!isTimeMark(kind))
        endSeconds_ = mark.seconds;
    publisher_.mark({kind, mark.text, mark.value, mark.seconds, runStart_, utcNowMs(),
                     markAfterEnd(kind, mark.seconds, endSeconds_)});
}

void RunPublishing::everySecond(const FormState& form)
{
    publisher_.state({form.DisplayValue, form.Visible, form.CurrentDegree, utcNowMs()});
}

void RunPublishing::runStored() { publisher_.runStored(); }

void RunPublishing::stop() { publisher_.stop(); }

}  // namespace konsivo
