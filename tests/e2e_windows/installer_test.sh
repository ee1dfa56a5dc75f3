#!/usr/bin/env bash
# The Windows installer's silent round trip under Wine: an install into a folder of the test's
# own (/S /D=), a second install over it as an upgrade that keeps the plant's libsh.dll and the
# operator's INI files, the Start-menu entry and the optional start at logon (/AUTOSTART), then a
# silent uninstall that leaves data\, the INI files and libsh.dll. The installer is made here
# from the build tree with cpack.
#
#   bash installer_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_wine_init "${1:?usage: installer_test.sh BIN_DIR}"
command -v makensis >/dev/null || e2e_fail "makensis is not installed"
build=$(cd "$E2E_BIN/.." && pwd)
cpack --config "$build/CPackConfig.cmake" -B "$E2E_TMP/cpack" >"$E2E_TMP/cpack.log" 2>&1 ||
  e2e_fail "cpack failed: $(cat "$E2E_TMP/cpack.log")"
setup=$(ls "$E2E_TMP"/cpack/konsivo-*-setup.exe 2>/dev/null | head -n1)
[ -n "$setup" ] || e2e_fail "no konsivo-<version>-setup.exe: $(cat "$E2E_TMP/cpack.log")"
e2e_note "$(basename "$setup"), $(stat -c %s "$setup") bytes"

folder=$E2E_TMP/Konsivo
winfolder=$(winepath -w "$folder" 2>/dev/null)
[ -n "$winfolder" ] || e2e_fail "winepath does not name $folder"
install() { wine "$setup" /S "$@" "/D=$winfolder" >/dev/null 2>&1; }
programs="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
# The file system under Wine keeps the case Windows gave a name ("StartUp"): matched without it.
shortcut() { [ -n "$(find "$programs" -ipath "$programs/$1" 2>/dev/null)" ]; }
# What an earlier run that failed half-way left in the tests' prefix.
find "$programs" \( -ipath "$programs/startup/konsivo.lnk" -o -ipath "$programs/konsivo" \) \
  -exec rm -rf {} + 2>/dev/null || true

# --- A fresh install.
install || e2e_fail "the silent install failed"
for f in konsivo.exe libsh.dll konsivo-plant.exe konsivo-runs.exe uninstall.exe konsivo.ini konsivo-settings.ini \
  konsivo.ini.example konsivo-settings.ini.example scenarios/run-class2.scn; do
  [ -f "$folder/$f" ] || e2e_fail "the install left no $f"
done
cmp -s "$folder/konsivo.ini" "$folder/konsivo.ini.example" || e2e_fail "konsivo.ini is not the example"
grep -q $'^StatusFilePath=data\\\\konsivo.sta\r$' "$folder/konsivo.ini" || e2e_fail "konsivo.ini is not the Windows example"
shortcut "Konsivo/Konsivo.lnk" || e2e_fail "no Start-menu entry"
! shortcut "Startup/Konsivo.lnk" || e2e_fail "a start at logon nobody asked for"
e2e_note "installed into $winfolder"

# --- An upgrade over a folder in use: the plant's libsh.dll and the operator's files stay.
printf 'the plant'"'"'s own libsh.dll\n' >"$folder/libsh.dll"
printf '[General]\r\nStatusFilePath=data\\konsivo.sta\r\nSettingsPath=konsivo-settings.ini\r\n[Position]\r\nLeft=321\r\n' >"$folder/konsivo.ini"
printf '[Consist]\r\nR1=0.77\r\n' >"$folder/konsivo-settings.ini"
mkdir -p "$folder/data/runs"
printf 'a run\n' >"$folder/data/runs/kept.csv"
ini=$(md5sum <"$folder/konsivo.ini")
settings=$(md5sum <"$folder/konsivo-settings.ini")
rm "$folder/konsivo.exe"
install /AUTOSTART || e2e_fail "the silent upgrade failed"
[ -f "$folder/konsivo.exe" ] || e2e_fail "the upgrade did not install konsivo.exe"
[ "$(cat "$folder/libsh.dll")" = "the plant's own libsh.dll" ] || e2e_fail "the upgrade replaced the folder's libsh.dll"
[ "$(md5sum <"$folder/konsivo.ini")" = "$ini" ] || e2e_fail "the upgrade replaced konsivo.ini"
[ "$(md5sum <"$folder/konsivo-settings.ini")" = "$settings" ] || e2e_fail "the upgrade replaced konsivo-settings.ini"
shortcut "Startup/Konsivo.lnk" || e2e_fail "/AUTOSTART made no start at logon"
e2e_note "upgrade kept libsh.dll, konsivo.ini, konsivo-settings.ini; start at logon"

# --- The silent uninstall: the program's files go, the operator's and the plant's stay.
wine "$folder/uninstall.exe" /S >/dev/null 2>&1 || e2e_fail "the silent uninstall failed"
# The uninstaller runs on from a copy of itself after the call returns: what it removes is
# waited for, all of it, since it removes one thing after another.
program_files=(konsivo.exe uninstall.exe konsivo-plant.exe konsivo.ini.example scenarios)
gone() {
  local f
  for f in "${program_files[@]}"; do [ ! -e "$folder/$f" ] || return 1; done
}
if ! e2e_wait 60 gone; then
  for f in "${program_files[@]}"; do
    [ ! -e "$folder/$f" ] || e2e_fail "the uninstall left $f"
  done
fi
for f in konsivo.ini konsivo-settings.ini libsh.dll data/runs/kept.csv; do
  [ -f "$folder/$f" ] || e2e_fail "the uninstall removed $f"
done
! shortcut "Konsivo/Konsivo.lnk" || e2e_fail "the uninstall left the Start-menu entry"
! shortcut "Startup/Konsivo.lnk" || e2e_fail "the uninstall left the start at logon"
e2e_note "uninstalled; data\\, the INI files and libsh.dll kept"
