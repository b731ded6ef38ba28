#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing;
# packages named as arguments are added to them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev libqt6opengl6-dev
  libxml2-dev libxml2-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
  clang-format clang-tidy
  clang libclang-rt-14-dev
  fonts-wqy-microhei
  strace  # kills a writer at a chosen system call in the tests
  xvfb    # xvfb-run: the editor where there is no display
  qt6-translations-l10n
  git
  scdoc groff-base  # the manual pages: written for scdoc, rendered as text with groff
  # The Debian package and its installed test (tools/test-package.sh): the
  # package's runtime needs, so installing it pulls nothing in, and the
  # tools that check the installed result.
  dpkg-dev lintian qt6-qpa-plugins
  desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl man-db bash-completion
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
