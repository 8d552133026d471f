# Shared by the install tests (sourced): a temporary home for the unprivileged user "nobody",
# and the program started there offscreen until its first run has made the user's folders.

NOBODY_UID=$(id -u nobody 2>/dev/null) || { echo "no user nobody: skipped"; exit 77; }
NOBODY_GID=$(id -g nobody)

fail() { echo "FAIL: $*" >&2; exit 1; }

# make_home DIR: DIR becomes the user's home, with XDG folders and a private runtime folder.
make_home() {
  local home=$1
  mkdir -p "$home/run"
  chmod 0700 "$home/run"
  chown -R "$NOBODY_UID:$NOBODY_GID" "$home"
}

# start_and_wait_for_first_run PROGRAM HOME [root]: starts PROGRAM as nobody (as root with
# "root") and waits until its first run has made the data file, the books, mail and queue
# folders, the book template and the nym book in $HOME/data/zorvel (the first run then waits
# for its first question, which nobody answers), then ends it.
start_and_wait_for_first_run() {
  local program=$1 home=$2 own=$2/data/zorvel
  local as=(setpriv --reuid="$NOBODY_UID" --regid="$NOBODY_GID" --clear-groups)
  [ "${3:-}" = root ] && as=()
  "${as[@]}" env -i HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" PATH=/usr/bin:/bin \
    QT_QPA_PLATFORM=offscreen "$program" >"$home/out.txt" 2>&1 &
  local pid=$! deadline=$((SECONDS + 90))
  until [ -f "$own/Config/ZVLData.DAT" ] && [ -f "$own/Books/Default.TBK" ] &&
        [ -f "$own/Books/Nyms/Default.NBK" ] &&
        [ -d "$own/Mail/Inbox" ] &&
        [ -d "$own/Queue" ] && [ -d "$own/Stats/Cache" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$home/out.txt" >&2
      fail "$program ended before its first run made its folders"
    fi
    [ $SECONDS -lt $deadline ] || { kill "$pid"; fail "$program made no folders or book template in $own"; }
    sleep 0.05
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

# check_private HOME: the user's folders are 0700 and the data file 0600.
check_private() {
  local own=$1/data/zorvel mode
  for d in "$own" "$own/Config" "$own/Books" "$own/Mail" "$own/Queue" "$own/Stats"; do
    mode=$(stat -c %a "$d")
    [ "$mode" = 700 ] || fail "$d has mode $mode, not 700"
  done
  mode=$(stat -c %a "$own/Config/ZVLData.DAT")
  [ "$mode" = 600 ] || fail "ZVLData.DAT has mode $mode, not 600"
  [ "$(stat -c %u "$own/Config/ZVLData.DAT")" = "$NOBODY_UID" ] || fail "data file not the user's"
}

# listing DIR: every entry below DIR with its type, size, mode and change times.
listing() {
  (cd "$1" && find . -printf '%p %y %s %m %T@ %C@\n' | sort)
}
