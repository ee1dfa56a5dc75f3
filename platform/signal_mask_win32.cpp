#include "platform/signal_mask.h"

namespace konsivo {

AllSignalsBlocked::AllSignalsBlocked()
    : previous_{}
{}
AllSignalsBlocked::~AllSignalsBlocked() = default;

}  // namespace konsivo
