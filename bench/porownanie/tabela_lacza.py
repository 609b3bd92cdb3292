#!/usr/bin/env python3
"""Turns the measurements of bench/run --lacze into the shaped-link section of RESULTS.md.

Usage: tabela_lacza.py SCRATCH-FOLDER
  (reads wyniki.tsv, wartosci.tsv, wersje.tsv and lacza.txt; prints Markdown)
"""
import statistics
import sys

from tabela import czytaj, med, mb, ocena, stosunek, szczyt

NARZEDZIA = [("Zimbrel", "zimbrel"), ("rsync (daemon)", "rsync"),
             ("rsync -z zstd (daemon)", "rsync-z"), ("curl -Z, 32 in flight, HTTP/2", "curl")]


def bajty(P, W, p, n):
    """Bytes a tool took over the link in case p: nginx's body bytes, or rsync's own count."""
    if n in ("rsync", "rsync-z"):
        return statistics.median(W[p][n + "-bajty"])
    return med(P, p, n, "b")


def przypadek(P, W, p, tytul, mbit):
    """One case over one link: a table and its targets."""
    w = [f"#### {tytul}", "",
         "| tool | median s | median s + sync | runs' range s | bytes over the link "
         "| share of the link rate | peak MiB | Zimbrel ÷ tool, + sync |",
         "|---|---:|---:|---:|---:|---:|---:|---:|"]
    zs = med(P, p, "zimbrel", "ss")
    for etykieta, n in NARZEDZIA:
        s, ss = med(P, p, n, "s"), med(P, p, n, "ss")
        czasy = [r["s"] for r in P[(p, n)]]
        b = bajty(P, W, p, n)
        udzial = b * 8 / s / (mbit * 1e6)
        w.append(f"| {etykieta} | {s:.2f} | {ss:.2f} | {min(czasy):.2f}–{max(czasy):.2f} "
                 f"| {mb(b)} | {udzial:.0%} | {szczyt(P, p, n):.0f} | {stosunek(zs, ss)} |")
    zb = bajty(P, W, p, "zimbrel")
    zud = zb * 8 / med(P, p, "zimbrel", "s") / (mbit * 1e6)
    przed = all(zs < med(P, p, n, "ss") for n in ("rsync", "rsync-z"))
    w += ["", f"Targets: ahead of rsync and rsync -z, counting the time until the data is on disk: "
          f"{ocena(przed)}"]
    if p.startswith("instalacja"):
        w[-1] += f"; at least 90% of the link rate: {zud:.1%} {ocena(zud >= 0.9)}."
    else:
        w[-1] += "."
    if (p, "zimbrel-limit") in P:
        # Capped at a quarter of the link: the average over the transfer against the cap.
        limit = mbit / 4
        srednia = bajty(P, W, p, "zimbrel-limit") * 8 / med(P, p, "zimbrel-limit", "s") / 1e6
        w += ["", f"Capped with `--najwyzej` at a quarter of the link ({limit:.1f} Mbit/s): median "
              f"{med(P, p, 'zimbrel-limit', 's'):.2f} s, average {srednia:.1f} Mbit/s, "
              f"{srednia / limit:.1%} of the cap; within 5% of it: "
              f"{ocena(abs(srednia / limit - 1) <= 0.05)}; uncapped it took "
              f"{zud:.1%} of the link."]
    w.append("")
    return w


def obciazenie(W, l):
    """The machine's load averages seen before the runs over link l, as a sentence."""
    srednie = W.get(f"obciazenie-{l}", {}).get("srednia", [])
    if not srednie:
        return ""
    return (f" The machine's 1-minute load average before the runs: {min(srednie) / 100:.1f} to "
            f"{max(srednie) / 100:.1f} (other work on the machine slows the link and the tools).")


def main():
    folder = sys.argv[1]
    P, W, V = czytaj(folder)
    with open(f"{folder}/lacza.txt") as f:
        lacza = [tuple(int(x) for x in wiersz.split()) for wiersz in f if wiersz.strip()]
    bajtow = int(V["bajtow"])
    w = ["# Over a shaped link", "",
         "Made by `bench/run --lacze" + (" --maly" if V["dzielnik"] != "1" else "") + "` on this "
         f"machine: {V['rdzenie']} cores, {V['pamiec']}, {V['system plikow']}, Zimbrel "
         f"{V['zimbrel']}. nginx {V['nginx']} (HTTPS, HTTP/2) and the rsync daemon run in one "
         "network namespace, every client in another. Each namespace has one tap device on a "
         "`vde_switch --hub` of its own; one `wirefilter` joins the hubs with half the round trip "
         "as delay and the rate in each direction, its channel buffer one bandwidth-delay "
         "product; MTU 1500, static neighbour entries, no loss. "
         f"Game: {V['plikow']} files, {bajtow / 2**30:.2f} GiB (the loopback cases' generator"
         + (", a tenth of the full size" if V["dzielnik"] != "1" else "") + "); "
         f"the store's packed objects: {mb(W['instalacja']['pakowane'][0])}; release 2 adds "
         f"{mb(W['aktualizacja']['nowe-kawalki'][0])}. "
         + ("One run of each case. " if V["powtorzen"] == "1" else
            f"Medians of {V['powtorzen']} runs; the range shows the noise between runs. ")
         + "The share of the link rate is the bytes taken "
         "over the link (nginx's body bytes; rsync's “Total bytes received”) over the median "
         "time, without TCP, TLS and HTTP overhead (TCP over 1500-byte frames alone carries at "
         "most 96% of the wire rate). “+ sync” counts the time until the written data is on "
         "disk.", ""]
    for ms, mbit in lacza:
        l = f"{ms}-{mbit}"
        polaczenie = W[f"polaczenie-{l}"]["us"][0] / 1000
        w += [f"### {ms} ms round trip, {mbit} Mbit/s", "",
              f"wirefilter: `-d {ms // 2} -b {mbit * 125000} -c {mbit * 125 * ms}`; a TCP "
              f"connection over it took {polaczenie:.1f} ms." + obciazenie(W, l), ""]
        w += przypadek(P, W, f"instalacja-{l}", "First installation", mbit)
        w += przypadek(P, W, f"aktualizacja-{l}", "Update after the patch", mbit)
    print("\n".join(w).rstrip() + "\n")


if __name__ == "__main__":
    main()
