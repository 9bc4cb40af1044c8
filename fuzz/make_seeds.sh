#!/usr/bin/env bash
# Builds the file-based seed corpora of the fuzz targets from the test fixtures and the shared
# game corpus (which stays outside the repository).
#   make_seeds.sh OUTPUT_DIR FIXTURES_DIR CORPUS_DIR
set -euo pipefail
out=$1 fixtures=$2 corpus=$3

# A seed is the target's choice byte followed by a file's bytes.
seed() {  # dir name choice-byte-octal file
    mkdir -p "$out/$1"
    { printf "\\$3"; cat "$4"; } >"$out/$1/$2"
}

# Splits a PGN file into one seed per game (at most $3 games) in directory $2.
split_games() {  # file dir limit
    mkdir -p "$out/$2"
    awk -v dir="$out/$2" -v limit="$3" -v base="$(basename "$1" .pgn)" '
        /^\[Event / { if (++n > limit) exit; file = sprintf("%s/%s-%04d", dir, base, n); printf "%c", 0 > file }
        n > 0 { print >> file }
    ' "$1"
}

for f in "$fixtures"/records/*; do
    name=$(basename "$f")
    seed load_game "$name" 000 "$f"
    seed load_game "$name.list2" 005 "$f"
    seed load_position "$name" 000 "$f"
    seed parse_tags "$name" 000 "$f"
done
for f in "$fixtures"/settings/*; do
    seed parse_options "$(basename "$f")" 000 "$f"
done
if [ -d "$corpus" ]; then
    for f in "$corpus"/quirks/*; do
        seed load_game "quirk-$(basename "$f")" 000 "$f"
    done
    [ -f "$corpus/games.pgn" ] && split_games "$corpus/games.pgn" load_game 300
    [ -f "$corpus/engine-games.pgn" ] && split_games "$corpus/engine-games.pgn" load_game 20
    # Tag blocks of the first games, for the tag reader.
    if [ -f "$corpus/games.pgn" ]; then
        awk -v dir="$out/parse_tags" '
            /^\[Event / { if (++n > 100) exit; file = sprintf("%s/corpus-%03d", dir, n) }
            n > 0 && /^\[/ { print >> file }
        ' "$corpus/games.pgn"
    fi
fi

# FEN texts: the lines of the position fixtures and the FEN tags of game files.
mkdir -p "$out/read_fen"
n=0
{ cat "$fixtures"/records/*.fen; grep -ho 'FEN "[^"]*"' "$fixtures"/records/* "$corpus"/quirks/* 2>/dev/null |
    sed 's/^FEN "//; s/"$//'; } | while IFS= read -r line; do
    n=$((n + 1))
    printf '%s' "$line" >"$out/read_fen/fen-$n"
done
printf 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' >"$out/read_fen/start"
