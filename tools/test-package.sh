#!/usr/bin/env bash
# Builds the Debian package (tools/package.sh), checks it with lintian,
# installs it with apt-get and checks the installed programs through their
# installed paths only: versions, a sample table, the editor opened on a
# file, the .tbl file type and its default application, the manual pages
# and the bash completion. The package is removed again however the test
# ends, and the test fails if anything of it is left behind.
#
#   tools/test-package.sh [DEB]    (default: build it)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
deb=${1:-$(tools/package.sh | tail -n 1)}
deb=$(realpath "$deb")
version=$(dpkg-deb -f "$deb" Version)

fail() {
  echo "test-package: FAILED: $*" >&2
  exit 1
}
ok() { echo "test-package: ok: $*"; }

echo "test-package: lintian $deb"
lintian --fail-on error --info "$deb" || fail "lintian reports errors"
ok "lintian: no errors"

if dpkg-query -W -f='${Status}' tbltool 2>/dev/null | grep -q 'install ok installed'; then
  fail "tbltool is installed already; remove it first (the test removes what it installs)"
fi

work=$(mktemp -d)
packages_before=$(dpkg-query -W -f='${Package}\n' | sort)
installed_files=""

# Removes the package whatever happened, then checks that nothing of it is
# left: none of its files, and the same packages as before.
remove_package() {
  local status=$? left=""
  trap - EXIT
  if dpkg-query -W -f='${Status}' tbltool 2>/dev/null | grep -q 'ok installed\|half'; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tbltool >/dev/null || status=1
  fi
  while IFS= read -r path; do
    [ -n "$path" ] || continue
    if [ -d "$path" ]; then
      # A folder of the package's own (nothing else uses it) must be gone.
      case $path in /usr/share/tbltool* | /usr/share/doc/tbltool*) left+=" $path" ;; esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
      left+=" $path"
    fi
  done <<<"$installed_files"
  if [ -n "$left" ]; then
    echo "test-package: FAILED: left behind after removal:$left" >&2
    status=1
  fi
  if [ "$(dpkg-query -W -f='${Package}\n' | sort)" != "$packages_before" ]; then
    echo "test-package: FAILED: the installed packages differ from before:" >&2
    diff <(echo "$packages_before") <(dpkg-query -W -f='${Package}\n' | sort) >&2 || true
    status=1
  fi
  rm -rf "$work"
  [ $status -eq 0 ] && echo "test-package: removed; nothing left behind"
  exit $status
}
trap remove_package EXIT

echo "test-package: apt-get install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
installed_files=$(dpkg -L tbltool)

# From here on only what the package installed: the system's PATH, a
# home of our own (no user's file associations), a folder of our own.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
unset XDG_DATA_DIRS XDG_CONFIG_DIRS XDG_CURRENT_DESKTOP DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
cd "$work"

for program in tbltool tblcli xmlexpand; do
  [ "$(command -v $program)" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
  [ "$(QT_QPA_PLATFORM=offscreen $program --version)" = "$program $version" ] ||
    fail "$program --version is not '$program $version'"
done
ok "tbltool, tblcli and xmlexpand --version: $version"

sample=/usr/share/tbltool/examples/ObjectBase.tbl
tblcli list "$sample" >list.txt || fail "tblcli list $sample"
[ -s list.txt ] || fail "tblcli list $sample printed nothing"
ok "tblcli list $sample: $(wc -l <list.txt) records"

# The editor on a file: its window's session locks the table for writing
# (seen in /proc/locks, without taking the lock ourselves), tblcli is
# refused meanwhile, and SIGTERM ends the program with status 0.
cp "$sample" ObjectBase.tbl
chmod u+w ObjectBase.tbl
inode=$(stat -c %i ObjectBase.tbl)
QT_QPA_PLATFORM=offscreen tbltool "$work/ObjectBase.tbl" 2>tbltool.err &
editor=$!
for _ in $(seq 300); do
  grep -Eq "FLOCK +ADVISORY +WRITE +$editor +[0-9a-f]+:[0-9a-f]+:$inode " /proc/locks && break
  kill -0 $editor 2>/dev/null || break
  sleep 0.1
done
grep -Eq "FLOCK +ADVISORY +WRITE +$editor +[0-9a-f]+:[0-9a-f]+:$inode " /proc/locks ||
  fail "tbltool ObjectBase.tbl did not open the table's window: $(cat tbltool.err)"
set +e
tblcli save ObjectBase.tbl 0 >/dev/null 2>&1
held=$?
kill -TERM $editor
wait $editor
ended=$?
set -e
[ $held -eq 3 ] || fail "tblcli save while the window is open exited $held, not 3 (held)"
[ $ended -eq 0 ] || fail "tbltool exited $ended when told to quit"
tblcli save ObjectBase.tbl 0 >/dev/null || fail "the table is still held after tbltool ended"
ok "tbltool FILE opens the table's window and quits when told to"

# The file type and its default application, as a desktop asks for them.
printf 'TBL\0' >x.tbl
type=$(xdg-mime query filetype x.tbl)
[ "$type" = application/x-tbl ] || fail "xdg-mime query filetype x.tbl: '$type'"
default=$(xdg-mime query default application/x-tbl)
[ "$default" = tbltool.desktop ] || fail "xdg-mime query default application/x-tbl: '$default'"
desktop-file-validate /usr/share/applications/tbltool.desktop || fail "desktop-file-validate"
ok "x.tbl is $type, opened by $default"

for page in tblcli tbltool xmlexpand; do
  [ "$(man -w $page)" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(man -w $page 2>&1)"
done
MANPAGER=cat MANWIDTH=80 man tblcli 2>/dev/null | grep -q 'tblcli merge BASE OURS THEIRS' ||
  fail "man tblcli does not render"
ok "man -w finds tblcli(1), tbltool(1), xmlexpand(1)"

# The bash completion as bash-completion loads it on the first Tab.
complete_line() {
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    _completion_loader tblcli
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    function=$(complete -p tblcli | sed -n "s/.*-F \([^ ]*\).*/\1/p")
    "$function" tblcli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}"' _ "$1"
}
[ "$(complete_line 'tblcli sh')" = show ] || fail "Tab after 'tblcli sh': $(complete_line 'tblcli sh')"
boxes=$(complete_line 'tblcli save ObjectBase.tbl 0 Edit' | tr '\n' ' ')
for box in Edit1= Edit2= Edit44=; do
  [[ " $boxes" == *" $box "* ]] || fail "Tab after BOX of ObjectBase.tbl: $boxes"
done
[ "$(complete_line 'tblcli export ObjectBase.tbl --format ' | tr '\n' ' ')" = "csv json lines " ] ||
  fail "Tab after --format"
ok "bash completion: 'tblcli sh' gives show; ObjectBase.tbl's boxes: $(echo $boxes | wc -w)"
