#!/bin/sh
# Saves and opens on a full disk: mounts a small tmpfs (needs root, or a user and mount
# namespace: `unshare -rm sh bench/full_disk.sh`), runs bench_save_soak fulldisk in it and
# unmounts it again.
set -eu
build=${BUILD:-build}
folder=$(mktemp -d)
trap 'umount "$folder" 2>/dev/null || true; rmdir "$folder"' EXIT
mount -t tmpfs -o size=${SIZE:-8m} tmpfs "$folder"
"$build/bench/bench_save_soak" fulldisk "$folder" "${CONTACTS:-20000}"
