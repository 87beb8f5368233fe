#!/usr/bin/env bash
# Each ZIP that the Windows builds made here (50-windows.sh) collected as a
# user collects it, by its collect.cmd, under every Wine CI has: this host's
# and each Debian root's (70-debian-roots.sh left their builds and Wine
# prefixes in the roots), into one folder; then each ZIP's own
# varnek-compare.exe over the whole folder, whose columns must each name
# their Wine version and code pages, in the order of the Wine versions
# (tests/windows/collect_zips.py). The kit is made here from the x86 and
# x86-64 ZIPs (packaging only, no build: seconds) and collected the same way,
# in the x86-64 build's 64-bit prefix, where its x86 build runs under WoW64:
# each run saves both architectures' reports.
set -euo pipefail
cd "$(dirname "$0")/../.."
shopt -s nullglob

# The roots see this folder at the same path (collect_zips.py makes the
# folder of reports in it afresh, so the folder above it is what is mounted).
base="$(pwd)/build/every-wine"
out="${base}/collected"
runners="${base}/runners"
rm -rf "${base}"
mkdir -p "${out}" "${runners}"

# Which build's Wine runs which ZIP: the x86-64 ZIPs in the 64-bit prefix, the
# x86 ZIP in the x86 build's.
wine_build() {
  case "$1" in *-x86-*) echo mingw-gcc-x86 ;; *) echo mingw-gcc ;; esac
}

kit_parts=(build/mingw-gcc-x86/package/*.zip build/mingw-gcc/package/*.zip)
version="$(basename "${kit_parts[0]}" | sed -n 's/^varnek-\([^-]*\)-windows-.*/\1/p')"
kit="build/kit/package/varnek-${version}-windows-kit.zip"
rm -f "${kit}"
python3 packaging/windows/kit.py --compare-from x86-mingw-gcc "${kit}" "${kit_parts[@]}"
ls -l "${kit}"

zips=(build/mingw-gcc/package/*.zip build/mingw-gcc-x86/package/*.zip
      build/mingw-clang/package/*.zip build/mingw-gcc-ucrt/package/*.zip build/kit/package/*.zip)
# The kit runs where both its builds' programs run: in the x86-64 build's
# prefix, and only where the x86 build's run too.
runs_here() {
  local root="$1" zip="$2"
  [ -x "${root}build/$(wine_build "${zip}")/wine/run" ] &&
    { [ "${zip#*-windows-}" != kit.zip ] || [ -x "${root}build/mingw-gcc-x86/wine/run" ]; }
}
pairs=()
for zip in "${zips[@]}"; do
  runner="build/$(wine_build "$(basename "${zip}")")/wine/run"
  if runs_here "" "$(basename "${zip}")"; then
    pairs+=("${zip}" "${runner}")
  else
    echo "-- debian12: $(basename "${zip}") not collected: its build's programs do not run on this host"
  fi
done
# The kit's decisions, as on an ARM64 machine, need a Wine that takes the
# environment: this host's.
decisions=()
if runs_here "" "varnek-windows-kit.zip"; then decisions=(--kit-decisions); fi

mounted=()
unmount() {
  for dir in "${mounted[@]}"; do bash .ci/debian-root.sh unmount "${dir}" || true; done
}
trap unmount EXIT
for suite in $(bash .ci/debian-roots list); do
  environment="$(bash .ci/debian-roots name "${suite}")"
  dir="$(pwd)/build/debian-roots/${suite}"
  if [ ! -d "${dir}/src/build" ]; then
    echo "FAIL ${environment}: no root with its builds in ${dir}" >&2
    exit 1
  fi
  bash .ci/debian-root.sh mount "${dir}" "${base}"
  mounted+=("${dir}")
  for zip in "${zips[@]}"; do
    build="$(wine_build "$(basename "${zip}")")"
    if ! runs_here "${dir}/src/" "$(basename "${zip}")"; then
      echo "-- ${environment}: $(basename "${zip}") not collected: ${build}'s programs do not run there"
      continue
    fi
    runner="${runners}/${environment}-${build}"
    printf '#!/bin/sh\n# Runs a Windows program under %s'"'"'s Wine, in its %s prefix.\nexec chroot %s env -i PATH=/usr/bin:/bin HOME=/root /src/build/%s/wine/run "$@"\n' \
      "${environment}" "${build}" "${dir}" "${build}" >"${runner}"
    chmod +x "${runner}"
    pairs+=("${zip}" "${runner}")
  done
done

python3 tests/windows/collect_zips.py "${decisions[@]}" "${out}" "${pairs[@]}"
