# Sourced by the start benchmarks, with $build set: a copy of the program in a folder of its
# own ($work, removed at exit), with a home and a runtime folder of its own, where the player
# on PATH finds only its default configuration.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/orv" "$build/liborvane.so" "$work/"
cp -r "$build/lang" "$work/lang"
mkdir -p "$work/home/.mplayer"
printf '# Write your default config options here!\n\n\n' >"$work/home/.mplayer/config"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 "$work/run"
