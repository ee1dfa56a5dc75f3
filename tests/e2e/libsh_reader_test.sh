#!/usr/bin/env bash
# libsh as another program sees it: the example reader of libsh/README.md, taken from the README
# itself, builds with the C compiler against the two public headers and the pkg-config file of
# the build tree's libsh-dev/ layout alone, links the versioned library (soname libsh.so.1), not
# the program folder's libsh.so, and reads a konsivo-plant on a segment of this test's own: the
# values set, an offline variable's code, and its refusal when no plant serves.
#
#   bash libsh_reader_test.sh BIN_DIR      (BIN_DIR is <build>/bin)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
bin_dir=${1:?usage: libsh_reader_test.sh BIN_DIR}
dev_dir=$(cd "$bin_dir/.." && pwd)/libsh-dev

source "$here/lib.sh"
e2e_init "$bin_dir"
for t in pkg-config readelf ldd; do
  command -v "$t" >/dev/null || e2e_fail "$t is not installed"
done
[ -f "$dev_dir/lib/pkgconfig/libsh.pc" ] || e2e_fail "$dev_dir/lib/pkgconfig/libsh.pc has not been made"
unset LD_LIBRARY_PATH

# The first C block of the README is the example.
awk '/^```c$/ {inside = 1; next} inside && /^```$/ {exit} inside {print}' \
  "$source_dir/libsh/README.md" >"$E2E_TMP/reader.c"
grep -q MemShOpen "$E2E_TMP/reader.c" || e2e_fail "libsh/README.md has no C example that opens the segment"

export PKG_CONFIG_PATH=$dev_dir/lib/pkgconfig
flags=$(pkg-config --cflags --libs libsh) || e2e_fail "pkg-config does not know libsh"
[ "$(pkg-config --modversion libsh)" != "" ] || e2e_fail "libsh.pc has no version"
# shellcheck disable=SC2086  # the flags are words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$E2E_TMP/reader.c" $flags -o "$E2E_TMP/reader" \
  2>"$E2E_TMP/cc.err" || { cat "$E2E_TMP/cc.err" >&2; e2e_fail "the README's reader does not build"; }
# The plant side's header is C as well, and its calls are in the library.
printf '#include <libsh/libsh_plant.h>\nint main(void) { LibshPlantDestroy(0); return LibshSegmentName() == 0; }\n' \
  >"$E2E_TMP/plant_side.c"
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$E2E_TMP/plant_side.c" $flags -o "$E2E_TMP/plant_side" \
  2>"$E2E_TMP/cc.err" || { cat "$E2E_TMP/cc.err" >&2; e2e_fail "libsh_plant.h does not build as C"; }
e2e_note "the README's reader and libsh_plant.h build as C99 against libsh-dev/ alone"

needed=$(readelf -d "$E2E_TMP/reader" | sed -n 's/.*(NEEDED).*\[\(libsh[^]]*\)\]/\1/p')
[ "$needed" = "libsh.so.1" ] || e2e_fail "the reader needs '$needed', not libsh.so.1"
libdir=$(pkg-config --variable=libdir libsh)
export LD_LIBRARY_PATH=$libdir
resolved=$(ldd "$E2E_TMP/reader" | sed -n 's/^[[:space:]]*libsh\.so\.1 => \(.*\) (0x[0-9a-f]*)$/\1/p')
[ "$resolved" = "$dev_dir/lib/libsh.so.1" ] || e2e_fail "the reader loads libsh.so.1 from '$resolved'"
e2e_note "the reader links the soname libsh.so.1 and loads it from libsh-dev/lib"

# No plant: the reader says so and fails.
rc=0
LIBSH_SEGMENT=/konsivo-e2e-none-$$-$RANDOM "$E2E_TMP/reader" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
[ "$rc" = 1 ] || e2e_fail "with no plant the reader ended with $rc"
grep -qx 'reader: no plant serves the segment' "$E2E_TMP/err" || e2e_fail "with no plant: $(cat "$E2E_TMP/err")"
[ ! -s "$E2E_TMP/out" ] || e2e_fail "with no plant the reader printed $(cat "$E2E_TMP/out")"

e2e_start_plant
run_reader() {
  "$E2E_TMP/reader" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || e2e_fail "the reader failed: $(cat "$E2E_TMP/err")"
  [ "$(cat "$E2E_TMP/out")" = "$1" ] || e2e_fail "the reader printed"$'\n'"$(cat "$E2E_TMP/out")"$'\n'"wanted"$'\n'"$1"
}
run_reader 'GI_Mixer1_on = 0
G_Mixer1_Consistency_Display = 0.00
W_Consistency_T1 = ""'
plant_set GI_Mixer1_on 1
plant_set G_Mixer1_Consistency_Display 57.25
plant_set W_Consistency_T1 57/30s
run_reader 'GI_Mixer1_on = 1
G_Mixer1_Consistency_Display = 57.25
W_Consistency_T1 = "57/30s"'
"$E2E_BIN/konsivo-plant" offline W_Consistency_T1 >/dev/null
run_reader 'GI_Mixer1_on = 1
G_Mixer1_Consistency_Display = 57.25
W_Consistency_T1: not read, code 7'
e2e_note "the reader prints what the plant serves, and an offline variable's code 7"
echo "PASS"
