#pragma once
// The plant table konsivo-plant serves: the ten variables the consistency display reads and
// writes. Tests that build a plant in their own process use the same table.

#include "libsh/libsh_plant.h"

namespace konsivo {

inline constexpr LibshVarSpec PlantVariables[] = {
    {"GI_Mixer1_on", LIBSH_TYPE_BYTE, 1},
    {"G_Mixer1_Consistency_Display", LIBSH_TYPE_DOUBLE, 8},
    {"W_Consistency_Degree", LIBSH_TYPE_BYTE, 1},
    {"G_Mixer1_Recipe_Code", LIBSH_TYPE_BLOCK, 64},
    {"G_Mixer1_Order_Code", LIBSH_TYPE_BLOCK, 64},
    {"G_Mixer1_Batch_State", LIBSH_TYPE_BLOCK, 64},
    {"G_Mixer1_Batch_Volume", LIBSH_TYPE_BLOCK, 64},
    {"W_Consistency_T1", LIBSH_TYPE_TEXT, 64},
    {"W_Consistency_T2", LIBSH_TYPE_TEXT, 64},
    {"W_Consistency_T3", LIBSH_TYPE_TEXT, 64},
};
inline constexpr int PlantVariableCount = int(sizeof PlantVariables / sizeof PlantVariables[0]);

}  // namespace konsivo
