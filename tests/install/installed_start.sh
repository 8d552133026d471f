#!/usr/bin/env bash
# `cmake --install` into a temporary prefix that is then made read-only; the installed ZVL2,
# started as an unprivileged user and as root (who can write there), keeps that user's files
# in $XDG_DATA_HOME/zorvel and changes nothing under the prefix. The installed zvl2dos leaves
# its job tag in the folder it runs in (where ZVL2 waits for it) and finds the installed pgp.
set -euo pipefail
build=$1 cmake=$2
[ "$(id -u)" = 0 ] || { echo "needs root to act as another user: skipped"; exit 77; }
command -v setpriv >/dev/null || { echo "no setpriv: skipped"; exit 77; }
source "$(dirname "$0")/run_as_user.sh"

tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
chmod 0755 "$tmp"
prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
app=$prefix/lib/zorvel
for f in ZVL2 zvl2dos pgp mixmaste libVESKOR32.so ZVLData.NEW ZVLConf.NEW ZVLL-en.DAT \
         Books/Default.TBK Books/Nyms/Default.NBK zorvel-installed; do
  [ -f "$app/$f" ] || fail "$app/$f was not installed"
done
[ -L "$prefix/bin/ZVL2" ] && [ -x "$prefix/bin/ZVL2" ] || fail "no $prefix/bin/ZVL2"
[ -f "$prefix/share/applications/zorvel.desktop" ] || fail "no desktop entry"
[ -f "$prefix/share/icons/hicolor/scalable/apps/zorvel.svg" ] || fail "no icon"
grep -qx 'Categories=Network;Email;' "$prefix/share/applications/zorvel.desktop" ||
  fail "the desktop entry lacks its categories"

chmod -R a-w "$prefix"
before=$(listing "$prefix")
home=$tmp/home
make_home "$home"
start_and_wait_for_first_run "$prefix/bin/ZVL2" "$home"
check_private "$home"
cmp -s "$app/Books/Default.TBK" "$home/data/zorvel/Books/Default.TBK" ||
  fail "the first run did not copy the message book template into the user's Books folder"
cmp -s "$app/Books/Nyms/Default.NBK" "$home/data/zorvel/Books/Nyms/Default.NBK" ||
  fail "the first run did not copy the nym book into the user's Books/Nyms folder"

# The helper as ZVL2 starts it: in the user's own folder, with a tagged line.
own=$home/data/zorvel
(cd "$own" && setpriv --reuid="$NOBODY_UID" --regid="$NOBODY_GID" --clear-groups \
  env -i PATH=/usr/bin:/bin "$app/zvl2dos" 'TAB12CDcommand -v pgp > found.txt')
[ -f "$own/AB12C.TAG" ] || fail "no job tag in $own"
[ "$(cat "$own/found.txt")" = "$app/pgp" ] || fail "the helper found pgp at '$(cat "$own/found.txt")'"

# Root can write the installed program folder all the same, and gets a folder of its own too.
roothome=$tmp/roothome
mkdir -p "$roothome/run"
chmod 0700 "$roothome/run"
start_and_wait_for_first_run "$prefix/bin/ZVL2" "$roothome" root
[ -f "$roothome/data/zorvel/Config/ZVLData.DAT" ] || fail "root's files are not in its own folder"

after=$(listing "$prefix")
[ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") >&2 || true; fail "the prefix changed"; }
echo "installed program: user folder $own, prefix unchanged"
