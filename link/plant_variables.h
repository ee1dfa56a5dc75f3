#pragma once
// The ten plant variables, once: their names, the type and capacity the plant holds each in, and
// which four are the batch variables. The link, konsivo-plant, the plants the tests and benchmarks
// build in their own process and the fuzz targets all take them from here. Plain constexpr data
// over libsh's C headers, so that the simulator uses it without any of the program's libraries.

#include <array>
#include <cstddef>
#include <cstdint>

#include "libsh/libsh_plant.h"

namespace konsivo {

// In the order in which start-up identifies them, which is also the plant's table order.
enum class Var {
    GI_Mixer1_on,
    G_Mixer1_Consistency_Display,
    W_Consistency_Degree,
    G_Mixer1_Recipe_Code,
    G_Mixer1_Order_Code,
    G_Mixer1_Batch_State,
    G_Mixer1_Batch_Volume,
    W_Consistency_T1,
    W_Consistency_T2,
    W_Consistency_T3,
};
inline constexpr int VarCount = 10;

struct PlantVariable {
    Var var;
    const char* name;
    std::uint8_t type;  // LIBSH_TYPE_*
    std::uint8_t capacity;  // bytes; a text's counts its terminator
    // Read only at a run's start, into a buffer start-up allocates right after identifying it.
    bool batch;
};

inline constexpr std::array<PlantVariable, VarCount> PlantVariables = {{
    {Var::GI_Mixer1_on, "GI_Mixer1_on", LIBSH_TYPE_BYTE, 1, false},
    {Var::G_Mixer1_Consistency_Display, "G_Mixer1_Consistency_Display", LIBSH_TYPE_DOUBLE, 8,
     false},
    {Var::W_Consistency_Degree, "W_Consistency_Degree", LIBSH_TYPE_BYTE, 1, false},
    {Var::G_Mixer1_Recipe_Code, "G_Mixer1_Recipe_Code", LIBSH_TYPE_BLOCK, 64, true},
    {Var::G_Mixer1_Order_Code, "G_Mixer1_Order_Code", LIBSH_TYPE_BLOCK, 64, true},
    {Var::G_Mixer1_Batch_State, "G_Mixer1_Batch_State", LIBSH_TYPE_BLOCK, 64, true},
    {Var::G_Mixer1_Batch_Volume, "G_Mixer1_Batch_Volume", LIBSH_TYPE_BLOCK, 64, true},
    {Var::W_Consistency_T1, "W_Consistency_T1", LIBSH_TYPE_TEXT, 64, false},
    {Var::W_Consistency_T2, "W_Consistency_T2", LIBSH_TYPE_TEXT, 64, false},
    {Var::W_Consistency_T3, "W_Consistency_T3", LIBSH_TYPE_TEXT, 64, false},
}};

constexpr bool plantVariablesInEnumOrder()
{
    for (std::size_t i = 0; i < PlantVariables.size(); ++i)
        if (static_cast<std::size_t>(PlantVariables[i].var) != i)
            return false;
    return true;
}
static_assert(plantVariablesInEnumOrder(), "a variable's row must stand at its Var's place");

constexpr const PlantVariable& plantVariable(Var v)
{
    return PlantVariables[static_cast<std::size_t>(v)];
}
constexpr const char* varName(Var v) { return plantVariable(v).name; }
constexpr bool isBatch(Var v) { return plantVariable(v).batch; }

// The table as LibshPlantCreate takes it.
inline constexpr std::array<LibshVarSpec, VarCount> PlantSpecs = [] {
    std::array<LibshVarSpec, VarCount> specs{};
    for (std::size_t i = 0; i < specs.size(); ++i)
        specs[i] = {PlantVariables[i].name, PlantVariables[i].type, PlantVariables[i].capacity};
    return specs;
}();

}  // namespace konsivo
