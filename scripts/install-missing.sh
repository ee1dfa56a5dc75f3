# Sourced by scripts/setup.sh and scripts/windows-setup.sh: the one way both install Debian
# packages.
#
#   install_missing NAME PACKAGE...
#
# Installs those of the packages that are not installed yet (none: does nothing, and needs no
# root), with apt-get after an update, without recommends; NAME begins its messages. A package
# of a foreign architecture (wine32:i386) has that architecture added first. Without root, a
# missing package is an error that names them all.
install_missing() {
  local who=$1 p arch
  shift
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "$who: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "$who: these packages are missing and installing them needs root: ${missing[*]}" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
    [ "$arch" = "$(dpkg --print-architecture)" ] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
  done
  apt-get update -qq
  # Another apt (an unattended upgrade, a second run beside this one) is waited for.
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
}
