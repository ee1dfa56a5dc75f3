# Runs one Windows test program under Wine: the emulator of the Windows build's tests
# (cmake/mingw-i686.cmake).
#
#   bash scripts/wine-test.sh PROGRAM.exe [ARGUMENTS...]
#
# Now and then, on a loaded machine, Wine's own process dies of SIGSEGV after the program has
# ended (seen after googletest's "[  PASSED  ]" line, in tests that draw text). A fault of the
# program itself never looks like that: Wine turns it into a Windows exception, and the program
# ends with the exception's code. So only a Wine process killed by SIGSEGV is run once more, and
# said so; a second such death is passed on as it is.
wine "$@"
status=$?
if [ "$status" -ne $((128 + 11)) ]; then
  exit "$status"
fi
echo "wine-test: Wine itself died of SIGSEGV; $1 run once more" >&2
exec wine "$@"
