# The helpers the cross-built editions share for taking their libraries from
# Debian's own source packages (windows/build-deps.sh, web/build-deps.sh):
# a deb-src entry made from the machine's own apt sources, the source
# versions to try, apt's checked download, and the cache folder the
# libraries are built into. Sourced, not run.

# Root's part of the work, run through sudo by a developer who is not root.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# A deb-src entry made from the machine's own apt sources: the same
# archives, suites and keys, for source packages.
ensure_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  entry=/etc/apt/sources.list.d/varnholt-deb-src.sources
  list=/etc/apt/sources.list.d/varnholt-deb-src.list
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    sed -n '/^Types:/s/\bdeb\b/deb-src/;p' "$file" | grep -v '^#'
    echo
  done | made_entry "$entry"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^deb \(.*\)/deb-src \1/p' "$file"
  done | made_entry "$list"
  as_root apt-get update -qq
}

# made_entry FILE: standard input becomes FILE, unless it is empty.
made_entry() {
  text=$(cat)
  if [ -n "$text" ]; then printf '%s\n' "$text" | as_root tee "$1" >/dev/null; fi
}

# Which versions of one development package's source to try, best first:
# the installed version, then newer Debian revisions of the same upstream
# release (security updates not installed here yet), newest first.
source_candidates() {
  name=$(dpkg-query -W -f='${source:Package}' "$1")
  installed=$(dpkg-query -W -f='${source:Version}' "$1")
  offered=$(apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vr | uniq)
  upstream=${installed%-*}
  for version in $installed $(echo "$offered" | grep -F "$upstream-"); do
    if echo "$offered" | grep -qxF "$version"; then echo "$name=$version"; fi
  done | awk '!seen[$0]++'
}

# Fetches one source package with apt, which checks the .dsc against the
# signed index. Some archives lack an upstream tarball's detached signature
# (.asc); that file alone may be missing, and every other file is then
# checked against the .dsc's SHA-256 list here before unpacking.
fetch_source() {
  wanted=$1
  name=${wanted%%=*}
  version=${wanted#*=}
  apt-get source -qq --download-only "$wanted" >/dev/null 2>&1 || true
  dsc=$(ls "$name"_"$(echo "${version#*:}")".dsc 2>/dev/null) || return 1
  sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)/\1  \2/p' "$dsc" > "$dsc.sha256"
  while read -r sum file; do
    if [ ! -f "$file" ]; then
      case "$file" in *.asc) continue ;; *) return 1 ;; esac
    fi
    echo "$sum  $file" | sha256sum --quiet -c - || return 1
  done < "$dsc.sha256"
  dpkg-source --no-check -x "$dsc" "$name" >/dev/null
}

# source_versions LABEL PACKAGE...: one word per development package, its
# source's candidate versions joined by commas (name=version,name=version).
source_versions() {
  label=$1
  shift
  words=""
  for package in "$@"; do
    candidates=$(source_candidates "$package")
    if [ -z "$candidates" ]; then
      echo "$label: the apt sources offer no source for $package's version" >&2
      exit 1
    fi
    words="$words $(echo $candidates | tr ' ' ',')"
  done
  echo "$words"
}

# fetch_sources LABEL WORD...: each package, in the current folder, from the
# first of its candidate versions that apt delivers.
fetch_sources() {
  label=$1
  shift
  for choices in "$@"; do
    fetched=""
    for wanted in $(echo "$choices" | tr ',' ' '); do
      if fetch_source "$wanted"; then fetched=$wanted; break; fi
    done
    if [ -z "$fetched" ]; then
      echo "$label: apt could not deliver any of $choices" >&2
      exit 1
    fi
    echo "$label: source $fetched" >&2
  done
}

# open_cache SCRIPT ROOT VERSIONS COMPILER [--path]: the cache folder of one
# edition's libraries, keyed by the source versions, the compiler and the
# recipe (everything in SCRIPT from its "# ---- the recipe" marker on).
# Prints the folder and ends the script when only the path is asked or the
# libraries are built already; else makes an empty work folder, goes there
# and sets prefix, work and started for the build.
open_cache() {
  key=$( (echo "$3" "$4"; sed -n '/^# ---- the recipe/,$p' "$1") | sha256sum | cut -c1-16)
  prefix=$2/deps-$key
  if [ "${5:-}" = "--path" ] || [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
  fi
  work=$2/work-$key
  rm -rf "$work"
  mkdir -p "$work"
  started=$(date +%s)
  cd "$work"
}
