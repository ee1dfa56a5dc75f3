#!/usr/bin/env bash
# Tries the README's two commands as a new user would: makes a fresh minimal Debian root with
# debootstrap (no git, no dbus, no locales, no window manager), copies this checkout into it and
# runs, with no standard input,
#   1. `bash scripts/demo.sh` as root (it installs the packages),
#   2. `bash scripts/test.sh` as root,
#   3. `bash scripts/test.sh` again as an ordinary user, on the same tree (now the user's), so
#      that every test runs once without root.
# Each step has a time of its own in the summary at the end; the first that fails ends the run.
#
#   bash scripts/fresh-root.sh SUITE [--lang LANG] [--user-lang LANG] [--mirror URL] [--dir DIR]
#                                    [--keep] [--only demo|test|user]...
#
# SUITE is a Debian suite (bookworm, trixie). --lang is the locale of the root's steps (C.UTF-8
# by default), --user-lang the ordinary user's (de_DE.UTF-8 by default, a comma-decimal locale); a
# locale other than C.UTF-8 is generated in the root first. The mirror is the one apt uses here
# (else deb.debian.org). The root is made under DIR (/var/tmp by default) and removed at the end
# unless --keep is given. Needs root and debootstrap (installed when missing). KONSIVO_JOBS passes
# through (4 unless set).
#
# Everything runs in a mount and process namespace of its own: the mounts it makes (/proc, /sys,
# /dev, a /dev/shm of its own) and every process left behind (an X server, a broker) end with it,
# however the run ends.
set -euo pipefail
# All of it is read before any of it runs, so that editing the checkout meanwhile cannot change
# a run that has begun.
main() {
here=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; }
suite=
lang=C.UTF-8
user_lang=de_DE.UTF-8
mirror=
dir=/var/tmp
keep=
steps=()
while [ $# -gt 0 ]; do
  case "$1" in
    --lang) lang=$2; shift 2 ;;
    --user-lang) user_lang=$2; shift 2 ;;
    --mirror) mirror=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --only) steps+=("$2"); shift 2 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "fresh-root: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) [ -z "$suite" ] || { echo "fresh-root: one suite only" >&2; exit 2; }; suite=$1; shift ;;
  esac
done
[ -n "$suite" ] || { usage >&2; exit 2; }
[ ${#steps[@]} -gt 0 ] || steps=(demo test user)
for s in "${steps[@]}"; do
  case "$s" in demo|test|user) ;; *) echo "fresh-root: unknown step $s" >&2; exit 2 ;; esac
done
[ "$(id -u)" -eq 0 ] || { echo "fresh-root: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
jobs=${KONSIVO_JOBS:-4}

# The mirror apt uses here: the first Debian source that names the main archive.
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null \
    | awk '/^URIs:/ {print $2}' | grep -E '/debian/?$' | head -1 || true)
  [ -n "$mirror" ] || mirror=$(grep -hE '^deb [^[]*/debian/? ' /etc/apt/sources.list 2>/dev/null \
    | awk '{print $2}' | head -1 || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
fi

if ! command -v debootstrap >/dev/null; then
  echo "fresh-root: installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

# Re-entered inside the namespaces (below): from here on the mounts and processes are private.
if [ "${KONSIVO_FRESH_ROOT_INNER:-}" != 1 ]; then
  mkdir -p "$dir"
  root=$(mktemp -d "$dir/konsivo-$suite.XXXXXX")
  chmod 755 "$root"  # it becomes /, which every user must be able to enter
  # The checkout as it stands now (committed or not, without what git ignores such as build
  # folders), taken before the long debootstrap.
  mkdir -p "$root.src"
  if git -C "$here" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$here" && git ls-files -z --cached --others --exclude-standard \
      | xargs -0 -I{} sh -c '[ -e "$1" ] && printf "%s\0" "$1"' _ {} \
      | tar --null -T - -cf -) | tar -xf - -C "$root.src"
  else
    (cd "$here" && tar --exclude='./build*' --exclude=./demo -cf - .) | tar -xf - -C "$root.src"
  fi
  cleanup() {
    local rc=$?
    if [ -n "$keep" ]; then
      echo "fresh-root: root kept in $root"
    else
      # The namespace has ended, so nothing is mounted there any more; refuse to remove through a
      # mount all the same.
      if grep -q " $root/" /proc/self/mounts; then
        echo "fresh-root: something is still mounted under $root, not removed" >&2
      else
        rm -rf --one-file-system "$root" "$root.src"
      fi
    fi
    exit $rc
  }
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  KONSIVO_FRESH_ROOT_INNER=1 KONSIVO_FRESH_ROOT=$root \
    unshare --mount --pid --fork --propagation private bash "$0" "$suite" --lang "$lang" \
      --user-lang "$user_lang" --mirror "$mirror" --dir "$dir" \
      $(for s in "${steps[@]}"; do printf -- '--only %s ' "$s"; done) </dev/null
  exit $?
fi

root=$KONSIVO_FRESH_ROOT
times=()
step() {  # step NAME COMMAND...: runs and times one step; a failed step ends the run
  local name=$1 start end rc=0
  shift
  echo "=== fresh-root $suite: $name"
  start=$(date +%s)
  "$@" || rc=$?
  end=$(date +%s)
  times+=("$(printf '%-34s %5d s  %s' "$name" $((end - start)) "$([ $rc -eq 0 ] && echo ok || echo "FAILED ($rc)")")")
  echo "=== fresh-root $suite: ${times[-1]}"
  if [ $rc -ne 0 ]; then
    summary
    exit $rc
  fi
}
summary() {
  echo "=== fresh-root $suite ($mirror): times"
  printf '%s\n' "${times[@]}"
}

bootstrap() {
  local log=$root/../$(basename "$root").debootstrap.log rc=0
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$log" 2>&1 || rc=$?
  [ $rc -eq 0 ] || tail -30 "$log" >&2
  rm -f "$log"
  return $rc
}
step "debootstrap --variant=minbase" bootstrap

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
# A shared-memory folder of the root's own: the tests' segments never meet the host's.
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp /etc/hosts "$root/etc/hosts"

mkdir -p "$root/src"
mv "$root.src" "$root/src/konsivo"

in_root() {  # in_root LANG COMMAND...: as root in the root, with a login's bare environment
  local l=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb LANG="$l" KONSIVO_JOBS="$jobs" "$@" </dev/null
}
make_locale() {  # make_locale LANG: generates LANG in the root (C.UTF-8 is always there)
  [ "$1" = C.UTF-8 ] || [ "$1" = C ] && return 0
  in_root C.UTF-8 sh -c "export DEBIAN_FRONTEND=noninteractive; apt-get update -qq \
    && apt-get install -y -qq --no-install-recommends locales >/dev/null \
    && echo '$1 ${1#*.}' >> /etc/locale.gen && locale-gen >/dev/null"
}

has() { local s; for s in "${steps[@]}"; do [ "$s" = "$1" ] && return 0; done; return 1; }
[ "$lang" = C.UTF-8 ] || step "locale $lang" make_locale "$lang"
if has demo; then
  step "demo.sh as root ($lang)" in_root "$lang" sh -c 'cd /src/konsivo && bash scripts/demo.sh'
fi
if has test; then
  step "test.sh as root ($lang)" in_root "$lang" sh -c 'cd /src/konsivo && bash scripts/test.sh'
fi
if has user; then
  [ "$user_lang" = "$lang" ] || step "locale $user_lang" make_locale "$user_lang"
  in_root C.UTF-8 useradd -m -s /bin/bash plantuser
  in_root C.UTF-8 chown -R plantuser: /src/konsivo
  # The user's login PATH, which has no /usr/sbin.
  step "test.sh as a user ($user_lang)" chroot "$root" /usr/bin/env -i HOME=/home/plantuser \
    PATH=/usr/local/bin:/usr/bin:/bin TERM=dumb LANG="$user_lang" KONSIVO_JOBS="$jobs" \
    setpriv --reuid=plantuser --regid=plantuser --init-groups \
    sh -c 'cd /src/konsivo && bash scripts/test.sh' </dev/null
fi
summary
}
main "$@"
