#!/usr/bin/env bash
# Peak memory of one update run over a release holding one large file (1 GiB by default):
# publishes it with zimbrel-wydaj, serves it with nginx on 127.0.0.1, installs it with
# zimbrel-aktualizuj under /usr/bin/time -v, and prints the peak resident set size.
# Usage: bench/pamiec.sh [BUILD-FOLDER] [MEBIBYTES]   (default: build, 1024)
set -euo pipefail
budowa=$(cd "${1:-build}" && pwd)
mib=${2:-1024}
klucz="$budowa/klucz-deweloperski.pem"
program="$budowa/Zimbrel.app/Contents/MacOS/Zimbrel"
for p in "$budowa/zimbrel-wydaj" "$budowa/zimbrel-aktualizuj" "$klucz" "$program"; do
  [ -e "$p" ] || { echo "pamiec.sh: $p is missing; build the targets first" >&2; exit 1; }
done

tmp=$(mktemp -d)
chmod 755 "$tmp"  # nginx workers may run as another user
nginx_pid=""
sprzataj() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  [ -n "${ZOSTAW:-}" ] || rm -rf "$tmp"
}
trap sprzataj EXIT

mkdir -p "$tmp/gra/data" "$tmp/magazyn" "$tmp/dane" "$tmp/nginx/logs"
head -c "$((mib * 1048576))" /dev/urandom >"$tmp/gra/data/duzy.pak"
# The game's executable, which the publishing tool requires of a game folder.
mkdir -p "$tmp/gra/ZimbrelGra.app/Contents/MacOS"
printf '#!/bin/sh\nexit 0\n' >"$tmp/gra/ZimbrelGra.app/Contents/MacOS/zimbrel-gra"
chmod 755 "$tmp/gra/ZimbrelGra.app/Contents/MacOS/zimbrel-gra"
"$budowa/zimbrel-wydaj" wydaj --klucz "$klucz" --gra "$tmp/gra" --program "$program" \
  --numer 1 --poziom 1 "$tmp/magazyn" >/dev/null

cat >"$tmp/nginx/nginx.conf" <<KONIEC
daemon off;
worker_processes 1;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/logs/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $tmp/nginx/body;
  proxy_temp_path $tmp/nginx/proxy;
  fastcgi_temp_path $tmp/nginx/fastcgi;
  uwsgi_temp_path $tmp/nginx/uwsgi;
  scgi_temp_path $tmp/nginx/scgi;
  server { listen 127.0.0.1:@PORT@; root $tmp/magazyn; }
}
KONIEC
# nginx on a port that scripts/gniazdo picks and holds from the start.
"$(dirname "$0")/../scripts/gniazdo" "$tmp/nginx/port" --wstaw "$tmp/nginx/nginx.conf" -- \
  /usr/sbin/nginx -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" -e "$tmp/nginx/logs/error.log" &
nginx_pid=$!
for _ in $(seq 100); do [ -s "$tmp/nginx/port" ] && break; sleep 0.1; done
[ -s "$tmp/nginx/port" ] || { echo "pamiec.sh: nginx did not start" >&2; exit 1; }
port=$(cat "$tmp/nginx/port")

/usr/bin/time -v -o "$tmp/czas" "$budowa/zimbrel-aktualizuj" --folder "$tmp/dane" \
  --adres "http://127.0.0.1:$port/" --bez-programu --bez-sprawdzania-gry >"$tmp/wynik" 2>/dev/null || true
stan=$(tail -n 1 "$tmp/wynik")
szczyt=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tmp/czas")
zegar=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$tmp/czas")
echo "plik: $mib MiB  stan: $stan  szczyt pamięci: $((szczyt / 1024)) MiB  czas: $zegar"
[ "$stan" = gotowe ]
