#pragma once
// The parts of a stored run that leave the history as they are: a mark and a correction row, their
// texts in UTF-8. The publisher's runs are made of them too (publish/backlog.h), so a run message
// says what the database holds.

#include <cstdint>
#include <string>

namespace konsivo {

struct HistoryMark {
    bool taken = false;
    std::int32_t seconds = 0;
    std::int32_t value = 0;
    std::string text;  // UTF-8
    friend bool operator==(const HistoryMark&, const HistoryMark&) = default;
};

struct HistoryCorrection {
    std::string name;  // UTF-8, as the panel's name label showed it
    std::string factor;  // UTF-8, the value label's text
    friend bool operator==(const HistoryCorrection&, const HistoryCorrection&) = default;
};

}  // namespace konsivo
