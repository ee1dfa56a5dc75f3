#!/usr/bin/env bash
# konsivo-runs.exe under Wine, in Berlin's zone (TZ, which Wine makes the system's zone) and the
# user's locale (LC_ALL, which Wine makes the regional settings): run records imported into a new
# history, then list, show and export read back byte for byte as the Linux edition writes them,
# winter and summer offsets, the sheet's CR LF untouched on the way out; reads that leave no side
# file; the report refused in one line as --help says; bad input one line and exit 2; no history
# yet beside the program is a history without runs.
#
#   bash runs_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_wine_init "${1:?usage: runs_test.sh BIN_DIR}"
[ -e "$E2E_BIN/konsivo-runs.exe" ] || e2e_fail "$E2E_BIN/konsivo-runs.exe has not been built"
export TZ=Europe/Berlin LC_ALL=C
cd "$E2E_TMP"
runs() { wine "$E2E_BIN/konsivo-runs.exe" "$@" 2>err.txt; }

# --- Three records, taken in the order of their names: one in summer, one of format 1 (points and
# marks alone), one of format 2 without marks.
mkdir runs
printf 'kind,seconds,value,text\npoint,0,5,\npoint,1,9,\nT1,,,\nT2,1,9,9\xC2\xB0/1s\nT3,,,\n' \
  >runs/20261220-080000-000-class1.csv
printf '%s\n' 'kind,seconds,value,text' 'format,,2,konsivo run record' \
  'start,,,2026-12-20T09:00:00.000Z' 'end,,,2026-12-20T09:01:36.000Z' 'class,,4,' 'level,,99,' \
  'order_code,,,Süd-9' 'recipe_code,,,"R,1"' 'point,0,1,' 'T1,,,' 'T2,,,' 'T3,,,' \
  >runs/20261220-090000-000-class4.csv
printf '%s\n' 'kind,seconds,value,text' 'format,,2,konsivo run record' \
  'start,,,2026-07-01T12:00:00.250Z' 'end,,,2026-07-01T12:00:40.000Z' 'class,,2,' 'level,,85,' \
  'time_control_1,,10,' 'time_control_2,,30,' 'order_code,,,A-1234' 'recipe_code,,,=1+2' \
  'batch_state,,,3' 'batch_volume,,,"2,5"' 'correction_name,1,,Sand' 'correction_factor,1,,0.35' \
  'point,0,12,' 'point,0,13,' 'T1,10,83,83°/10s' 'T2,35,86,86°/35s' 'T3,30,84,84°/30s' \
  >runs/20260701-120000-250-class2.csv
printf 'not a record name: skipped\n' >runs/notes.csv
out=$(runs --db history.sqlite import runs) || e2e_fail "import: $(cat err.txt)"
[ "$out" = "imported 3 runs" ] || e2e_fail "import said: $out"
out=$(runs --db history.sqlite import runs) || e2e_fail "import again: $(cat err.txt)"
[ "$out" = "imported 0 runs" ] || e2e_fail "a second import took records again: $out"
# Reading needs no right to write: the file is read-only (its attribute under Wine) from here on.
chmod a-w history.sqlite
# A file the import makes gives ids from the time of its making in milliseconds (above every id a
# file made before gave), one a record in the order of their names.
first=$(runs --db history.sqlite list --format csv | sed -n 2p | cut -d, -f1)
[ "$first" -gt 1798000000000 ] 2>/dev/null || e2e_fail "the new file's first id is $first"

# --- What the Linux edition writes, byte for byte.
expect() {  # expect FILE ARGS...: the output of ARGS is FILE's bytes, with nothing on stderr
  local file=$1
  shift
  runs --db history.sqlite "$@" >got.txt || e2e_fail "$*: exit $?: $(cat err.txt)"
  cmp -s got.txt "$file" || e2e_fail "$*: expected $(od -c "$file" | head -20), got $(od -c got.txt | head -20)"
  [ ! -s err.txt ] || e2e_fail "$*: wrote on stderr: $(cat err.txt)"
}
head='run,start,class,order_code,recipe_code,batch_state,batch_volume,time_mark_1,time_mark_1_seconds,time_mark_1_value,time_mark_2,time_mark_2_seconds,time_mark_2_value,end_mark,end_mark_seconds,end_mark_value,flags'
{
  echo "$head"
  echo "$first"',2026-07-01T14:00:00+02:00,2,A-1234,=1+2,3,"2,5",83°/10s,10,83,84°/30s,30,84,86°/35s,35,86,'
  echo "$((first + 1))"',2026-12-20T09:00:00+01:00,1,,,,,,,,,,,9°/1s,1,9,'
  echo "$((first + 2))"',2026-12-20T10:00:00+01:00,4,Süd-9,"R,1",,,,,,,,,,,,no end mark'
} >list.csv
expect list.csv list --format csv
{
  echo "$head"
  echo "$((first + 1))"',2026-12-20T08:00:00Z,1,,,,,,,,,,,9°/1s,1,9,'
} >utc.csv
expect utc.csv list --utc --format csv --from 2026-12-20T08:00 --to 2026-12-20T09:00
# A day is the zone's day; a time without an offset is the zone's.
{ echo "$head"; sed -n 3,4p list.csv; } >december.csv
expect december.csv list --format csv --from 2026-12-20 --to 2026-12-20
expect december.csv list --format csv --from 2026-12-20T09:00 --to 2026-12-20T10:00:00.001
# A text argument comes in the code page and is matched as the history's UTF-8 (Wine reads the
# command line in the charset of the Unix locale).
{ echo "$head"; sed -n 4p list.csv; } >order.csv
LC_ALL=C.UTF-8 expect order.csv list --format csv --order Süd-9
runs --db history.sqlite show "$first" >show.txt || e2e_fail "show $first: $(cat err.txt)"
for line in 'start: 2026-07-01T14:00:00.250+02:00' 'end: 2026-07-01T14:00:35.250+02:00' \
  'closed: 2026-07-01T14:00:40.000+02:00' 'level: 85' 'correction_1_name: Sand' \
  'correction_1_factor: 0.35' 'end_mark: 86°/35s' 'points: 2' 'record: 20260701-120000-250-class2'; do
  grep -qxF "$line" show.txt || e2e_fail "show 1 has no line $line: $(cat show.txt)"
done
tail -n 3 show.txt | cmp -s - <(printf 'seconds,value\n0,12\n0,13\n') || e2e_fail "show 1's curve: $(cat show.txt)"
runs --db history.sqlite list --format json --class 2 >list.json || e2e_fail "json: $(cat err.txt)"
grep -qF '"start":"2026-07-01T12:00:00.250Z"' list.json || e2e_fail "json: $(cat list.json)"
grep -qF '"flags":[]}' list.json || e2e_fail "json flags: $(cat list.json)"

# --- The sheet in a German and an English office: BOM, CR LF (no CR CR LF), the locale's sign.
for locale in de_DE.UTF-8:';':'0,35':'2,5' en_GB.UTF-8:',':'0.35':'2.5'; do
  IFS=: read -r name sep factor volume <<<"$locale"
  env LC_ALL="$name" wine "$E2E_BIN/konsivo-runs.exe" --db history.sqlite export --format sheet \
    --to 2026-07-02 >sheet.csv 2>err.txt ||
    e2e_fail "sheet in $name: $(cat err.txt)"
  [ "$(head -c 3 sheet.csv | od -An -tx1 | tr -d ' ')" = efbbbf ] || e2e_fail "sheet in $name: no byte order mark"
  [ "$(grep -c $'\r$' sheet.csv)" = 2 ] && ! grep -q $'\r\r' sheet.csv ||
    e2e_fail "sheet in $name: lines not ended CR LF: $(od -c sheet.csv | head)"
  row=$(sed -n 2p sheet.csv)
  case "$row" in
    "${first}${sep}2026-07-01 14:00:00${sep}2026-07-01 14:00:35${sep}2026-07-01 14:00:40${sep}2${sep}85${sep}"*) ;;
    *) e2e_fail "sheet in $name: $row" ;;
  esac
  for field in "'=1+2" "$volume" "Sand${sep}${factor}"; do
    [[ "$row" == *"${sep}${field}${sep}"* ]] || e2e_fail "sheet in $name has no field $field: $row"
  done
done

# --- Reads leave no side file of the database.
[ ! -e history.sqlite-wal ] && [ ! -e history.sqlite-shm ] || e2e_fail "a read left -wal or -shm"

# --- No report in this edition: said in --help, refused in one line, nothing written.
runs --help >help.txt || e2e_fail "--help: exit $?"
grep -q 'report: the Windows edition makes no report' help.txt || e2e_fail "--help does not say: $(cat help.txt)"
bad() {  # bad WHAT ARGS...: exit 2, one line on stderr that says WHAT, nothing on stdout
  local what=$1 code=0
  shift
  runs --db history.sqlite "$@" >got.txt || code=$?
  [ "$code" = 2 ] || e2e_fail "$*: exit $code, not 2"
  [ ! -s got.txt ] || e2e_fail "$*: wrote on stdout: $(cat got.txt)"
  [ "$(wc -l <err.txt)" = 1 ] && grep -qF "$what" err.txt || e2e_fail "$*: stderr $(cat err.txt)"
}
bad 'the Windows edition makes no report' report --out r.pdf
[ ! -e r.pdf ] || e2e_fail "the report left a file"
bad 'unknown run 9' show 9
bad 'bad date 2026-03-29T02:30' list --from 2026-03-29T02:30
bad 'bad class 7' list --class 7
bad "Unknown option 'colour'" list --colour
bad 'no history database' --db missing.sqlite list
[ ! -e missing.sqlite ] || e2e_fail "a read made missing.sqlite"

# --- No history yet beside the program: no runs, and no data\ made.
mkdir program
cp "$E2E_BIN/konsivo-runs.exe" program/
out=$(wine program/konsivo-runs.exe list 2>err.txt) || e2e_fail "list beside the program: $(cat err.txt)"
[ "$out" = "no runs recorded yet" ] || e2e_fail "list beside the program said: $out"
[ ! -e program/data ] || e2e_fail "a read made data\\"
e2e_note "konsivo-runs.exe: import, list, show, export and the sheet as on Linux; no report"
