# A shaped link between two network namespaces, for the real-link cases of bench/run (sourced).
# The server namespace and the client namespace each own one tap device; each tap hangs on a
# vde_switch --hub of its own, and one wirefilter joins the two hubs with the delay and the rate
# of the link in both directions (the kernel here has no netem). The neighbour entries are
# static, so no ARP crosses the link. Needs root, vde2 and iproute2 (scripts/setup).
#
#   lacze_zestaw FOLDER      makes the namespaces $lacze_ns_s and $lacze_ns_k, addresses
#                            $lacze_adres_s and $lacze_adres_k, the hubs; no filter yet
#   lacze_filtr MS MBIT      (re)starts the wirefilter: MS milliseconds round trip, MBIT Mbit/s
#   lacze_rozbierz           stops the filter and the hubs and removes the namespaces
#   w_serwerze CMD...        becomes CMD in the server namespace; w_kliencie in the client's

lacze_ns_s="zimbrel-s$$"
lacze_ns_k="zimbrel-k$$"
lacze_tap_s="zbs$$"
lacze_tap_k="zbk$$"
lacze_adres_s=10.199.0.1
lacze_adres_k=10.199.0.2
lacze_folder=""

# The pid written to file $1 by a daemonised vde program, once it is there.
lacze_pid() {
  for _ in $(seq 50); do
    [ -s "$1" ] && { cat "$1"; return 0; }
    sleep 0.1
  done
  echo "bench/run: no pid in $1" >&2
  return 1
}

lacze_zestaw() {
  lacze_folder=$1
  mkdir -p "$lacze_folder"
  vde_switch --hub -t "$lacze_tap_s" -s "$lacze_folder/hub-s" --daemon -p "$lacze_folder/hub-s.pid"
  vde_switch --hub -t "$lacze_tap_k" -s "$lacze_folder/hub-k" --daemon -p "$lacze_folder/hub-k.pid"
  lacze_pid "$lacze_folder/hub-s.pid" >/dev/null
  lacze_pid "$lacze_folder/hub-k.pid" >/dev/null
  ip netns add "$lacze_ns_s"
  ip netns add "$lacze_ns_k"
  ip link set "$lacze_tap_s" netns "$lacze_ns_s"
  ip link set "$lacze_tap_k" netns "$lacze_ns_k"
  local ns tap adres
  for ns in "$lacze_ns_s" "$lacze_ns_k"; do
    if [ "$ns" = "$lacze_ns_s" ]; then tap=$lacze_tap_s adres=$lacze_adres_s; else tap=$lacze_tap_k adres=$lacze_adres_k; fi
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "$adres/24" dev "$tap"
    ip -n "$ns" link set "$tap" up
  done
  local mac_s mac_k
  mac_s=$(ip -n "$lacze_ns_s" -br link show "$lacze_tap_s" | awk '{print $3}')
  mac_k=$(ip -n "$lacze_ns_k" -br link show "$lacze_tap_k" | awk '{print $3}')
  ip -n "$lacze_ns_s" neigh replace "$lacze_adres_k" lladdr "$mac_k" dev "$lacze_tap_s" nud permanent
  ip -n "$lacze_ns_k" neigh replace "$lacze_adres_s" lladdr "$mac_s" dev "$lacze_tap_k" nud permanent
}

# Half the round trip each way; the rate in bytes per second each way; a channel buffer of one
# bandwidth-delay product, as a router's queue would hold.
lacze_filtr() {
  local ms=$1 mbit=$2 bajtow bufor
  lacze_stop_filtr
  bajtow=$((mbit * 1000000 / 8))
  bufor=$((bajtow * ms / 1000))
  wirefilter -v "$lacze_folder/hub-s:$lacze_folder/hub-k" -d "$((ms / 2))" -b "$bajtow" \
    -c "$bufor" --daemon --pidfile "$lacze_folder/filtr.pid"
  lacze_pid "$lacze_folder/filtr.pid" >/dev/null
  sleep 0.2
}

lacze_stop_filtr() {
  [ -n "$lacze_folder" ] && [ -s "$lacze_folder/filtr.pid" ] || return 0
  kill "$(cat "$lacze_folder/filtr.pid")" 2>/dev/null || true
  rm -f "$lacze_folder/filtr.pid"
}

lacze_rozbierz() {
  [ -n "$lacze_folder" ] || return 0
  lacze_stop_filtr
  local p
  for p in hub-s hub-k; do
    [ -s "$lacze_folder/$p.pid" ] && kill "$(cat "$lacze_folder/$p.pid")" 2>/dev/null || true
    rm -f "$lacze_folder/$p.pid"
  done
  ip netns del "$lacze_ns_s" 2>/dev/null || true
  ip netns del "$lacze_ns_k" 2>/dev/null || true
  lacze_folder=""
}

# Runs a command (or an exported shell function) in one of the namespaces, in place of the
# calling shell: call it in a child (a background job, a command substitution, bash -c).
w_przestrzeni() {
  local ns=$1
  shift
  if declare -F "$1" >/dev/null; then
    exec ip netns exec "$ns" bash -c '"$@"' _ "$@"
  fi
  exec ip netns exec "$ns" "$@"
}
w_serwerze() { w_przestrzeni "$lacze_ns_s" "$@"; }
w_kliencie() { w_przestrzeni "$lacze_ns_k" "$@"; }
