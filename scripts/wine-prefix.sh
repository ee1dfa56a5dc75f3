# Sourced wherever a Wine prefix of ours is reused (scripts/windows.sh and the Windows
# end-to-end tests):
#
#   wine_prefix_ready    (with WINEPREFIX set)
#
# Debian's Wine keeps the wine server's folder in a folder of its own under ${TMPDIR:-/tmp}, made
# afresh (wine-XXXXXX), and writes its name into the prefix's file "wineserver" to find it again.
# A prefix made by another user (root's test run, the tree then handed to an ordinary user) names
# that user's folder, which Wine refuses ("/tmp/wine-... is not owned by you"); so does one made
# under another TMPDIR whose name someone else holds now. Such a record is dropped, and Wine makes
# a new folder of this user's own. A record of this user's own folder is kept: a wine server that
# runs for the prefix (a run beside this one) is still found through it. Upstream Wine has no such
# file, and then there is nothing to do.
wine_prefix_ready() {
  local record=${WINEPREFIX:?}/wineserver name dir
  [ -f "$record" ] || return 0
  name=$(head -c 256 "$record" 2>/dev/null | tr -d '\0\n' || true)
  case "$name" in
    /*) dir=$name ;;
    *) dir=${TMPDIR:-/tmp}/$name ;;
  esac
  if [ -n "$name" ] && [ -d "$dir" ] && [ ! -L "$dir" ] && [ "$(stat -c %u "$dir")" = "$(id -u)" ]; then
    return 0
  fi
  rm -f "$record"
}
