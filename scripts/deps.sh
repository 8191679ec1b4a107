#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not installed yet.
#   scripts/deps.sh            build and test needs
#   scripts/deps.sh --all      also the fuzzing, benchmark-comparison and screenshot tools
set -euo pipefail

packages=(
  # build
  g++ make cmake pkg-config qt6-base-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev ca-certificates
  zlib1g-dev
  # ID3v2 frames and MP3 length
  libtag1-dev
  # the lyrics search loads libcurl at run time; its headers give the constants
  libcurl4 libcurl4-openssl-dev
  # SHA-256 for the LRCLIB publish challenge (libcrypto)
  libssl-dev
  # the default media player, controllable over MPRIS
  mpv mpv-mpris
  # tests: fonts for rendering, independent tag readers, X server, session bus,
  # sample audio, desktop-file checks
  fonts-dejavu-core libimage-exiftool-perl python3 python3-mutagen xvfb xauth dbus-daemon
  sox libsox-fmt-mp3 desktop-file-utils appstream
  # the Debian package (cpack -G DEB): library dependency lookup
  dpkg-dev file
  # the save kill tests inject faults with strace; eyeD3, ffprobe and kid3-cli
  # read back the ID3v2 lyrics frames we write
  strace eyed3 ffmpeg kid3-cli
)
if [[ "${1:-}" == "--all" ]]; then
  packages+=(clang libclang-rt-14-dev xdotool imagemagick ccache kid3-qt eyed3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
apt_opts=(-o DPkg::Lock::Timeout=600 -y -q --no-install-recommends)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${sudo_cmd[@]}" apt-get install "${apt_opts[@]}" "${missing[@]}"
