#!/usr/bin/env bash
# Installs KARVEN into a scratch prefix and checks what lands there: the
# program, which must run from its installed place, the manual page, which
# man(1) must render, and the copyright file and changelog that a Debian
# package carries.
#
# Usage: test_install.sh [BUILD_DIR]
# With BUILD_DIR, that already built tree is installed. Without it, the
# source tree around this script is configured and built in a scratch
# directory first.
set -u

fail() {
    echo "test_install: FAIL: $*" >&2
    exit 1
}

source_dir=$(cd "$(dirname "$0")/../.." && pwd) || fail "cannot find the source tree"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/karven-install.XXXXXX") || fail "cannot make a scratch directory"
trap 'rm -rf "$scratch"' EXIT

if [ $# -ge 1 ]; then
    build_dir=$1
    [ -f "$build_dir/CMakeCache.txt" ] || fail "$build_dir is not a configured build directory"
else
    build_dir=$scratch/build
    cmake -S "$source_dir" -B "$build_dir" -DKARVEN_TESTS=OFF >"$scratch/configure.log" 2>&1 ||
        { cat "$scratch/configure.log" >&2; fail "configuring failed"; }
    cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" >"$scratch/build.log" 2>&1 ||
        { cat "$scratch/build.log" >&2; fail "building failed"; }
fi

prefix=$scratch/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

program=$prefix/bin/karven
[ -f "$program" ] || fail "bin/karven was not installed"
[ -x "$program" ] || fail "bin/karven is not executable"

man_page=
for candidate in "$prefix/share/man/man1/karven.1.gz" "$prefix/share/man/man1/karven.1"; do
    if [ -f "$candidate" ]; then
        man_page=$candidate
        break
    fi
done
[ -n "$man_page" ] || fail "share/man/man1/karven.1 (or karven.1.gz) was not installed"
if [ "${man_page%.gz}" != "$man_page" ]; then
    gzip -t "$man_page" 2>/dev/null || fail "$man_page is not a valid gzip file"
fi

# The copyright file is in Debian's machine-readable format and carries
# the licence of LICENSE word for word; the changelog is gzip-compressed
# without a name or time stamp (gzip -n), as Debian's policy asks.
doc_dir=$prefix/share/doc/karven
copyright=$doc_dir/copyright
[ -f "$copyright" ] || fail "share/doc/karven/copyright was not installed"
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file does not begin with the Format line of the machine-readable format"
license=$source_dir/LICENSE
holder=$(sed -n 's/^Copyright (c) //p' "$license")
grep -qx "Copyright: $holder" "$copyright" ||
    fail "the copyright file does not name \"$holder\" as in LICENSE"
grep -qx 'License: ISC' "$copyright" || fail "the copyright file has no License: ISC field"
# The licence text stands indented by one blank behind "License: ISC",
# with " ." for each empty line.
notice=$(sed -n '/^License: ISC$/,$p' "$copyright" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//')
[ "$notice" = "$(sed -n '/^Permission to use/,$p' "$license")" ] ||
    fail "the licence text in the copyright file is not the one in LICENSE"
changelog=$doc_dir/changelog.gz
[ -f "$changelog" ] || fail "share/doc/karven/changelog.gz was not installed"
gzip -t "$changelog" 2>/dev/null || fail "$changelog is not a valid gzip file"
# Byte 3 holds the flags (FNAME is 8) and bytes 4 to 7 the time stamp.
[ "$(od -An -tx1 -j3 -N5 "$changelog" | tr -d ' ')" = 0000000000 ] ||
    fail "$changelog holds a file name or a time stamp (not compressed with gzip -n)"
gzip -dc "$changelog" | head -n 1 | grep -qE '^karven \(2\.00\) ' ||
    fail "the changelog does not begin with an entry for karven 2.00"
# The documents that the manual page names in FILES and SEE ALSO.
for document in reference.md differences-from-ms-dos.md; do
    installed=$doc_dir/$document.gz
    [ -f "$installed" ] || installed=$doc_dir/$document
    [ -f "$installed" ] || fail "share/doc/karven/$document(.gz) was not installed"
    gzip -dcf "$installed" | cmp -s - "$source_dir/docs/$document" ||
        fail "$installed is not docs/$document"
done

# Without arguments the program prints its usage text and ends with status 1,
# opening nothing: run it in an empty directory with no standard input.
run_dir=$scratch/run
mkdir "$run_dir" || fail "cannot make $run_dir"
output=$(cd "$run_dir" && "$program" </dev/null 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "karven without arguments exited with $status, expected 1"
case $output in
    *"Karven v2.00 NodeList Output Formatter"*) ;;
    *) fail "karven without arguments did not print its title line; it printed:
$output" ;;
esac
case $output in
    *"NO ARGUMENTS SPECIFIED"*) ;;
    *) fail "karven without arguments did not print the usage text; it printed:
$output" ;;
esac
last_line=$(printf '%s\n' "$output" | tail -n 1)
[ "$last_line" = "KARVEN ends." ] || fail "the last line is \"$last_line\", expected \"KARVEN ends.\""
[ -z "$(ls -A "$run_dir")" ] || fail "karven without arguments left files behind: $(ls -A "$run_dir")"

# The installed page renders, without a warning from the formatter, and
# is the page of this program.
command -v man >/dev/null 2>&1 || fail "man is not installed, cannot check the manual page"
rendered=$(LC_ALL=C MANWIDTH=80 man --warnings=w -l "$man_page" 2>"$scratch/man.err" </dev/null)
man_status=$?
[ "$man_status" -eq 0 ] || fail "man -l $man_page exited with $man_status: $(cat "$scratch/man.err")"
[ ! -s "$scratch/man.err" ] || fail "man -l $man_page complained: $(cat "$scratch/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS LAYOUTS PACKET ENVIRONMENT FILES "EXIT STATUS" DIAGNOSTICS \
               EXAMPLES "DIFFERENCES FROM MS-DOS" "SEE ALSO"; do
    printf '%s\n' "$rendered" | grep -qx "$heading" || fail "the rendered page has no $heading section"
done
printf '%s\n' "$rendered" | grep -q 'karven - ' || fail "the rendered page does not name karven"

echo "test_install: PASS: bin/karven, ${man_page#"$prefix"/}, share/doc/karven/copyright, changelog.gz and the reference installed under a scratch prefix"
