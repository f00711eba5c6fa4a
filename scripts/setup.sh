#!/usr/bin/env bash
# Installs the Debian packages that the project's builds and tests need, and nothing else, then
# the npm packages of the test folders that pin theirs (`npm ci`, from their lock files).
#
#   scripts/setup.sh [--native]
#
# Idempotent: a package that is installed already is left alone, and `apt-get update` runs only
# when something is missing. As root the missing packages are installed; otherwise the script
# names them and exits with status 1. --native leaves out the 32-bit Windows tool chain and Wine.
set -euo pipefail

usage() {
  sed -n '2,8s/^# \{0,1\}//p' "$0"
}

with_windows=1
for arg in "$@"; do
  case "$arg" in
    --native) with_windows=0 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "setup.sh: error: unknown argument '$arg' (see --help)" >&2; exit 64 ;;
  esac
done

# Native builds, tests, formatting, sanitizers, fuzzing, benchmarks, valgrind and the tools the
# scripts use (dpkg-dev and file: the Debian package's dependencies; unzip: the zip's test).
native_packages=(
  cmake ninja-build g++ clang clang-format
  libgtest-dev libgmock-dev googletest
  nlohmann-json3-dev libcli11-dev libbenchmark-dev
  libclang-rt-14-dev valgrind universal-ctags libjs-jquery
  dpkg-dev file unzip
  nodejs neovim emacs-nox elpa-eglot
)
# The 32-bit Windows build and Wine to run it (Wine's 32-bit half needs the i386 architecture).
windows_packages=(g++-mingw-w64-i686-posix wine wine32:i386)

# Debian's npm, unless the installed Node brings its own.
if ! command -v npm >/dev/null; then native_packages+=(npm); fi

packages=("${native_packages[@]}")
if ((with_windows)); then packages+=("${windows_packages[@]}"); fi

installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == "install ok installed" ]]
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done

# The npm packages of each test folder with a lock file, installed exactly as locked; skipped
# when node_modules is newer than the lock.
npm_folders=(tests/lsp tests/sarif)
install_npm_packages() {
  local root folder
  root="$(cd "$(dirname "$0")/.." && pwd)"
  for folder in "${npm_folders[@]}"; do
    if [[ -d "$root/$folder/node_modules" && "$root/$folder/node_modules" -nt "$root/$folder/package-lock.json" ]]; then
      continue
    fi
    echo "setup: npm ci in $folder"
    (cd "$root/$folder" && npm ci --no-audit --no-fund --loglevel=error)
  done
}

if ((${#missing[@]} == 0)); then
  echo "setup: every package needed is installed"
  install_npm_packages
  exit 0
fi

if ((EUID != 0)); then
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  if ((with_windows)); then
    echo "setup: as root, run: dpkg --add-architecture i386 && apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  else
    echo "setup: as root, run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  fi
  exit 1
fi

echo "setup: installing ${missing[*]}"
if ((with_windows)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"

still_missing=()
for package in "${missing[@]}"; do
  installed "$package" || still_missing+=("$package")
done
if ((${#still_missing[@]} > 0)); then
  echo "setup: error: still not installed: ${still_missing[*]}" >&2
  exit 1
fi
install_npm_packages
echo "setup: done"
