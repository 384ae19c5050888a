#!/bin/sh
# Installs a built tree into a staging directory (DESTDIR) and builds its Debian package,
# then checks what came out: a binary that runs, a manual page that renders and names the
# options as --help does, and a package holding both with computed dependencies.
# Usage: install_test.sh BUILD_DIR
set -eu

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# 1. cmake --install with DESTDIR, as `make install DESTDIR=... PREFIX=...` runs it.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/tl >"$work/install.log"
bin="$work/stage/opt/tl/bin/tickerloom"
man="$work/stage/opt/tl/share/man/man1/tickerloom.1.gz"
[ -x "$bin" ] || fail "no binary at $bin"
[ -f "$man" ] || fail "no manual page at $man"
installed=$(cd "$work/stage" && find . -type f | sort)
[ "$installed" = "./opt/tl/bin/tickerloom
./opt/tl/share/man/man1/tickerloom.1.gz" ] || fail "unexpected files installed: $installed"

version=$("$bin" --version)
case "$version" in
  "tickerloom 0.9.1 ("*")") ;;
  *) fail "--version printed '$version'" ;;
esac

# 2. The manual page renders, and every option line of --help has its text in it.
MANWIDTH=100 man -l "$man" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "man -l warned: $(cat "$work/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS MOUSE ENVIRONMENT "EXIT STATUS"; do
  grep -q "^$heading" "$work/man.txt" || fail "manual page lacks $heading"
done
grep -q "SSL_CERT_FILE" "$work/man.txt" || fail "manual page does not name SSL_CERT_FILE"
"$bin" --help >"$work/help.txt"
for option in --url --max-rows --protocol --quic-url --api-key; do
  line=$(grep -- "$option <" "$work/help.txt") || fail "--help lacks $option"
  grep -q -- "$option" "$work/man.txt" || fail "manual page lacks $option"
  # The help text: what follows the value name, without the default.
  text=$(printf '%s\n' "$line" | sed -e 's/^.*> *//' -e 's/ *\[default: .*\]$//')
  if [ -n "$text" ]; then
    grep -qF -- "$text" "$work/man.txt" || fail "manual page lacks the help text '$text'"
  fi
  default=$(printf '%s\n' "$line" | sed -n 's/^.*\[default: \(.*\)\]$/\1/p')
  if [ -n "$default" ]; then
    grep -qF -- "$default" "$work/man.txt" || fail "manual page lacks the default '$default' of $option"
  fi
done

# 3. The Debian package, built from the same tree into a scratch directory.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$work/pkg"/tickerloom_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb in $work/pkg: $(cat "$work/cpack.log")"
dpkg-deb -c "$deb" >"$work/contents.txt"
grep -q ' ./usr/bin/tickerloom$' "$work/contents.txt" || fail "package lacks /usr/bin/tickerloom"
grep -q ' ./usr/share/man/man1/tickerloom.1.gz$' "$work/contents.txt" || fail "package lacks the manual page"
[ "$(dpkg-deb -f "$deb" Package)" = tickerloom ] || fail "package name is $(dpkg-deb -f "$deb" Package)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libssl3 libstdc++6; do
  printf '%s\n' "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
dpkg-deb -x "$deb" "$work/unpacked"
"$work/unpacked/usr/bin/tickerloom" --version >/dev/null || fail "the packaged binary does not run"
if file "$work/unpacked/usr/bin/tickerloom" 2>/dev/null | grep -q "with debug_info"; then
  fail "the packaged binary keeps its debug information"
fi
echo "installed and packaged: $(basename "$deb"); Depends: $depends"
