#pragma once
// The reliability tests' plant: the in-process plant, often with a table other than the usual one
// (types and capacities changed, variables missing).

#include "support/in_process_plant.h"

namespace konsivo::reliability {

using test::usualPlantTable;
using ReliabilityPlant = test::InProcessPlant;

}  // namespace konsivo::reliability
