#!/bin/sh
# Installs the built program into a temporary prefix and builds its Debian
# package, then checks the installed files, the desktop validators (when present)
# and the package's file list and dependencies.
# Usage: check-install.sh BUILD_DIR APP_ID
set -eu
build="$1"
id="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
for f in bin/mirvalo \
         share/applications/$id.desktop \
         share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg \
         share/icons/hicolor/16x16/apps/$id.png \
         share/icons/hicolor/48x48/apps/$id.png \
         share/icons/hicolor/256x256/apps/$id.png; do
    [ -f "$work/prefix/$f" ] || fail "not installed: $f"
done
[ -x "$work/prefix/bin/mirvalo" ] || fail "bin/mirvalo is not executable"
grep -qx "Categories=Office;Calendar;" "$work/prefix/share/applications/$id.desktop" || fail "categories"
grep -qx "Icon=$id" "$work/prefix/share/applications/$id.desktop" || fail "icon name"
# Nothing but the program, its desktop files and icons.
extra=$(cd "$work/prefix" && find . -type f | grep -v -e '^./bin/mirvalo$' -e '^./share/applications/' \
        -e '^./share/metainfo/' -e '^./share/icons/hicolor/' || true)
[ -z "$extra" ] || fail "unexpected installed files: $extra"

if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$work/prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate not present: skipped"
fi
if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net --explain "$work/prefix/share/metainfo/$id.metainfo.xml" ||
        fail "appstreamcli validate"
else
    echo "appstreamcli not present: skipped"
fi

if command -v dpkg-deb > /dev/null && command -v dpkg-shlibdeps > /dev/null; then
    (cd "$build" && cpack -G DEB -B "$work/package" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip > "$work/cpack.log") ||
        { cat "$work/cpack.log"; fail "cpack"; }
    deb=$(ls "$work"/package/mirvalo_*.deb)
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort > "$work/files"
    cat > "$work/expected" <<LIST
/usr/bin/mirvalo
/usr/share/applications/$id.desktop
/usr/share/icons/hicolor/128x128/apps/$id.png
/usr/share/icons/hicolor/16x16/apps/$id.png
/usr/share/icons/hicolor/256x256/apps/$id.png
/usr/share/icons/hicolor/32x32/apps/$id.png
/usr/share/icons/hicolor/48x48/apps/$id.png
/usr/share/icons/hicolor/64x64/apps/$id.png
/usr/share/icons/hicolor/scalable/apps/$id.svg
/usr/share/metainfo/$id.metainfo.xml
LIST
    sort -o "$work/expected" "$work/expected"
    diff -u "$work/expected" "$work/files" || fail "package file list"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for p in libqt6widgets6 libqt6core6 libical3 qt6-qpa-plugins; do
        echo "$depends" | grep -q "$p" || fail "package does not depend on $p"
    done
    if echo "$depends" | grep -q -e '-dev' -e 'gtest' -e 'benchmark'; then
        fail "package depends on a build package"
    fi
    # apt can install it: every dependency resolves (a simulation changes nothing).
    if command -v apt-get > /dev/null; then
        apt-get install -s "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install -s"; }
    fi
else
    echo "dpkg-deb or dpkg-shlibdeps not present: package not checked"
fi
echo "install check: 1 passed, 0 failed"
