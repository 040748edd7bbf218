#!/bin/sh
# Runs the secret-store test against gnome-keyring in a D-Bus session of its own.
# Exit 77 (skipped) where the session bus or the keyring daemon cannot start.
set -u
tests="$1"
command -v dbus-run-session >/dev/null 2>&1 || { echo "no dbus-run-session"; exit 77; }
command -v gnome-keyring-daemon >/dev/null 2>&1 || { echo "no gnome-keyring-daemon"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
  # An unlocked login keyring with a password nobody needs again.
  printf "test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || { echo "keyring did not start"; exit 77; }
  MIRVALO_REAL_KEYRING=1 "$0" --gtest_filter="RealKeyring.*"
' "$tests"
