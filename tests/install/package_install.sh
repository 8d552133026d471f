#!/usr/bin/env bash
# `cpack -G DEB` builds the Debian package; `apt-get install ./zorvel_*.deb` installs it on
# this machine, and its ZVL2 starts offscreen as an unprivileged user. The package is removed
# again unless it was installed before the test.
set -euo pipefail
build=$1 cpack=$3
[ "$(id -u)" = 0 ] || { echo "needs root to install a package: skipped"; exit 77; }
for p in setpriv apt-get dpkg-shlibdeps flock; do
  command -v $p >/dev/null || { echo "no $p: skipped"; exit 77; }
done
source "$(dirname "$0")/run_as_user.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 0755 "$tmp"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.txt" 2>&1 ||
  { cat "$tmp/cpack.txt" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/zorvel_*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no Qt dependency declared"
dpkg-deb -f "$deb" Depends | grep -q 'gnupg' || fail "no GnuPG dependency declared"

# One package test at a time on a machine.
exec 9>/tmp/zorvel-package-test.lock
flock 9
had=no
dpkg-query -W -f='${Status}' zorvel 2>/dev/null | grep -q "install ok installed" && had=yes
cleanup() {
  [ $had = yes ] || apt-get purge -y -qq -o DPkg::Lock::Timeout=120 zorvel >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=120 "$deb" >"$tmp/apt.txt" 2>&1 ||
  { cat "$tmp/apt.txt" >&2; fail "apt-get install failed"; }
[ -x /usr/bin/ZVL2 ] && [ -f /usr/lib/zorvel/ZVLData.NEW ] || fail "the package installed no program"
[ -f /usr/share/applications/zorvel.desktop ] || fail "the package installed no desktop entry"

home=$tmp/home
make_home "$home"
start_and_wait_for_first_run /usr/bin/ZVL2 "$home"
check_private "$home"
echo "package $(basename "$deb") installs and starts"
