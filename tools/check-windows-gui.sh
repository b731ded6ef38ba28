#!/usr/bin/env bash
# The editor's real windows under Wine, on an X server of their own (Xvfb),
# driven as a user drives them (xdotool):
#   - the launcher and some table windows at their designed client sizes;
#   - an Add and a Delete through ObjectBase's window, the file's bytes then
#     the same as after the same clicks in the Linux build's window;
#   - a folder and a file named in Chinese, opened by tbltool.exe and
#     tblcli.exe;
#   - a table held by tbltool.exe refused by tblcli.exe, with its reason;
#   - tbltool.exe killed during the Delete of a large table: the next open
#     rolls the change back.
# Screenshots of each step go to BUILD/gui-check/*.png.
# Usage: tools/check-windows-gui.sh [BUILD [LINUX_TBLTOOL]]
#   BUILD: the Windows build (default build-windows); LINUX_TBLTOOL: the
#   Linux editor to compare with (default: build-sanitize's, else none).
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build-windows}")
linux_tbltool=${2:-}
if [ -z "$linux_tbltool" ] && [ -x build-sanitize/editor/gui/tbltool ]; then
  linux_tbltool=$(realpath build-sanitize/editor/gui/tbltool)
fi
tbltool="$build/editor/gui/tbltool.exe"
tblcli="$build/editor/cli/tblcli.exe"

out="$build/gui-check"
rm -rf "$out"
mkdir -p "$out/t"
cp "$build"/examples/*.tbl "$out/t/"
cd "$out"

failures=0
fail() {
  echo "check-windows-gui: FAILED: $*" >&2
  failures=$((failures + 1))
}
say() { echo "check-windows-gui: $*"; }

# An X server of its own, on the first free display.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 30 -u "$displayfd" display || { echo "check-windows-gui: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
# A Wine prefix of its own, with its own server, where windows can open.
export WINEPREFIX="$out/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
wineserver -p
wine wineboot -i >/dev/null 2>&1

# The id of the window whose whole name matches the regular expression,
# waited for.
window() {
  local id
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
shot() { import -window root "$out/$1.png"; }
# Clicks at X,Y inside the window.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
# Waits for PID to end, at most about 30 seconds.
ended() {
  for _ in $(seq 1 300); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

launcher_name="岚川TBL文件编辑工具 - 问题与建议请到项目问题跟踪中留言（按 Esc 或 Alt\\+F4 退出程序）"

# The launcher: its designed size; Esc ends the program.
wine "$tbltool" >"$out/launcher.log" 2>&1 &
pid=$!
if id=$(window "$launcher_name"); then
  [ "$(size "$id")" = 650x413 ] || fail "launcher is $(size "$id"), not 650x413"
  sleep 1
  shot launcher
  click "$id" 600 390 # an empty place, for the keyboard's focus
  xdotool key Escape
  ended "$pid" || fail "Esc did not end the launcher"
else
  fail "no launcher window"
fi

# Table windows at their designed client sizes; Alt+F4 closes each (Esc
# does not, by design) and ends the program.
for table in ObjectBase:730x539 SkillBase:747x413 PetBase:539x423 NpcBase:; do
  name=${table%%:*}
  designed=${table#*:}
  wine "$tbltool" "t\\$name.tbl" >"$out/$name.log" 2>&1 &
  pid=$!
  if id=$(window "$name\\.tbl"); then
    if [ -n "$designed" ]; then
      [ "$(size "$id")" = "$designed" ] || fail "$name's window is $(size "$id"), not $designed"
    fi
    sleep 1
    shot "$name"
    click "$id" 4 4
    xdotool key alt+F4
    ended "$pid" || fail "Alt+F4 did not close $name's window"
  else
    fail "no window for $name.tbl"
  fi
done

# Add (record 1001 as 9001) and Delete (of 2001) through ObjectBase's
# window, closed by its Close button (on Linux no window manager is there
# for Alt+F4). The places are the window's layout: the key box at (264,12)
# 100x18, the panel's buttons at (560,448), (640,448) and (640,488), 70x25,
# the list's third row.
add_and_delete() { # ID
  local id=$1
  click "$id" 314 21
  xdotool click --repeat 2 1
  xdotool key ctrl+a
  xdotool type 9001
  xdotool key ctrl+n
  window "信息" >/dev/null || fail "no message after Add"
  sleep 0.5
  shot "$2-added"
  xdotool key Return
  gone "信息" || fail "the message after Add stayed"
  click "$id" 28 75
  sleep 0.3
  click "$id" 675 460
  window "信息" >/dev/null || fail "no message after Delete"
  sleep 0.5
  shot "$2-deleted"
  xdotool key Return
  gone "信息" || fail "the message after Delete stayed"
  click "$id" 675 500 # 关  闭
}
mkdir -p windows linux
cp t/ObjectBase.tbl windows/ObjectBase.tbl
wine "$tbltool" 'windows\ObjectBase.tbl' >"$out/add-delete.log" 2>&1 &
pid=$!
if id=$(window "ObjectBase\\.tbl"); then
  sleep 1
  add_and_delete "$id" windows
  ended "$pid" || fail "Close did not close ObjectBase's window after Add and Delete"
fi
keys=$(wine "$tblcli" list windows/ObjectBase.tbl | cut -f1 | tr -d '\r' | tr '\n' ' ')
[ "$keys" = "1001 1002 3001 3002 9001 " ] || fail "after Add and Delete the keys are $keys"
if [ -n "$linux_tbltool" ]; then
  cp t/ObjectBase.tbl linux/ObjectBase.tbl
  QT_QPA_PLATFORM=xcb "$linux_tbltool" linux/ObjectBase.tbl >"$out/linux.log" 2>&1 &
  pid=$!
  if id=$(window "ObjectBase\\.tbl"); then
    sleep 1
    add_and_delete "$id" linux
    ended "$pid" || fail "Close did not close the Linux window"
  fi
  cmp windows/ObjectBase.tbl linux/ObjectBase.tbl ||
    fail "Add and Delete left other bytes under Wine than on Linux"
  say "Add and Delete: the same bytes as the Linux build's ($(stat -c %s windows/ObjectBase.tbl) bytes)"
else
  say "no Linux tbltool to compare Add and Delete with (give one, or run ./test.sh first)"
fi

# A Chinese folder and file name, through tbltool.exe and tblcli.exe.
mkdir -p 数据
cp t/ObjectBase.tbl 数据/物品.tbl
cp t/ObjectBase.tbl 数据/ObjectBase.tbl
wine "$tbltool" '数据\ObjectBase.tbl' >"$out/chinese.log" 2>&1 &
pid=$!
if id=$(window "ObjectBase\\.tbl"); then
  sleep 1
  shot chinese-folder
  # Held by the window: tblcli.exe is refused and says why.
  if wine "$tblcli" delete '数据\ObjectBase.tbl' 0 >"$out/held.out" 2>"$out/held.err"; then
    fail "tblcli.exe deleted from a table tbltool.exe holds"
  fi
  grep -q "held by another writer" "$out/held.err" ||
    fail "tblcli.exe's refusal does not say another writer holds the table: $(cat "$out/held.err")"
  say "held by tbltool.exe, tblcli.exe says: $(tr -d '\r' <"$out/held.err")"
  cmp -s 数据/ObjectBase.tbl t/ObjectBase.tbl || fail "the refused delete changed the table"
  click "$id" 4 4
  xdotool key alt+F4
  ended "$pid" || fail "Alt+F4 did not close the window in the Chinese folder"
else
  fail "tbltool.exe opened no window for 数据\\ObjectBase.tbl"
fi
# Through the dialog: the program in a Chinese folder, its samples beside
# it, where the dialog starts; ObjectBase's button, then Open, which the
# dialog (Wine's own, 770x488) has at (656,471).
mkdir -p 数据/工具/examples
cp "$tbltool" 数据/工具/
cp t/ObjectBase.tbl 数据/工具/examples/
wine '数据\工具\tbltool.exe' >"$out/dialog.log" 2>&1 &
pid=$!
if id=$(window "$launcher_name"); then
  sleep 1
  click "$id" 402 94 # ObjectBase.tbl
  if dialog=$(window "选择文件"); then
    sleep 1
    shot chinese-dialog
    [ "$(size "$dialog")" = 770x488 ] || say "the dialog is $(size "$dialog"), its Open button may be elsewhere"
    click "$dialog" 656 471
    if table=$(window "ObjectBase\\.tbl"); then
      sleep 1
      shot chinese-dialog-opened
      click "$table" 675 500 # 关  闭
      gone "ObjectBase\\.tbl" || fail "Close did not close the window opened through the dialog"
    else
      fail "the dialog opened no window for 数据\\工具\\examples\\ObjectBase.tbl"
    fi
  else
    fail "ObjectBase's button opened no dialog"
  fi
  click "$id" 600 390
  xdotool key Escape
  ended "$pid" || fail "Esc did not end the launcher in the Chinese folder"
else
  fail "no launcher from 数据\\工具\\tbltool.exe"
fi
wine "$tblcli" list '数据\物品.tbl' --table ObjectBase >"$out/chinese-list.out" 2>&1 ||
  fail "tblcli.exe could not list 数据\\物品.tbl: $(cat "$out/chinese-list.out")"

# Killed during the Delete of a large table: the journal it leaves is
# rolled back by the next open, and the table is as before.
big=big/ObjectBase.tbl
mkdir -p big
wine "$tblcli" export t/ObjectBase.tbl -o big/one.csv
# 60000 copies of the first record under keys of their own (140 MB).
tr -d '\r' <big/one.csv | awk -F, -v OFS=, 'NR == 1 { print; next }
  NR == 2 { for (i = 100000; i < 160000; i++) { $1 = i; print } }' >big/many.csv
wine "$tblcli" import "$big" big/many.csv
cp "$big" big/before.tbl
wine "$tbltool" "big\\ObjectBase.tbl" >"$out/kill.log" 2>&1 &
pid=$!
disown "$pid"
if id=$(window "ObjectBase\\.tbl"); then
  sleep 1
  click "$id" 28 40 # the first record
  sleep 0.3
  click "$id" 675 460
  # Killed once the journal is whole (its header is written last) and
  # the records are being moved.
  for _ in $(seq 1 2000); do
    [ -e "$big-journal" ] && [ "$(head -c 16 "$big-journal" | tr -d '\0' | wc -c)" -gt 0 ] && break
    sleep 0.01
  done
  # The program's own process (wine became it), killed outright.
  kill -KILL "$pid" 2>/dev/null || true
  ended "$pid" || fail "the killed tbltool.exe did not end"
  if [ -e "$big-journal" ]; then
    say "killed during Delete: a journal of $(stat -c %s "$big-journal") bytes was left"
    wine "$tblcli" list "$big" >/dev/null || fail "the open after the kill failed"
    [ -e "$big-journal" ] && fail "the journal is still there after the next open"
    cmp -s "$big" big/before.tbl || fail "the table is not as before the killed Delete"
  else
    fail "no journal was left by the kill during Delete (the Delete finished first?)"
  fi
fi

# The installer, silent: the programs, the Start menu entry and the .tbl
# file type for this user; a table opened through its association shows
# its window; the uninstaller leaves nothing behind.
setup=$(ls "$build"/tbltool-*-setup.exe 2>/dev/null | head -n1 || true)
if [ -n "$setup" ]; then
  wine "$setup" /S || fail "the silent install failed"
  localappdata=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
  appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")
  instdir="$localappdata/Programs/tbltool"
  shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/岚川TBL文件编辑工具.lnk"
  for f in tbltool.exe tblcli.exe tbltool.txt tblcli.txt examples/ObjectBase.tbl uninstall.exe; do
    [ -f "$instdir/$f" ] || fail "the install left no $f"
  done
  [ -f "$shortcut" ] || fail "the install made no Start menu entry"
  value() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }
  classes='HKCU\Software\Classes'
  [ "$(value "$classes\.tbl")" = tbltool.tbl ] || fail ".tbl is not registered as tbltool.tbl"
  command=$(value "$classes\tbltool.tbl\shell\open\command")
  [ "$command" = "\"$(winepath -w "$instdir/tbltool.exe" | tr -d '\r')\" \"%1\"" ] ||
    fail "the open command is $command"
  say "installed; .tbl opens with $command"
  # Wine's ShellExecute reads HKEY_CLASSES_ROOT without the user's own
  # classes, which Windows merges in: the registered command is run as
  # Explorer runs it on a double-click.
  mkdir -p assoc
  cp t/PetBase.tbl assoc/PetBase.tbl
  program=${command%% \"%1\"}
  program=${program//\"/}
  wine "$program" "$(winepath -w assoc/PetBase.tbl)" >"$out/assoc.log" 2>&1 &
  pid=$!
  if id=$(window "PetBase\\.tbl"); then
    [ "$(size "$id")" = 539x423 ] || fail "PetBase's window by association is $(size "$id")"
    sleep 1
    shot association
    click "$id" 4 4
    xdotool key alt+F4
    ended "$pid" || fail "Alt+F4 did not close the window opened by association"
  else
    fail "the registered command opened no window for PetBase.tbl"
  fi
  # The uninstaller runs from a copy of itself and returns at once.
  wine "$instdir/uninstall.exe" /S
  for _ in $(seq 1 300); do
    [ -e "$instdir" ] || break
    sleep 0.1
  done
  [ -e "$instdir" ] && fail "the uninstall left $(find "$instdir" | tr '\n' ' ')"
  [ -e "$shortcut" ] && fail "the uninstall left the Start menu entry"
  for key in "$classes\.tbl" "$classes\tbltool.tbl" \
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tbltool'; do
    wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall left $key"
  done
  say "uninstalled: nothing left"
else
  fail "no installer in $build (tools/make-installer.sh)"
fi

[ "$failures" -eq 0 ] || { echo "check-windows-gui: $failures failures; screenshots in $out" >&2; exit 1; }
say "all well; screenshots in $out"
