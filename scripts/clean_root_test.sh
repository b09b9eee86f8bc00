#!/usr/bin/env bash
# Runs the README's test command as a newcomer would on a fresh machine: makes
# a clean minimal Debian 12 root (debootstrap --variant=minbase), installs git
# alone in it, clones this repository's committed HEAD into it, and runs
# scripts/test.sh there as root with an empty environment (PATH alone, no
# standard input). Nothing is cached between runs: every run bootstraps anew,
# and the root is deleted afterwards. Exits with the command's status.
#
# usage: scripts/clean_root_test.sh [OPTIONS] [-- COMMAND [ARGUMENTS...]]
#   --rev REV        clone commit REV instead of HEAD (uncommitted changes are
#                    never tested: commit first)
#   --no-clone       install nothing and clone nothing; COMMAND runs in /root
#   --copy FILE      copy FILE into the root's /root before COMMAND runs
#   --packages LIST  also install these packages (comma-separated) before
#                    COMMAND, e.g. xvfb to give scripts/run.sh a display
#   --keep           keep the root folder afterwards (its path is printed)
#   COMMAND          what to run instead of scripts/test.sh, in the clone
#
# Needs root, debootstrap and unshare (util-linux), and a Debian mirror: the
# one in DALVEX_DEBIAN_MIRROR, or else the one this machine's apt uses. The
# root lives under DALVEX_CLEAN_ROOT_PARENT (default /var/tmp). Its mounts
# (/proc, /sys, /dev, /dev/pts, a fresh /dev/shm) exist only in a private
# mount namespace, so they vanish with it even if this script is killed.
set -euo pipefail

# The whole script is one function, read before any of it runs, so editing
# the file during a run cannot change what that run does.
main() {
started=$SECONDS

rev=HEAD clone=1 keep=0 copies=() extra_packages=""
while (($#)); do
  case "$1" in
    --rev) rev=$2; shift 2 ;;
    --no-clone) clone=0; shift ;;
    --copy) copies+=("$(realpath "$2")"); shift 2 ;;
    --packages) extra_packages=${2//,/ }; shift 2 ;;
    --keep) keep=1; shift ;;
    --) shift; break ;;
    *) echo "clean_root_test.sh: unknown option $1 (see the comment at the top)" >&2; exit 2 ;;
  esac
done
command=("$@")
((${#command[@]})) || command=(scripts/test.sh)

say() { echo "clean_root_test.sh: $*"; }
if [[ $(id -u) -ne 0 ]]; then
  say "needs root (debootstrap, chroot and mounts): run it with sudo" >&2
  exit 1
fi
for tool in debootstrap unshare chroot; do
  if ! command -v "$tool" >/dev/null; then
    say "$tool is missing (Debian packages debootstrap, util-linux)" >&2
    exit 1
  fi
done

repo=$(cd "$(dirname "$0")/.." && pwd)
if ((clone)); then
  git_dir=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir)
  commit=$(git -C "$repo" rev-parse --verify "${rev}^{commit}")
fi

# The first URI this machine's apt uses for suite $1 (deb822 .sources files
# and one-line .list files alike).
apt_uri_for_suite() {
  local suite=$1 file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -r $file ]] || continue
    awk -v suite="$suite" '
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { if (uri != "" && hit) { print uri; exit } uri = ""; hit = 0; next }
      $1 == "deb" { for (i = 2; i < NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/ && $i ~ /:\/\//) { if ($(i+1) == suite) { print $i; exit } break } }
      $1 == "URIs:" { uri = $2 }
      $1 == "Suites:" { for (i = 2; i <= NF; i++) if ($i == suite) hit = 1 }
      END { if (uri != "" && hit) print uri }
    ' "$file" | head -n1
  done | head -n1
}
mirror=${DALVEX_DEBIAN_MIRROR:-$(apt_uri_for_suite bookworm)}
mirror=${mirror:-http://deb.debian.org/debian}
security=$(apt_uri_for_suite bookworm-security)

parent=${DALVEX_CLEAN_ROOT_PARENT:-/var/tmp}
work=$(mktemp -d "$parent/dalvex-clean-root.XXXXXX")
root=$work/root
cleanup() {
  # The mounts live in the namespace below; should any be visible here (an
  # unshare that failed half-way), they go before the files do.
  if grep -q " $root/" /proc/self/mounts 2>/dev/null; then
    grep " $root/" /proc/self/mounts | awk '{print $2}' | sort -r | xargs -r -n1 umount -l || true
  fi
  if ((keep)); then
    say "kept the root in $root"
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say "bootstrapping Debian 12 (bookworm, minbase) from $mirror into $root"
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
  tail -n 30 "$work/debootstrap.log"
  say "debootstrap failed" >&2
  exit 1
fi
{
  echo "deb $mirror bookworm main"
  echo "deb $mirror bookworm-updates main"
  [[ -n $security ]] && echo "deb $security bookworm-security main"
} >"$root/etc/apt/sources.list"
say "root ready after $((SECONDS - started)) s"

for file in "${copies[@]}"; do cp "$file" "$root/root/"; done
mkdir -p "$root/srv/origin.git"

# Inside a private mount and PID namespace: mount what the tests need (/proc
# for the sanitizers and Wine, /dev and a fresh /dev/shm for Xvfb and Wine,
# /sys read-only), the repository read-only for the clone, then chroot. The
# trap unmounts it all however the command ends.
export root clone commit extra_packages
export git_dir=${git_dir:-}
status=0
unshare --mount --pid --fork --propagation private bash -s -- "${command[@]}" <<'INSIDE' || status=$?
set -euo pipefail
mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap unmount_all EXIT
mount_at() { local target=$1; shift; mount "$@" "$target"; mounted+=("$target"); }
mount_at "$root/proc" -t proc proc
mount_at "$root/sys" -t sysfs -o ro sysfs
mount_at "$root/dev" --bind /dev
mount_at "$root/dev/pts" --bind /dev/pts
mount_at "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev shm
if [[ -n $git_dir ]]; then
  mount_at "$root/srv/origin.git" --bind "$git_dir"
  mount -o remount,bind,ro "$root/srv/origin.git"
fi

path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
in_root() { chroot "$root" /usr/bin/env -i PATH="$path" "$@" </dev/null; }
packages="$extra_packages"
((clone)) && packages="git $packages"
if [[ -n ${packages// /} ]]; then
  echo "clean_root_test.sh: installing ${packages}"
  in_root apt-get update -qq
  in_root DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $packages >/dev/null
fi
workdir=/root
if ((clone)); then
  in_root git -c safe.directory='*' clone --quiet --no-hardlinks /srv/origin.git /root/dalvex
  in_root git -C /root/dalvex -c advice.detachedHead=false checkout --quiet --detach "$commit"
  echo "clean_root_test.sh: cloned $(in_root git -C /root/dalvex log -1 --format='%h %s' | cut -c1-100)"
  workdir=/root/dalvex
fi
echo "clean_root_test.sh: running '$*' in $workdir with an empty environment"
chroot "$root" /usr/bin/env -i --chdir="$workdir" PATH="$path" "$@" </dev/null
INSIDE

say "'${command[*]}' exited with status $status; $((SECONDS - started)) s in all"
exit "$status"
}
main "$@"
