# Installs the Debian packages that building and testing need, when any is missing.
# Sourced by scripts/test and scripts/play.
TRUCKGAME_PACKAGES=(
  build-essential cmake pkg-config clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libbullet-dev librecast-dev
  libsdl2-dev libsdl2-mixer-dev libgl-dev libstb-dev fonts-dejavu-core libtinygltf-dev
  xvfb xauth mesa-utils libgl1-mesa-dri
)

# Only the fuzz step of scripts/test needs these; without them it is skipped.
TRUCKGAME_FUZZ_PACKAGES=(clang)

install_fuzz_packages() {
  install_missing_packages "${TRUCKGAME_FUZZ_PACKAGES[@]}"
}

install_missing_packages() {
  local missing=()
  local pkg
  local wanted=("$@")
  [[ ${#wanted[@]} -eq 0 ]] && wanted=("${TRUCKGAME_PACKAGES[@]}")
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
