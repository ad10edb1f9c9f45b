#!/usr/bin/env bash
# Cross-builds the libraries the engine and its tests link for 64-bit
# Windows, as static archives, from Debian's source packages (libpng,
# libjpeg-turbo, libogg, libvorbis, pugixml), OpenAL Soft's upstream tarball
# as a later Debian release carries it, and Debian's GoogleTest sources, into
# one prefix:
#
#   bash scripts/windows-deps.sh [PREFIX]     (default build/windows-deps, see below)
#
# zlib comes from Debian's libz-mingw-w64-dev. The sources are fetched with a
# private deb-src list, so the system's apt configuration stays as it is. A
# finished prefix is kept: a second run with the same script does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
script_hash=$(cat "$0" "$toolchain" | sha256sum | cut -d' ' -f1)

# Without a PREFIX the libraries are made once per version of this script in
# the user's cache folder, and build/windows-deps names them: a fresh clone
# finds them there. A lock keeps two builds from making them at once.
if [ $# -eq 0 ]; then
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/brindlemoor"
    mkdir -p "$cache" build
    exec 8>"$cache/windows-deps.lock"
    flock 8
    prefix="$cache/windows-deps-$script_hash"
    [ -L build/windows-deps ] || rm -rf build/windows-deps build/windows-deps.work
    ln -sfn "$prefix" build/windows-deps
else
    prefix=$(realpath -m "$1")
fi
work="$prefix.work"
stamp="$prefix/.built"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$script_hash" ]; then
    echo "Windows libraries are up to date in $prefix"
    exit 0
fi
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/apt/lists/partial"

# deb-src lines for the archives and suites the machine's deb lines name (not the
# security archive, whose pool does not always hold the sources it lists).
apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(CODENAME)' |
    awk '$1 == "deb" && $3 !~ /-security$/ { print "deb-src " $2 " " $3 " main" }' | sort -u >"$work/apt/sources.list"
[ -s "$work/apt/sources.list" ] || {
    echo "No Debian archive is configured for apt"
    exit 1
}
apt_options=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$work/apt/lists" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" update >"$work/apt-update.log" 2>&1 || {
    cat "$work/apt-update.log"
    exit 1
}

# Downloads and unpacks source package $1 into $work/src/$1.
fetch() {
    mkdir -p "$work/download/$1" "$work/src"
    (cd "$work/download/$1" && apt-get "${apt_options[@]}" source --download-only "$1" >/dev/null)
    local dsc
    dsc=$(ls "$work/download/$1"/*.dsc | head -n 1)
    dpkg-source --no-check --skip-patches -x "$dsc" "$work/src/$1" >/dev/null
}

jobs=$(nproc)
# Configures and builds the CMake project in $1 with extra options, in
# $work/build/NAME.
cmake_build() {
    local source=$1
    shift
    local build="$work/build/$(basename "$source")"
    mkdir -p "$work/build"
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" >"$build.log" 2>&1 &&
        cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || {
        tail -n 40 "$build.log"
        echo "Cross-build of $(basename "$source") failed (log: $build.log)"
        exit 1
    }
}
# The same, then installs it into the prefix.
cmake_install() {
    cmake_build "$@"
    local build="$work/build/$(basename "$1")"
    cmake --install "$build" >>"$build.log" 2>&1 || {
        tail -n 40 "$build.log"
        echo "Install of $(basename "$1") failed (log: $build.log)"
        exit 1
    }
}
export BM_WINDOWS_DEPS="$prefix"

for package in libpng1.6 libjpeg-turbo libogg libvorbis pugixml; do
    fetch "$package"
done

# OpenAL Soft, pinned by its upstream version and the checksum of its
# upstream tarball. Debian 12's source package of it cannot be fetched (its
# files are gone from the archive), but a later Debian release carries that
# version's upstream tarball (its own .dsc and Debian tarball may be gone),
# whichever Debian revision it has. The archive's releases are looked
# through, newest stable first, for a source package of that upstream
# version; the tarball it names is fetched alone and checked.
openal_version=1.24.2
openal_tarball=openal-soft_$openal_version.orig.tar.gz
openal_sha256=7efd383d70508587fbc146e4c508771a2235a5fc8ae05bf6fe721c20a348bd7c
mkdir -p "$work/download/openal-soft" "$work/src/openal-soft"
openal_uri=""
for suite in stable oldstable testing unstable; do
    lists="$work/apt-$suite"
    mkdir -p "$lists/lists/partial"
    awk -v suite="$suite" '$3 !~ /-/ { print "deb-src " $2 " " suite " main" }' "$work/apt/sources.list" \
        >"$lists/sources.list"
    suite_options=(-o "Dir::Etc::SourceList=$lists/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
        -o "Dir::State::Lists=$lists/lists" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
    apt-get "${suite_options[@]}" update >>"$work/openal-soft-search.log" 2>&1 || continue
    for version in $(apt-cache "${suite_options[@]}" showsrc openal-soft 2>>"$work/openal-soft-search.log" |
        awk '$1 == "Version:" { print $2 }'); do
        upstream=${version#*:}
        [ "${upstream%-*}" = "$openal_version" ] || continue
        openal_uri=$(apt-get "${suite_options[@]}" source --print-uris "openal-soft=$version" 2>>"$work/openal-soft-search.log" |
            awk -v name="$openal_tarball" '$2 == name { gsub("\047", "", $1); print $1; exit }')
        [ -n "$openal_uri" ] && break
    done
    [ -n "$openal_uri" ] && break
done
[ -n "$openal_uri" ] || {
    cat "$work/openal-soft-search.log"
    echo "No Debian release in the archive carries OpenAL Soft $openal_version"
    exit 1
}
/usr/lib/apt/apt-helper -o "APT::Sandbox::User=root" download-file "$openal_uri" \
    "$work/download/openal-soft/$openal_tarball" "SHA256:$openal_sha256" >"$work/openal-soft-download.log" 2>&1 || true
echo "$openal_sha256  $work/download/openal-soft/$openal_tarball" | sha256sum --check --status 2>/dev/null || {
    cat "$work/openal-soft-download.log"
    echo "OpenAL Soft $openal_version could not be fetched from $openal_uri, or is not the one pinned here"
    exit 1
}
tar -xzf "$work/download/openal-soft/$openal_tarball" -C "$work/src/openal-soft" --strip-components=1
# The one patch: its CMakeLists.txt hands the bundled fmt library to the static
# library through $<BUILD_LOCAL_INTERFACE:...>, which needs CMake 3.26; Debian
# 12 has 3.25. Without the expression the fmt objects still go into the
# archive, and nothing is exported, as there is no install step.
sed -i 's|\$<BUILD_LOCAL_INTERFACE:alsoft::fmt>|alsoft::fmt|' "$work/src/openal-soft/CMakeLists.txt"
grep -q 'BUILD_LOCAL_INTERFACE' "$work/src/openal-soft/CMakeLists.txt" && {
    echo "OpenAL Soft's CMakeLists.txt did not take the patch"
    exit 1
}

cmake_install "$work/src/libogg" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
cmake_install "$work/src/libvorbis" -DOGG_INCLUDE_DIR="$prefix/include" -DOGG_LIBRARY="$prefix/lib/libogg.a" \
    -DBUILD_TESTING=OFF
cmake_install "$work/src/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
cmake_install "$work/src/libjpeg-turbo" -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
cmake_install "$work/src/pugixml" -DPUGIXML_BUILD_TESTS=OFF
cmake_install /usr/src/googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF

# Static, with the Windows backends (WASAPI, DirectSound, WinMM) and the wave
# writer and null outputs, which a test or a machine without sound card
# names in alsoft.ini or ALSOFT_DRIVERS. No EAX and no built-in HRTF data,
# which the engine does not use, no programs and no install step: the
# archive (with fmt in it) and the headers are copied.
cmake_build "$work/src/openal-soft" -DLIBTYPE=STATIC -DALSOFT_INSTALL=OFF -DALSOFT_INSTALL_CONFIG=OFF \
    -DALSOFT_EXAMPLES=OFF -DALSOFT_UTILS=OFF -DALSOFT_TESTS=OFF -DALSOFT_EAX=OFF -DALSOFT_EMBED_HRTF_DATA=OFF \
    -DALSOFT_UPDATE_BUILD_VERSION=OFF -DALSOFT_REQUIRE_WASAPI=ON -DALSOFT_REQUIRE_DSOUND=ON \
    -DALSOFT_REQUIRE_WINMM=ON -DALSOFT_BACKEND_WAVE=ON
mkdir -p "$prefix/include/AL" "$prefix/lib"
cp "$work/src/openal-soft/include/AL/"*.h "$prefix/include/AL/"
cp "$work/build/openal-soft/libOpenAL32.a" "$prefix/lib/"

rm -rf "$work"
echo "$script_hash" >"$stamp"
echo "Windows libraries built in $prefix"
