#!/usr/bin/env bash
# A Debian root made afresh from the Debian registry with debootstrap, in
# which the suite runs as a user of that release builds and runs it: its own
# compilers, CMake and Wine. The packages come from the mirror that this
# host's apt already uses for its own release (a local mirror or a proxy
# works as it does for the host); only where the host names none does
# debootstrap take its own default.
#
#   debian-root.sh prepare SUITE DIR   make DIR (debootstrap SUITE), mount what
#                                      Wine and the build need, install the
#                                      packages in .ci/root-packages.txt
#   debian-root.sh test SUITE DIR OUT  clone this checkout into DIR/src and run
#                                      .ci/root-suite.sh there (with the C++
#                                      standard .ci/debian-roots gives the
#                                      suite's clang build); each build's
#                                      test results are copied to OUT/BUILD/
#   debian-root.sh mount DIR [PATH]... mount what Wine needs again, and each
#                                      host PATH at the same path inside DIR
#   debian-root.sh unmount DIR         undo every mount under DIR
#   debian-root.sh remove DIR          undo the mounts, then remove DIR
#
# Mounts are undone by "remove", which refuses to delete anything while a
# mount is left under DIR: rm -rf on a mounted root would reach into the
# host's /dev.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
checkout="$(cd "${here}/.." && pwd)"

# The mirror of the host's own release, as apt reads the host's sources (either
# format, in any of its files); empty where the host names none.
host_mirror() {
  local codename
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  [ -n "${codename}" ] || return 0
  apt-get indextargets --format '$(REPO_URI)' "Release: ${codename}" "Target-Of: deb" 2>/dev/null |
    head -n 1
}

mounts_under() {
  local dir
  dir="$(realpath -m "$1")"
  awk -v dir="${dir}" '$2 == dir || index($2, dir "/") == 1 { print $2 }' /proc/mounts | sort -r
}

unmount_all() {
  local dir="$1" point
  for _ in 1 2 3; do
    for point in $(mounts_under "${dir}"); do
      umount "${point}" 2>/dev/null || umount -l "${point}" 2>/dev/null || true
    done
    [ -z "$(mounts_under "${dir}")" ] && return 0
    sleep 1
  done
  [ -z "$(mounts_under "${dir}")" ]
}

mount_all() {
  local dir="$1" point
  for point in proc dev dev/pts; do
    mkdir -p "${dir}/${point}"
    mountpoint -q "${dir}/${point}" || mount --bind "/${point}" "${dir}/${point}"
  done
  mkdir -p "${dir}/dev/shm"
  mountpoint -q "${dir}/dev/shm" || mount -t tmpfs tmpfs "${dir}/dev/shm"
}

apt_options() {
  # sid, as served here, is a fixed snapshot whose Release file has expired.
  [ "$1" = sid ] && echo "-o Acquire::Check-Valid-Until=false"
  return 0
}

prepare() {
  local suite="$1" dir="$2"
  remove "${dir}"
  mkdir -p "$(dirname "${dir}")"
  local mirror
  mirror="$(host_mirror)"
  echo "debian-root: ${suite} from ${mirror:-the default mirror of debootstrap}"
  # shellcheck disable=SC2086
  debootstrap --variant=minbase "${suite}" "${dir}" ${mirror} >/dev/null
  mount_all "${dir}"
  # shellcheck disable=SC2046
  local wanted
  wanted="$(sed 's/#.*//' "${here}/root-packages.txt" | awk -v suite="${suite}" '
    NF == 0 { next }
    $1 ~ /:$/ { if ($1 != suite ":" && $1 != "all:") next; $1 = "" }
    { print }' | tr -s ' \t' '\n' | sed '/^$/d')"
  if grep -q ':i386$' <<<"${wanted}"; then
    chroot "${dir}" dpkg --add-architecture i386
  fi
  # shellcheck disable=SC2046
  chroot "${dir}" apt-get $(apt_options "${suite}") update -qq
  # shellcheck disable=SC2046,SC2086
  DEBIAN_FRONTEND=noninteractive chroot "${dir}" apt-get $(apt_options "${suite}") install -y -qq \
    --no-install-recommends ${wanted} >/dev/null
}

test_in() {
  local suite="$1" dir="$2" out="$3" status=0
  mount_all "${dir}"
  rm -rf "${dir}/src"
  git clone -q "${checkout}" "${dir}/src"
  chroot "${dir}" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 CI=true bash /src/.ci/root-suite.sh "$(bash "${here}/debian-roots" standard "${suite}")" ||
    status=$?
  mkdir -p "${out}"
  local results build
  for results in "${dir}"/src/build/*/test-results.xml; do
    [ -f "${results}" ] || continue
    build="$(basename "$(dirname "${results}")")"
    mkdir -p "${out}/${build}"
    cp -p "${results}" "${out}/${build}/"
    [ -f "$(dirname "${results}")/reruns.txt" ] && cp -p "$(dirname "${results}")/reruns.txt" "${out}/${build}/"
  done
  return "${status}"
}

remove() {
  local dir="$1"
  [ -e "${dir}" ] || return 0
  if ! unmount_all "${dir}"; then
    echo "debian-root: mounts are left under ${dir}; not removing it:" >&2
    mounts_under "${dir}" >&2
    return 1
  fi
  rm -rf --one-file-system "${dir}"
}

case "${1:-}" in
  prepare) prepare "$2" "$3" ;;
  test) test_in "$2" "$3" "$4" ;;
  remove) remove "$2" ;;
  mount)
    dir="$2"
    shift 2
    mount_all "${dir}"
    for path in "$@"; do
      path="$(realpath "${path}")"
      mkdir -p "${dir}${path}"
      mountpoint -q "${dir}${path}" || mount --bind "${path}" "${dir}${path}"
    done
    ;;
  unmount) unmount_all "$2" ;;
  *) echo "usage: debian-root.sh prepare SUITE DIR | test SUITE DIR OUT | mount DIR [PATH]..." \
          "| unmount DIR | remove DIR" >&2
     exit 2 ;;
esac
