#!/usr/bin/env bash
# Publishing benchmark: about 1 GiB of mixed data published by zimbrel-wydaj, side by side in one
# run with `zstd -T0` at the same level on the same bytes and with `casync make` on the same
# folder. Prints a Markdown report: throughput and store size for each, then what a second run
# and a one-byte insertion add, then the pruning of a store of 20 releases. Not a test; run it by
# hand on a quiet machine.
#
# Usage: bench/wydaj/wydaj.sh [BUILD-FOLDER] [LEVEL]      (defaults: build, 6)
# Needs: zimbrel-wydaj and Zimbrel.app in BUILD-FOLDER, zstd, casync, openssl, python3, GNU time.
# Uses $TMPDIR (about 5 GiB).
set -euo pipefail
zrodla=$(cd "$(dirname "$0")/../.." && pwd)
budowa=$(cd "${1:-$zrodla/build}" && pwd)
poziom=${2:-6}
narzedzie="$budowa/zimbrel-wydaj"
for p in "$narzedzie" zstd casync openssl python3 /usr/bin/time; do
  command -v "$p" >/dev/null || { echo "wydaj.sh: $p is missing" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zimbrel-bench-wydaj-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
gra="$tmp/gra"
mkdir -p "$gra/ZimbrelGra.app/Contents/MacOS" "$gra/dane" "$gra/teksty" "$gra/biblioteki" "$gra/male"

# Seeded, incompressible bytes: AES-CTR of zeros under a fixed key.
losowe() {  # SIZE-MIB SEED FILE
  head -c "$(($1 * 1048576))" /dev/zero |
    openssl enc -aes-128-ctr -nosalt -K "$(printf '%032x' "$2")" -iv "$(printf '%032x' 0)" >"$3"
}

# The data: 1 GiB in all, roughly a game's mix.
echo "generating the data..." >&2
losowe 300 1 "$gra/dane/swiat.pak"           # one big packed archive
losowe 100 2 "$gra/dane/filmy.bin"           # already-compressed media
losowe 24 3 "$gra/ZimbrelGra.app/Contents/MacOS/zimbrel-gra"
chmod 755 "$gra/ZimbrelGra.app/Contents/MacOS/zimbrel-gra"
python3 - "$gra" <<'PY'
import os, random, sys
gra = sys.argv[1]
r = random.Random(7)
words = [''.join(r.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(r.randint(2, 9)))
         for _ in range(5000)]
# 250 MiB of text in 25 files: dialogue, scripts, tables.
for i in range(25):
    with open(f'{gra}/teksty/dialogi_{i:02d}.txt', 'w') as f:
        n = 0
        while n < 10 << 20:
            line = f'{r.randint(1, 99999)};' + ' '.join(r.choices(words, k=r.randint(4, 16))) + '\n'
            f.write(line)
            n += len(line)
# 250 MiB of structured binary data: meshes and tables with repeating records and noise.
for i in range(10):
    with open(f'{gra}/biblioteki/siatka_{i}.bin', 'wb') as f:
        rec = bytearray(64)
        for j in range((25 << 20) // 64):
            rec[0:4] = j.to_bytes(4, 'little')
            rec[r.randrange(4, 64)] = r.randrange(256)
            f.write(rec)
# 4000 small files of 1 to 32 KiB: icons, configs, scripts.
for i in range(4000):
    d = f'{gra}/male/{i // 500}'
    os.makedirs(d, exist_ok=True)
    n = r.randint(1024, 32768)
    with open(f'{d}/plik_{i:04d}.dat', 'wb') as f:
        half = r.randbytes(n // 2)
        f.write(half + bytes(n - n // 2))
PY
# The start program this build made: the only executable `wydaj` takes as --program.
cp "$budowa/Zimbrel.app/Contents/MacOS/Zimbrel" "$tmp/program"
bajty=$(find "$gra" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
pliki=$(find "$gra" -type f | wc -l)

teraz() { date +%s.%N; }
mib() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1048576}'; }
szybkosc() { awk -v b="$1" -v s="$2" 'BEGIN {printf "%.0f", b / 1048576 / s}'; }
sekundy() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }
rozmiar() { du -sb "$@" | awk '{s += $1} END {print s}'; }
# Every tool reads warm data: the whole folder is read once first (the machine's page cache is
# left alone, other work may share the machine).
find "$gra" -type f -print0 | xargs -0 cat >/dev/null

# The build's development key: the start program it made trusts it, and the tool takes no other.
cp "$budowa/klucz-deweloperski.pem" "$tmp/klucz.pem"

# zimbrel-wydaj
t0=$(teraz)
/usr/bin/time -f %M -o "$tmp/pamiec.txt" \
  "$narzedzie" wydaj --klucz "$tmp/klucz.pem" --gra "$gra" --program "$tmp/program" --numer 1 \
  --poziom "$poziom" "$tmp/magazyn" >"$tmp/wydaj1.txt"
t1=$(teraz)
s_wydaj=$(sekundy "$t0" "$t1")
m_wydaj=$(rozmiar "$tmp/magazyn")
obiekty=$(find "$tmp/magazyn/k" -type f | wc -l)
kawalki=$(awk '/chunks$/ {print $(NF-1)}' "$tmp/wydaj1.txt")
pamiec=$(awk '{printf "%.0f", $1 / 1024}' "$tmp/pamiec.txt")

t0=$(teraz)
"$narzedzie" sprawdz --klucz "$tmp/klucz.pem" "$tmp/magazyn" >/dev/null
t1=$(teraz)
s_sprawdz=$(sekundy "$t0" "$t1")

# zstd -T0 on the same bytes, one stream
t0=$(teraz)
(cd "$gra" && find . -type f -print0 | sort -z | xargs -0 cat) | zstd -T0 "-$poziom" -q -o "$tmp/gra.zst"
t1=$(teraz)
s_zstd=$(sekundy "$t0" "$t1")
m_zstd=$(rozmiar "$tmp/gra.zst")

# casync make, default chunking (64 KiB average), zstd packing
t0=$(teraz)
casync make --compression=zstd --store="$tmp/casync.castr" "$tmp/gra.caidx" "$gra" >/dev/null
t1=$(teraz)
s_casync=$(sekundy "$t0" "$t1")
m_casync=$(rozmiar "$tmp/casync.castr" "$tmp/gra.caidx")

# casync make with chunks of the same average size as zimbrel-wydaj
t0=$(teraz)
casync make --compression=zstd --chunk-size=1048576 --store="$tmp/casync1m.castr" \
  "$tmp/gra1m.caidx" "$gra" >/dev/null
t1=$(teraz)
s_casync1m=$(sekundy "$t0" "$t1")
m_casync1m=$(rozmiar "$tmp/casync1m.castr" "$tmp/gra1m.caidx")

# Again, unchanged: nothing new may be written.
t0=$(teraz)
"$narzedzie" wydaj --klucz "$tmp/klucz.pem" --gra "$gra" --program "$tmp/program" --numer 2 \
  --poziom "$poziom" "$tmp/magazyn" >"$tmp/wydaj2.txt"
t1=$(teraz)
s_znowu=$(sekundy "$t0" "$t1")
nowe_znowu=$(awk '/^  objects/ {print $4}' "$tmp/wydaj2.txt")

# One byte inserted in the middle of the 300 MiB archive.
python3 - "$gra/dane/swiat.pak" <<'PY'
import os, sys
p = sys.argv[1]
n = os.path.getsize(p)
with open(p, 'rb') as f:
    a = f.read(n // 2)
    b = f.read()
with open(p, 'wb') as f:
    f.write(a + b'!' + b)
PY
"$narzedzie" wydaj --klucz "$tmp/klucz.pem" --gra "$gra" --program "$tmp/program" --numer 3 \
  --poziom "$poziom" "$tmp/magazyn" >"$tmp/wydaj3.txt"
nowe_wstawka=$(awk '/^  objects/ {print $4}' "$tmp/wydaj3.txt")
bajty_wstawka=$(awk '/^  objects/ {gsub(/\(/, "", $5); print $5}' "$tmp/wydaj3.txt")

# Pruning: releases 4 to 20, each with one byte inserted in the archive and one text file
# rewritten, then everything but the current and the last two releases removed.
for n in $(seq 4 20); do
  python3 - "$gra" "$n" <<'PY'
import os, random, sys
gra, n = sys.argv[1], int(sys.argv[2])
p = f'{gra}/dane/swiat.pak'
size = os.path.getsize(p)
with open(p, 'r+b') as f:
    f.seek(size * n // 23)
    rest = f.read()
    f.seek(size * n // 23)
    f.write(b'!' + rest)
r = random.Random(1000 + n)
with open(f'{gra}/teksty/dialogi_{n % 25:02d}.txt', 'w') as f:
    words = [''.join(r.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(6)) for _ in range(3000)]
    m = 0
    while m < 10 << 20:
        line = f'{r.randint(1, 99999)};' + ' '.join(r.choices(words, k=10)) + '\n'
        f.write(line)
        m += len(line)
PY
  "$narzedzie" wydaj --klucz "$tmp/klucz.pem" --gra "$gra" --program "$tmp/program" --numer "$n" \
    --poziom "$poziom" "$tmp/magazyn" >"$tmp/wydaj$n.txt"
done
m_przed=$(rozmiar "$tmp/magazyn")
obiekty_przed=$(find "$tmp/magazyn/k" -type f | wc -l)
t0=$(teraz)
"$narzedzie" sprzataj --zostaw 2 "$tmp/magazyn" >"$tmp/sprzataj.txt"
t1=$(teraz)
s_sprzataj=$(sekundy "$t0" "$t1")
zwolnione=$(awk '/^freed/ {print $NF == "bytes" ? $(NF-1) : $NF}' "$tmp/sprzataj.txt")
usuniete=$(awk '/^freed/ {print $2}' "$tmp/sprzataj.txt")
m_po=$(rozmiar "$tmp/magazyn")
"$narzedzie" sprawdz --wszystkie --klucz "$tmp/klucz.pem" "$tmp/magazyn" >/dev/null

cat <<EOF2
## Run of $(date -u +%Y-%m-%d)

Machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),
load average before the run $(cut -d' ' -f1-3 /proc/loadavg). zstd level $poziom for every tool.
Data: $pliki files, $(mib "$bajty") MiB: 424 MiB incompressible (one 300 MiB archive, media, the
game executable), 250 MiB of text, 250 MiB of structured binary records, 4000 small files.

| tool | seconds | MiB/s | store MiB | store / data |
|---|---:|---:|---:|---:|
| zimbrel-wydaj wydaj ($obiekty objects, $kawalki chunk lines) | $s_wydaj | $(szybkosc "$bajty" "$s_wydaj") | $(mib "$m_wydaj") | $(awk -v a="$m_wydaj" -v b="$bajty" 'BEGIN {printf "%.3f", a / b}') |
| zstd -T0 -$poziom (one stream of the same bytes) | $s_zstd | $(szybkosc "$bajty" "$s_zstd") | $(mib "$m_zstd") | $(awk -v a="$m_zstd" -v b="$bajty" 'BEGIN {printf "%.3f", a / b}') |
| casync make --compression=zstd (64 KiB chunks) | $s_casync | $(szybkosc "$bajty" "$s_casync") | $(mib "$m_casync") | $(awk -v a="$m_casync" -v b="$bajty" 'BEGIN {printf "%.3f", a / b}') |
| casync make --compression=zstd --chunk-size=1048576 | $s_casync1m | $(szybkosc "$bajty" "$s_casync1m") | $(mib "$m_casync1m") | $(awk -v a="$m_casync1m" -v b="$bajty" 'BEGIN {printf "%.3f", a / b}') |

| zimbrel-wydaj, after the first release | result |
|---|---|
| peak memory of the first run ($(nproc) packing threads, chunks of at most 4 MiB) | $pamiec MiB |
| sprawdz of the whole store | $s_sprawdz s |
| the same folder again | $s_znowu s, $nowe_znowu new objects |
| one byte inserted in the middle of the 300 MiB archive | $nowe_wstawka new objects (the manifest among them), $(mib "$bajty_wstawka") MiB written |

| pruning a store of 20 releases (one byte inserted and one 10 MiB text rewritten per release) | result |
|---|---|
| the store before | $(mib "$m_przed") MiB, $obiekty_przed chunk objects |
| sprzataj --zostaw 2 | $s_sprzataj s, $usuniete chunk objects removed, $(mib "$zwolnione") MiB freed |
| the store after (releases 20, 19 and 18, checked with sprawdz --wszystkie) | $(mib "$m_po") MiB |
EOF2
