#!/usr/bin/env bash
# The installed program folder on its own: `cmake --install` into a fresh prefix lays out the
# program, its library, the plant simulator, commented example settings files, the scenarios, a
# desktop entry and a systemd user unit; the installed program, started the way the desktop entry
# starts it and with no library path from outside, runs against the installed simulator, and ends
# in order on SIGTERM and on a window close; a second install keeps the operator's settings.
# Then the Debian package of the same build: `cpack -G DEB` makes konsivo_<version>_<arch>.deb,
# which holds that folder under /opt/konsivo, the desktop entry and the user unit where the
# desktop looks, and libsh for other programs; lintian finds no error in it; its postinst makes
# the settings files and keeps the operator's; unpacked, its program runs against its simulator.
#
#   bash install_test.sh BIN_DIR      (BIN_DIR is <build>/bin; <build> is installed)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
bin_dir=${1:?usage: install_test.sh BIN_DIR}
build_dir=$(cd "$bin_dir/.." && pwd)

source "$here/lib.sh"
e2e_init "$bin_dir"
for t in readelf ldd xdotool xwininfo cpack dpkg-deb dpkg-shlibdeps lintian pkg-config; do
  command -v "$t" >/dev/null || e2e_fail "$t is not installed"
done

# Nothing of the build may be found from outside the folder.
unset LD_LIBRARY_PATH
prefix=$E2E_TMP/installed\ konsivo
"${CMAKE_COMMAND:-cmake}" --install "$build_dir" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
  { cat "$E2E_TMP/install.log" >&2; e2e_fail "cmake --install failed"; }
E2E_BIN=$prefix
E2E_PROGRAM_DIR=$prefix

# --- The layout.
for f in konsivo.bin libsh.so konsivo-plant konsivo.ini konsivo-settings.ini konsivo.ini.example \
         konsivo-settings.ini.example konsivo.desktop konsivo.service konsivo-bridge \
         konsivo-bridge.example.ini konsivo-bridge.service; do
  [ -f "$prefix/$f" ] || e2e_fail "$f is not installed"
done
for f in konsivo.bin konsivo-plant konsivo-bridge; do
  [ -x "$prefix/$f" ] || e2e_fail "$f is not executable"
  readelf -d "$prefix/$f" | grep -E '\((RUNPATH|RPATH)\)' | grep -qF '[$ORIGIN]' ||
    e2e_fail "$f does not look for its libraries beside itself: $(readelf -d "$prefix/$f" | grep -E 'RUNPATH|RPATH')"
  resolved=$(ldd "$prefix/$f" | sed -n 's/^[[:space:]]*libsh\.so => \(.*\) (0x[0-9a-f]*)$/\1/p')
  [ "$resolved" = "$prefix/libsh.so" ] || e2e_fail "$f finds libsh.so at '$resolved', not beside itself"
done
e2e_note "konsivo.bin and konsivo-plant find libsh.so beside them (RUNPATH \$ORIGIN)"
# What a fresh folder holds, for the package to be held against.
installed_files=$(cd "$prefix" && find . -mindepth 1 \( -type f -o -type l \) | sort)

expected_scenarios=$(cd "$source_dir/tools/scenarios" 2>/dev/null && ls -- *.scn 2>/dev/null || true)
installed_scenarios=$(cd "$prefix/scenarios" 2>/dev/null && ls -- *.scn 2>/dev/null || true)
[ -n "$installed_scenarios" ] || e2e_fail "no scenarios installed"
[ "$installed_scenarios" = "$expected_scenarios" ] ||
  e2e_fail "installed scenarios differ from tools/scenarios: $installed_scenarios"
for f in "$prefix"/scenarios/*.scn; do
  "$prefix/konsivo-plant" check "$f" >/dev/null 2>"$E2E_TMP/check.err" ||
    e2e_fail "the installed simulator refuses $(basename "$f"): $(cat "$E2E_TMP/check.err")"
done
e2e_note "every scenario of tools/scenarios is installed and accepted by the installed simulator"

# keys_of FILE: "section/key" of every entry; commented_keys: those with a comment just above.
keys_of() {
  tr -d '\r' <"$1" | awk '/^\[/ {s = substr($0, 2, index($0, "]") - 2); next}
                          /^[^;].*=/ {print s "/" substr($0, 1, index($0, "=") - 1)}'
}
uncommented_keys() {
  tr -d '\r' <"$1" | awk '/^\[/ {prev = $0; next}
                          /^[^;].*=/ && prev !~ /^;/ {print substr($0, 1, index($0, "=") - 1)}
                          {prev = $0}'
}
want_main="General/StatusFilePath General/SettingsPath S_Consistency/S1 S_Consistency/S2 S_Consistency/S3
S_Consistency/S4 S_Consistency/S5 S_Consistency/TimeControl1 S_Consistency/TimeControl2
S_Consistency/CountFile Position/Left Position/Top History/Days"
want_settings=$(for i in 1 2 3 4 5 6 7 8; do echo "Consist/V$i"; done; for i in 1 2 3 4 5 6 7 8; do echo "Consist/R$i"; done)
for pair in "konsivo.ini:$want_main" "konsivo-settings.ini:$want_settings"; do
  file=${pair%%:*}
  got=$(keys_of "$prefix/$file" | sort)
  want=$(echo ${pair#*:} | tr ' ' '\n' | sort)
  [ "$got" = "$want" ] || e2e_fail "$file holds the keys"$'\n'"$got"$'\n'"wanted"$'\n'"$want"
  missing=$(uncommented_keys "$prefix/$file")
  [ -z "$missing" ] || e2e_fail "$file: no comment above $missing"
  cmp -s "$prefix/$file" "$prefix/$file.example" || e2e_fail "$file differs from its example"
done
e2e_note "example settings files hold every key, each with its comment"

desktop_value() { sed -n "s/^$1=//p" "$prefix/konsivo.desktop"; }
[ "$(desktop_value Exec)" = "\"$prefix/konsivo.bin\"" ] || e2e_fail "desktop Exec is $(desktop_value Exec)"
[ "$(desktop_value Path)" = "$prefix" ] || e2e_fail "desktop Path is $(desktop_value Path)"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/konsivo.desktop" || e2e_fail "the desktop entry does not validate"
fi
unit_has() { grep -qxF "$1" "$prefix/konsivo.service" || e2e_fail "the unit lacks the line $1"; }
unit_has "WorkingDirectory=$prefix"
unit_has "ExecStart=\"$prefix/konsivo.bin\""
unit_has "KillSignal=SIGTERM"
unit_has "Restart=on-failure"
# Paced restarts with no start limit: a unit started before the display is up comes up with it.
unit_has "RestartSec=5"
unit_has "StartLimitIntervalSec=0"
unit_has "PartOf=graphical-session.target"
unit_has "WantedBy=graphical-session.target"
if command -v systemd-analyze >/dev/null; then
  # The unit as a file of its own, where the checker can read it whatever the prefix holds.
  cp "$prefix/konsivo.service" "$E2E_TMP/konsivo-install-check.service"
  out=$(systemd-analyze verify "$E2E_TMP/konsivo-install-check.service" 2>&1) || true
  if grep -qiE 'konsivo-install-check.service:|unknown|invalid|ignoring' <<<"$out"; then
    e2e_fail "systemd-analyze finds fault with the unit: $out"
  fi
fi
e2e_note "desktop entry and user unit start $prefix/konsivo.bin in its folder"
# The bridge's unit starts the installed bridge on the mapping the integrator puts in /etc, and
# the installed example is a mapping the installed bridge takes.
grep -qxF "ExecStart=\"$prefix/konsivo-bridge\" --config /etc/konsivo/bridge.ini" "$prefix/konsivo-bridge.service" ||
  e2e_fail "the bridge's unit does not start $prefix/konsivo-bridge: $(grep ExecStart "$prefix/konsivo-bridge.service")"
grep -qxF "RestartPreventExitStatus=2" "$prefix/konsivo-bridge.service" || e2e_fail "the bridge's unit retries a bad mapping"
"$prefix/konsivo-bridge" --config "$prefix/konsivo-bridge.example.ini" --check ||
  e2e_fail "the installed bridge refuses the installed example mapping"
"$prefix/konsivo-bridge" --help | grep -q -- '--config FILE' || e2e_fail "konsivo-bridge --help tells no --config"
if command -v systemd-analyze >/dev/null; then
  cp "$prefix/konsivo-bridge.service" "$E2E_TMP/konsivo-bridge-install-check.service"
  out=$(systemd-analyze verify "$E2E_TMP/konsivo-bridge-install-check.service" 2>&1) || true
  if grep -qiE 'konsivo-bridge-install-check.service:|unknown|invalid|ignoring' <<<"$out"; then
    e2e_fail "systemd-analyze finds fault with the bridge's unit: $out"
  fi
fi
e2e_note "the bridge's user unit starts $prefix/konsivo-bridge; the example mapping is accepted"

# --- The installed program against the installed simulator.
e2e_start_x
e2e_start_plant
plant_set GI_Mixer1_on 1

# Started as the desktop entry says: in its Path, with its Exec.
exec_path=$(desktop_value Exec)
exec_path=${exec_path#\"}
exec_path=${exec_path%\"}
# start_program FOLDER EXECUTABLE: the program in E2E_PROGRAM_DIR, started in FOLDER.
start_program() {
  # The last run's log and status must not pass for this run's.
  rm -f "$E2E_PROGRAM_DIR/data/konsivo.log" "$E2E_PROGRAM_DIR/data/konsivo.sta"
  (cd "$1" && exec "$2") >"$E2E_TMP/program.out" 2>&1 &
  E2E_PROGRAM_PID=$!
  E2E_PIDS+=($E2E_PROGRAM_PID)
}
start_installed() { start_program "$(desktop_value Path)" "$exec_path"; }
log_has() { [ -f "$E2E_PROGRAM_DIR/data/konsivo.log" ] && e2e_log_messages | grep -qxF "$1"; }
status_is() { tr -d '\r' <"$E2E_PROGRAM_DIR/data/konsivo.sta" 2>/dev/null | grep -qx "Status=$1"; }
wait_running() {
  e2e_wait 30 log_has "***" || e2e_fail "the log never reached ***"
  status_is 2 || e2e_fail "status is not 2 while running"
  e2e_wait 20 bash -c '[ -n "$(xdotool search --name "^Consistency\$" 2>/dev/null)" ]' ||
    e2e_fail "no window titled Consistency"
  win=$(e2e_window Consistency)
  e2e_wait 10 e2e_window_viewable "$win" || e2e_fail "the window is not shown with the mixer on"
}
wait_ended_in_order() {
  e2e_wait 20 bash -c "! kill -0 $E2E_PROGRAM_PID" || e2e_fail "the program did not end after $1"
  local rc=0
  wait "$E2E_PROGRAM_PID" || rc=$?
  [ "$rc" = 0 ] || e2e_fail "exit code $rc after $1"
  local got want
  got=$(e2e_log_messages | sed -n '/^Destroy$/,$p' | sed 's/ *count (.*)//')
  want=$(printf '%s\n' "Destroy" "Write status [3]" "finalization" "MemShClose 1" "Write status [4]")
  [ "$got" = "$want" ] || e2e_fail "after $1 the end of the log reads:"$'\n'"$got"
  status_is 4 || e2e_fail "status is not 4 after $1"
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$E2E_TMP/program.out"; then
    cat "$E2E_TMP/program.out" >&2
    e2e_fail "sanitizer report after $1"
  fi
}

start_installed
wait_running
e2e_note "the installed program runs: log at ***, status 2, window shown"
kill -TERM "$E2E_PROGRAM_PID"
wait_ended_in_order SIGTERM
e2e_note "SIGTERM: Destroy, status 3, finalization, MemShClose 1, status 4, exit code 0"

start_installed
wait_running
e2e_close_window "$win"
wait_ended_in_order "the window's close"
starts=2
e2e_note "window close: the same orderly end"

# The program wrote into its settings file; the comments of the example are all still there.
count=$(tr -d '\r' <"$prefix/konsivo.ini" | sed -n 's/^CountFile=//p')
[ "$count" = "$starts" ] || e2e_fail "CountFile is '$count' after $starts starts"
diff <(grep '^;' "$prefix/konsivo.ini.example") <(grep '^;' "$prefix/konsivo.ini") >/dev/null ||
  e2e_fail "the program's writes lost comments of konsivo.ini"

# --- Installing again keeps what the operator's program wrote.
"${CMAKE_COMMAND:-cmake}" --install "$build_dir" --prefix "$prefix" >"$E2E_TMP/install2.log" 2>&1 ||
  { cat "$E2E_TMP/install2.log" >&2; e2e_fail "the second cmake --install failed"; }
count=$(tr -d '\r' <"$prefix/konsivo.ini" | sed -n 's/^CountFile=//p')
[ "$count" = "$starts" ] || e2e_fail "a second install replaced konsivo.ini (CountFile '$count')"
cmp -s "$source_dir/packaging/konsivo.ini" "$prefix/konsivo.ini.example" || e2e_fail "the example was not renewed"
e2e_note "a second install keeps konsivo.ini and renews the examples"

# --- The Debian package, made of the same build (cpack builds nothing).
deb_dir=$E2E_TMP/deb
(cd "$build_dir" && "${CPACK_COMMAND:-cpack}" -G DEB -B "$deb_dir") >"$E2E_TMP/cpack.log" 2>&1 ||
  { cat "$E2E_TMP/cpack.log" >&2; e2e_fail "cpack -G DEB failed"; }
debs=$(cd "$deb_dir" && ls -- *.deb | LC_ALL=C sort | tr '\n' ' ')
deb=$(ls "$deb_dir"/konsivo_*.deb)
lib_deb=$(ls "$deb_dir"/libsh1_*.deb)
dev_deb=$(ls "$deb_dir"/libsh-dev_*.deb)
[ -f "$deb" ] && [ -f "$lib_deb" ] && [ -f "$dev_deb" ] && [ "$(ls "$deb_dir"/*.deb | wc -l)" = 3 ] ||
  e2e_fail "cpack made not konsivo, libsh1 and libsh-dev but: $debs"
version=$(dpkg-deb -f "$deb" Version)
project_version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
[ -n "$version" ] && [ "$version" = "$project_version" ] ||
  e2e_fail "the package's version '$version' is not the project's '$project_version'"
arch=$(dpkg --print-architecture)
[ "$debs" = "konsivo_${version}_$arch.deb libsh-dev_${version}_$arch.deb libsh1_${version}_$arch.deb " ] ||
  e2e_fail "the packages are named $debs"
# libsh-dev needs the libsh1 of its version; programs built against libsh1 need libsh1 (shlibs).
[ "$(dpkg-deb -f "$dev_deb" Depends)" = "libsh1 (= $version)" ] ||
  e2e_fail "libsh-dev depends on '$(dpkg-deb -f "$dev_deb" Depends)'"
dpkg-deb -I "$lib_deb" shlibs | grep -qxF "libsh 1 libsh1 (>= $version)" ||
  e2e_fail "libsh1's shlibs: $(dpkg-deb -I "$lib_deb" shlibs)"
! dpkg-deb -c "$lib_deb" "$dev_deb" 2>/dev/null | grep -q ' \./opt' ||
  e2e_fail "a library package holds something of /opt"
# The dependencies come from the binaries: the C library and Qt's widgets at least, nothing that
# the package itself holds.
depends=$(dpkg-deb -f "$deb" Depends)
# A library renamed for the 64-bit time_t (Debian 13's libpng16-16t64) counts under either name.
for p in libc6 'libqt6widgets6(t64)?' 'libfreetype6(t64)?' 'libpng16-16(t64)?'; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || e2e_fail "the package does not depend on $p: $depends"
done
! grep -q 'libsh' <<<"$depends" || e2e_fail "the package depends on its own libsh: $depends"
e2e_note "$debs, depending on $depends"

# lintian is clean: no error and no warning, with no override but the program folder's in /opt.
lintian --tag-display-limit 0 "$deb" "$lib_deb" "$dev_deb" >"$E2E_TMP/lintian.out" 2>&1 || lintian_rc=$?
if grep -qE '^(E|W): ' "$E2E_TMP/lintian.out" || [ "${lintian_rc:-0}" != 0 ]; then
  cat "$E2E_TMP/lintian.out" >&2
  e2e_fail "lintian finds errors or warnings in the packages (exit code ${lintian_rc:-0})"
fi
overrides=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/lintian/overrides/konsivo | grep -v '^#')
[ "$overrides" = "konsivo: dir-or-file-in-opt [opt/konsivo/*]" ] || e2e_fail "lintian overrides: $overrides"
e2e_note "lintian: no error, no warning in $debs"

root=$E2E_TMP/unpacked
for d in "$deb" "$lib_deb" "$dev_deb"; do dpkg-deb -x "$d" "$root"; done
dpkg-deb -e "$deb" "$E2E_TMP/control"
folder=$root/opt/konsivo
# The program folder as `cmake --install` lays it out, but for the operator's settings files.
packaged_files=$(cd "$folder" && find . -mindepth 1 \( -type f -o -type l \) | sort)
want_files=$(grep -vxE '\./konsivo(-settings)?\.ini' <<<"$installed_files")
[ "$packaged_files" = "$want_files" ] ||
  e2e_fail "the package's /opt/konsivo differs from an installed folder:"$'\n'"$(diff <(echo "$want_files") <(echo "$packaged_files"))"
[ -d "$folder" ] && [ "$(stat -c %a "$folder/konsivo.bin")" = 755 ] || e2e_fail "konsivo.bin is not 0755 in the package"
for f in konsivo.desktop:usr/share/applications konsivo.service:usr/lib/systemd/user \
         konsivo-bridge.service:usr/lib/systemd/user; do
  cmp -s "$folder/${f%%:*}" "$root/${f#*:}/${f%%:*}" ||
    e2e_fail "/${f#*:}/${f%%:*} is not the program folder's ${f%%:*}"
done
grep -qxF 'Exec="/opt/konsivo/konsivo.bin"' "$folder/konsivo.desktop" || e2e_fail "the packaged desktop entry does not start /opt/konsivo/konsivo.bin"
grep -qxF 'WorkingDirectory=/opt/konsivo' "$folder/konsivo.service" || e2e_fail "the packaged unit does not run in /opt/konsivo"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/konsivo.desktop" || e2e_fail "the packaged desktop entry does not validate"
fi
# konsivo-runs and konsivo-plant on the PATH: links into the program folder, each of which finds
# its folder (the history, libsh.so) through its own real path.
for tool in konsivo-runs konsivo-plant; do
  [ "$(readlink "$root/usr/bin/$tool")" = "/opt/konsivo/$tool" ] || e2e_fail "/usr/bin/$tool is not a link to /opt/konsivo/$tool"
  [ -f "$root/usr/share/man/man1/$tool.1.gz" ] || e2e_fail "no manual page for $tool"
  mkdir -p "$E2E_TMP/path"
  ln -sf "$folder/$tool" "$E2E_TMP/path/$tool"
done
out=$(PATH=$E2E_TMP/path:$PATH konsivo-runs list) || e2e_fail "konsivo-runs through a link failed"
[ "$out" = "no runs recorded yet" ] || e2e_fail "konsivo-runs through a link: $out"
PATH=$E2E_TMP/path:$PATH konsivo-plant --help >/dev/null || e2e_fail "konsivo-plant through a link failed"
e2e_note "the package holds the program folder, its desktop entry, its user units and the links on the PATH"

# libsh for other programs: the versioned library, its headers and pkg-config file, enough to
# build the README's reader.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
lib=$root/usr/lib/$multiarch
readelf -d "$lib/libsh.so.1" | grep -qF 'Library soname: [libsh.so.1]' || e2e_fail "the package's libsh.so.1 has another soname"
[ "$(readlink "$lib/libsh.so")" = libsh.so.1 ] || e2e_fail "libsh.so does not link to libsh.so.1"
! readelf -d "$lib/libsh.so.1" | grep -qE '\((RUNPATH|RPATH)\)' ||
  e2e_fail "the system's libsh.so.1 looks for libraries in a folder of its own: $(readelf -d "$lib/libsh.so.1" | grep -E 'RUNPATH|RPATH')"
awk '/^```c$/ {inside = 1; next} inside && /^```$/ {exit} inside {print}' \
  "$source_dir/libsh/README.md" >"$E2E_TMP/reader.c"
flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$lib/pkgconfig pkg-config --cflags --libs libsh) ||
  e2e_fail "pkg-config does not find libsh in the package"
# shellcheck disable=SC2086
cc -std=c99 -Wall -Werror "$E2E_TMP/reader.c" $flags -o "$E2E_TMP/reader" 2>"$E2E_TMP/cc.err" ||
  { cat "$E2E_TMP/cc.err" >&2; e2e_fail "the README's reader does not build against the package"; }
readelf -d "$E2E_TMP/reader" | grep -qF 'Shared library: [libsh.so.1]' || e2e_fail "the reader does not need libsh.so.1"
e2e_note "the README's reader builds against the package's libsh (pkg-config, libsh.so.1)"

# The postinst makes the settings files from the examples once and keeps them after; a purge
# removes them.
postinst() { DPKG_ROOT=$root sh "$E2E_TMP/control/postinst" configure "$@"; }
postinst
for f in konsivo.ini konsivo-settings.ini; do
  cmp -s "$folder/$f" "$folder/$f.example" || e2e_fail "the postinst did not make $f from its example"
done
printf '; the operator\r\n' >>"$folder/konsivo-settings.ini"
postinst "$version"
tail -n1 "$folder/konsivo-settings.ini" | grep -q 'the operator' || e2e_fail "a second configuration replaced konsivo-settings.ini"
DPKG_ROOT=$root sh "$E2E_TMP/control/postrm" purge
[ ! -e "$folder/konsivo.ini" ] && [ ! -e "$folder/konsivo-settings.ini" ] || e2e_fail "a purge left the settings files"
postinst
e2e_note "postinst: settings files made from the examples, kept on reconfiguration; purge removes them"

# The unpacked program against the unpacked simulator, with nothing of the build around.
for f in konsivo.bin konsivo-plant; do
  resolved=$(ldd "$folder/$f" | sed -n 's/^[[:space:]]*libsh\.so => \(.*\) (0x[0-9a-f]*)$/\1/p')
  [ "$resolved" = "$folder/libsh.so" ] || e2e_fail "the package's $f finds libsh.so at '$resolved'"
done
E2E_BIN=$folder
E2E_PROGRAM_DIR=$folder
e2e_start_plant
plant_set GI_Mixer1_on 1
start_program "$folder" "$folder/konsivo.bin"
wait_running
kill -TERM "$E2E_PROGRAM_PID"
wait_ended_in_order "SIGTERM to the package's program"
e2e_note "the package's program runs against the package's simulator and ends in order"

# The README's ownership recipe on a folder root has already written into (the log, the status
# file, the history): afterwards the operator's account runs the program. Without a plant it stops
# at start-up, but it has made its log and recorded its status: exit code 0, not 217.
if [ "$(id -u)" = 0 ]; then
  operator=nobody
  chmod o+x "$E2E_TMP"  # the way to the unpacked folder, as /opt is to an operator
  [ -n "$(find "$folder/data" -user root -print -quit)" ] || e2e_fail "root wrote nothing into data/"
  as_operator() { (cd "$folder" && env -u DISPLAY LIBSH_SEGMENT=/konsivo-no-plant-$$ setpriv --reuid="$operator" --regid=nogroup --clear-groups ./konsivo.bin) >"$E2E_TMP/operator.out" 2>&1; }
  rc=0; as_operator || rc=$?
  [ "$rc" = 217 ] || e2e_fail "the operator ran the program in root's folder with exit code $rc, not 217"
  install -d -o "$operator" -g nogroup "$folder/data"
  chown -R "$operator": "$folder/data" "$folder/konsivo.ini" "$folder/konsivo-settings.ini"
  rc=0; as_operator || rc=$?
  [ "$rc" = 0 ] || e2e_fail "after the ownership recipe the operator's program ended with $rc: $(cat "$E2E_TMP/operator.out")"
  grep -q 'MemShOpen' "$folder/data/konsivo.log" || e2e_fail "the operator's program wrote no log"
  [ "$(stat -c %U "$folder/data/konsivo.log")" = "$operator" ] || e2e_fail "the log is not the operator's"
  e2e_note "the README's ownership recipe (chown -R) lets the operator run the program where root ran it first"
fi
echo "PASS"
