#pragma once
// The reliability tests' plant: the in-process plant, often with a table other than the usual one
// (types and capacities changed, variables missing).

#include "support/in_process_plant.h"

namespace konsivo::reliability {

using testing_support::usualPlantTable;
using ReliabilityPlant = testing_support::InProcessPlant;

}  // namespace konsivo::reliability
