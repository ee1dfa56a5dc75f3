// Writes the seed corpus of the segment fuzz target: the bytes of a real plant's segment with the
// ten variables, taken from /dev/shm while the plant serves it, the same table in the older layout
// version that a plant of an older library still serves, and copies of it that are cut short or
// have one field broken the way a hostile or half-written segment might.
//
//   fuzz-segment-seeds OUTPUT_DIR

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libsh/layout.h"
#include "libsh/libsh.h"
#include "libsh/libsh_plant.h"
#include "link/plant_variables.h"

namespace {

using konsivo::Var;

// The plant's ten variables, four of them of another type or capacity than the plant gives them:
// the seeds are to reach the library's handling of every type and capacity (texts of 64 and of 16
// bytes, two doubles, a block), which the plant's own table, with its four blocks, does not.
constexpr std::array<LibshVarSpec, konsivo::VarCount> TenVariables = [] {
    // Starting from the plant's own table keeps its names and order. Only type and capacity
    // change, and each enumerator's value serves as its table index, so the entry numbers used for
    // the broken copies follow that order.
    std::array<LibshVarSpec, konsivo::VarCount> specs = konsivo::PlantSpecs;
    auto retype = [&](Var v, std::uint8_t type, std::uint8_t capacity) {
        specs[static_cast<std::size_t>(v)].type = type;
        specs[static_cast<std::size_t>(v)].capacity = capacity;
    };
    retype(Var::G_Mixer1_Recipe_Code, LIBSH_TYPE_TEXT, 64);
    retype(Var::G_Mixer1_Order_Code, LIBSH_TYPE_TEXT, 64);
    retype(Var::G_Mixer1_Batch_Volume, LIBSH_TYPE_DOUBLE, 8);
    retype(Var::W_Consistency_T3, LIBSH_TYPE_TEXT, 16);
    return specs;
}();

// Also gives the end of a table: entryAt(10) is the size of a whole segment with ten entries,
// which main compares with the bytes it read.
std::size_t entryAt(std::size_t index) { return libsh::HeaderSize + index * libsh::EntrySize; }

// The fields of the layout the plant creates.
const libsh::EntryLayout& Fields = *libsh::entryLayout(libsh::LayoutVersion);

// The same segment in another layout version: every entry's fields moved to where that version
// keeps them.
std::string inLayout(const std::string& bytes, std::uint32_t version)
{
    // The version must be one that entryLayout knows, because the result is dereferenced at once.
    const libsh::EntryLayout& to = *libsh::entryLayout(version);
    // Starts as zeros, so bytes that no field of the target version covers stay zero instead of
    // keeping remains of the old layout.
    std::string out(bytes.size(), '\0');
    std::memcpy(out.data(), bytes.data(), libsh::HeaderSize);
    // Must follow the header copy, which would otherwise bring the old version number back.
    std::memcpy(out.data() + libsh::HeaderVersion, &version, sizeof version);
    for (std::size_t at = libsh::HeaderSize; at + libsh::EntrySize <= bytes.size();
         at += libsh::EntrySize) {
        // Offsets are relative to the entry. Reading from bytes and writing to out keeps a moved
        // field from overwriting one that has yet to be moved, where the two layouts overlap.
        auto move = [&](std::size_t from, std::size_t into, std::size_t size) {
            std::memcpy(out.data() + at + into, bytes.data() + at + from, size);
        };
        move(Fields.name, to.name, LIBSH_MAX_NAME);
        move(Fields.type, to.type, 1);
        move(Fields.capacity, to.capacity, 1);
        move(Fields.offline, to.offline, 1);
        move(Fields.seq, to.seq, 8);
        move(Fields.value, to.value, LIBSH_MAX_VALUE);
    }
    return out;
}

// T decides how many bytes are overwritten, so callers with a literal name the field's type
// explicitly. The caller must keep offset plus that size inside bytes.
template <class T> void put(std::string& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

bool save(const std::filesystem::path& dir, const std::string& name, const std::string& bytes)
{
    // If the open fails, the stream stays in its failed state through the write, so the result is
    // false without a separate check.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::printf("usage: %s OUTPUT_DIR\nWrites seed segments for the segment fuzz target.\n",
                    argv[0]);
        return argc == 2 ? 0 : 2;
    }
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    // The process id keeps runs at the same time apart. The leading slash serves both as the start
    // of the shared-memory name and as the separator after /dev/shm.
    std::string name = "/konsivo-seeds-" + std::to_string(::getpid());

    LibshPlant* plant = nullptr;
    if (LibshPlantCreate(name.c_str(), TenVariables.data(), std::int32_t(TenVariables.size()),
                         &plant) != LIBSH_OK) {
        std::fprintf(stderr, "cannot create the plant segment %s\n", name.c_str());
        return 1;
    }
    unsigned char on = 1, degree = 2;
    double display = 57.25, volume = 2.5;
    LibshPlantWriteByName(plant, konsivo::varName(Var::GI_Mixer1_on), &on, 1);
    LibshPlantWriteByName(plant, konsivo::varName(Var::G_Mixer1_Consistency_Display), &display, 8);
    LibshPlantWriteByName(plant, konsivo::varName(Var::W_Consistency_Degree), &degree, 1);
    // The length counts the terminator: nine characters and a zero make 10. The block below holds
    // a zero byte inside, so its length cannot come from the string either.
    LibshPlantWriteByName(plant, konsivo::varName(Var::G_Mixer1_Recipe_Code), "C25/30-F3", 10);
    LibshPlantWriteByName(plant, konsivo::varName(Var::G_Mixer1_Order_Code), "A-2024-0815", 12);
    LibshPlantWriteByName(plant, konsivo::varName(Var::G_Mixer1_Batch_State), "\x03\x00\x01\x02",
                          4);
    LibshPlantWriteByName(plant, konsivo::varName(Var::G_Mixer1_Batch_Volume), &volume, 8);
    LibshPlantWriteByName(plant, konsivo::varName(Var::W_Consistency_T1), "57\xB0/30s", 8);
    LibshPlantSetOffline(plant, LibshPlantIdent(plant, konsivo::varName(Var::W_Consistency_T3)), 1);

    std::string real;
    {
        // Read before the plant is destroyed, so that the bytes show a segment being served.
        std::ifstream in("/dev/shm" + name, std::ios::binary);
        real.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    LibshPlantDestroy(plant);
    // The edits below use fixed entry numbers up to 9, so the size must be exact. A file that
    // could not be read gives an empty string and ends here too.
    if (real.size() != entryAt(TenVariables.size())) {
        std::fprintf(stderr, "unexpected segment size %zu\n", real.size());
        return 1;
    }

    struct Seed {
        std::string name;
        std::string bytes;
    };
    std::vector<Seed> seeds;
    // Each change works on a fresh copy of the real bytes, so a seed carries one alteration and
    // none from earlier ones.
    auto variant = [&](std::string seedName, auto change) {
        std::string b = real;
        change(b);
        seeds.push_back({std::move(seedName), std::move(b)});
    };
    seeds.push_back({"plant_ten_variables", real});
    seeds.push_back({"plant_ten_variables_layout_1", inLayout(real, 1)});
    // The cuts fall on and just beside boundaries: a header one byte short, a header with no
    // entries, a first entry lacking its last byte, five entries and 70 bytes of the sixth, and a
    // table one byte short. From a whole header on, the count still says ten.
    for (std::size_t cut : {std::size_t{0}, std::size_t{16}, libsh::HeaderSize - 1,
                            libsh::HeaderSize, entryAt(1) - 1, entryAt(5) + 70, real.size() - 1})
        seeds.push_back({"cut_" + std::to_string(cut), real.substr(0, cut)});
    variant("count_one_more",
            [](std::string& b) { put<std::uint32_t>(b, libsh::HeaderCount, 11); });
    // The table size for this count overflows 32 bits, so a bounds check computed that narrowly
    // would wrap.
    variant("count_huge",
            [](std::string& b) { put<std::uint32_t>(b, libsh::HeaderCount, 0xFFFFFFFFu); });
    variant("count_zero", [](std::string& b) { put<std::uint32_t>(b, libsh::HeaderCount, 0); });
    variant("magic_wrong",
            [](std::string& b) { put<std::uint32_t>(b, libsh::HeaderMagic, 0x12345678u); });
    variant("magic_unset", [](std::string& b) { put<std::uint32_t>(b, libsh::HeaderMagic, 0); });
    variant("version_unknown",
            [](std::string& b) { put<std::uint32_t>(b, libsh::HeaderVersion, 3); });
    // Only the number changes here and the fields stay put, unlike the layout_1 seed, so a reader
    // looks for them at the wrong offsets.
    variant("version_one", [](std::string& b) { put<std::uint32_t>(b, libsh::HeaderVersion, 1); });
    variant("entry_size_small",
            [](std::string& b) { put<std::uint32_t>(b, libsh::HeaderEntrySize, 64); });
    variant("state_closed",
            [](std::string& b) { put<std::uint32_t>(b, libsh::HeaderState, libsh::StateClosed); });
    // The fuzz target puts its own process id over a non-zero one only, so this zero survives to
    // the library.
    variant("pid_zero", [](std::string& b) { put<std::int32_t>(b, libsh::HeaderPid, 0); });
    variant("capacity_too_big",
            [](std::string& b) { b[entryAt(3) + Fields.capacity] = char(200); });
    variant("capacity_zero", [](std::string& b) { b[entryAt(7) + Fields.capacity] = 0; });
    // Four is a valid capacity for a text: the target's mark text is then cut to three bytes and a
    // terminator.
    variant("text_capacity_four", [](std::string& b) { b[entryAt(7) + Fields.capacity] = 4; });
    variant("double_capacity_one", [](std::string& b) { b[entryAt(1) + Fields.capacity] = 1; });
    variant("type_unknown", [](std::string& b) { b[entryAt(0) + Fields.type] = 9; });
    // Without a zero in the field, the fuzz target treats the entry as having no name, so no
    // lookup should find it.
    variant("name_unterminated", [](std::string& b) {
        std::memset(b.data() + entryAt(2) + Fields.name, 'W', LIBSH_MAX_NAME);
    });
    // A lookup of the shared name must give the first holder, entry 7, which is identifier 8.
    variant("name_duplicate", [](std::string& b) {
        std::memcpy(b.data() + entryAt(9) + Fields.name, b.data() + entryAt(7) + Fields.name,
                    LIBSH_MAX_NAME);
    });
    variant("text_unterminated", [](std::string& b) {
        std::memset(b.data() + entryAt(7) + Fields.value, 'x', LIBSH_MAX_VALUE);
    });
    // An odd counter marks a write under way. Nobody finishes this one, so an access that gets as
    // far as the counter must give up as busy.
    variant("write_in_progress",
            [](std::string& b) { put<std::uint64_t>(b, entryAt(2) + Fields.seq, 7); });
    variant("all_online", [](std::string& b) { b[entryAt(9) + Fields.offline] = 0; });

    // Stops at the first failure, leaving the seeds already written in the directory.
    for (const Seed& s : seeds)
        if (!save(dir, s.name, s.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", (dir / s.name).c_str());
            return 1;
        }
    std::printf("%zu seeds in %s\n", seeds.size(), dir.c_str());
    return 0;
}
