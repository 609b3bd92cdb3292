#!/usr/bin/env python3
"""Turns the measurements of bench/run into the Markdown tables of RESULTS.md.

Usage: tabela.py SCRATCH-FOLDER   (reads wyniki.tsv, wartosci.tsv, wersje.tsv; prints Markdown)
"""
import statistics
import sys
from collections import defaultdict

MIB = 1048576


def czytaj(folder):
    """The runs (case, tool) -> list of rows, the values case -> name -> list, the versions."""
    przebiegi = defaultdict(list)
    with open(f"{folder}/wyniki.tsv") as f:
        for wiersz in f:
            p, n, s, ss, rss, b, bk = wiersz.rstrip("\n").split("\t")
            przebiegi[(p, n)].append(
                {"s": float(s), "ss": float(ss), "rss": int(rss), "b": int(b), "bk": int(bk)})
    wartosci = defaultdict(lambda: defaultdict(list))
    with open(f"{folder}/wartosci.tsv") as f:
        for wiersz in f:
            p, n, w = wiersz.rstrip("\n").split("\t")
            wartosci[p][n].append(int(w))
    wersje = {}
    with open(f"{folder}/wersje.tsv") as f:
        for wiersz in f:
            k, w = wiersz.rstrip("\n").split("\t", 1)
            wersje[k] = w
    return przebiegi, wartosci, wersje


def med(przebiegi, p, n, pole):
    """The median of one field over the runs of a tool in a case."""
    return statistics.median(r[pole] for r in przebiegi[(p, n)])


def rozstep(przebiegi, p, n):
    """The lowest and highest time + sync over the runs, as text: the noise between runs."""
    czasy = [r["ss"] for r in przebiegi[(p, n)]]
    return f"{min(czasy):.2f}–{max(czasy):.2f}"


def szczyt(przebiegi, p, n):
    """The highest peak resident set over the runs, in MiB."""
    return max(r["rss"] for r in przebiegi[(p, n)]) / 1024


def mb(b):
    """Bytes as MB text (10^6), for transfer sizes."""
    return f"{b / 1e6:.2f} MB" if b < 1e8 else f"{b / 1e6:.0f} MB"


def stosunek(a, b):
    """Zimbrel's value over the peer's, as text."""
    return f"{a / b:.2f}×" if b > 0 else "–"


def ocena(ok):
    """Met or missed."""
    return "**met**" if ok else "**missed**"


def instalacja(P, W):
    """Case 1: first installation."""
    z = med(P, "instalacja", "zimbrel", "s")
    zs = med(P, "instalacja", "zimbrel", "ss")
    curl = med(P, "instalacja", "curl", "s")
    curls = med(P, "instalacja", "curl", "ss")
    ossl = med(P, "instalacja", "openssl", "s")
    granica, granicas = curl + ossl, curls + ossl
    pak = W["instalacja"]["pakowane"][0]
    rsync_b = statistics.median(W["instalacja"]["rsync-bajty"])
    w = ["## 1. First installation", "",
         "Into an empty folder. The limit is the store's packed objects fetched by `curl -Z "
         "--parallel-max 8`, plus `openssl dgst -sha256` over the installed files. “+ sync” "
         "counts the time until the written data is on disk (Zimbrel syncs each file itself; "
         "the peers leave it to the kernel).", "",
         "| tool | median s | median s + sync | runs' range s + sync | peak MiB | bytes fetched "
         "| Zimbrel ÷ tool | Zimbrel ÷ tool, + sync |",
         "|---|---:|---:|---:|---:|---:|---:|---:|"]
    rzad = [("Zimbrel", "zimbrel"), ("casync extract", "casync"), ("rsync (daemon)", "rsync")]
    for etykieta, n in rzad:
        s, ss = med(P, "instalacja", n, "s"), med(P, "instalacja", n, "ss")
        b = rsync_b if n == "rsync" else med(P, "instalacja", n, "b")
        w.append(f"| {etykieta} | {s:.2f} | {ss:.2f} | {rozstep(P, 'instalacja', n)} "
                 f"| {szczyt(P, 'instalacja', n):.0f} | {mb(b)} "
                 f"| {stosunek(z, s)} | {stosunek(zs, ss)} |")
    w.append(f"| limit: curl {curl:.2f} s + openssl {ossl:.2f} s | {granica:.2f} | {granicas:.2f} | "
             f"| {max(szczyt(P, 'instalacja', 'curl'), szczyt(P, 'instalacja', 'openssl')):.0f} "
             f"| {mb(pak)} | {stosunek(z, granica)} | {stosunek(zs, granicas)} |")
    cs, rs = med(P, "instalacja", "casync", "ss"), med(P, "instalacja", "rsync", "ss")
    w += ["", f"Targets: within 1.15× of the limit: {stosunek(z, granica)} {ocena(z <= 1.15 * granica)}; "
          f"faster than casync, + sync: {ocena(zs < cs)}; faster than rsync, + sync: "
          f"{ocena(zs < rs)}.", ""]
    return w


def aktualizacja(P, W):
    """Case 2: update after the patch."""
    zs = med(P, "aktualizacja", "zimbrel", "ss")
    nowe = W["aktualizacja"]["nowe-kawalki"][0]
    obiektow = W["aktualizacja"]["nowych-obiektow"][0]
    spis = W["aktualizacja"]["spis"][0]
    zb = med(P, "aktualizacja", "zimbrel", "b")
    zk = med(P, "aktualizacja", "zimbrel", "bk")
    w = ["## 2. Update after a patch", "",
         "From release 1's installed folder to release 2: four 1 MiB stretches rewritten inside "
         "the large file, 1 KiB inserted 4 KiB into one medium file, 50 small files added, 50 "
         "removed. Bytes are nginx's `$body_bytes_sent` over the run (for rsync its own “Total "
         "bytes received”). zsync updates the large file alone.", "",
         "| tool | median s | median s + sync | runs' range s + sync | peak MiB | bytes fetched "
         "| Zimbrel ÷ tool, time + sync | Zimbrel ÷ tool, bytes |",
         "|---|---:|---:|---:|---:|---:|---:|---:|"]
    rzad = [("Zimbrel", "zimbrel"), ("casync extract --seed (old folder)", "casync"),
            ("rsync (daemon)", "rsync"), ("rsync -z zstd (daemon)", "rsync-z"),
            ("zsync (large file only)", "zsync"), ("limit: curl of the new chunks", "curl")]
    szybszy = True
    for etykieta, n in rzad:
        s, ss = med(P, "aktualizacja", n, "s"), med(P, "aktualizacja", n, "ss")
        if n in ("rsync", "rsync-z"):
            b = statistics.median(W["aktualizacja"][n + "-bajty"])
        else:
            b = med(P, "aktualizacja", n, "b")
        if n not in ("zimbrel", "curl"):
            szybszy = szybszy and zs < ss
        w.append(f"| {etykieta} | {s:.2f} | {ss:.2f} | {rozstep(P, 'aktualizacja', n)} "
                 f"| {szczyt(P, 'aktualizacja', n):.0f} | {mb(b)} | {stosunek(zs, ss)} "
                 f"| {stosunek(zb, b)} |")
    w += ["", f"Release 2 adds {obiektow} objects of {mb(nowe)} packed to the store; its manifest "
          f"is {mb(spis)} packed. Zimbrel fetched {mb(zb)} in all, {mb(zk)} of them chunk objects.",
          "", f"Targets: bytes within 1.1× of the changed chunks' packed size: {stosunek(zb, nowe)} "
          f"{ocena(zb <= 1.1 * nowe)} (chunk objects alone: {stosunek(zk, nowe)}); "
          f"faster than every peer, + sync: {ocena(szybszy)}.", ""]
    return w


def aktualizacja_xfs(P, W):
    """Case 2b: the same update on XFS with reflink, when it was measured."""
    if ("aktualizacja-xfs", "zimbrel") not in P:
        return []
    z = med(P, "aktualizacja-xfs", "zimbrel", "s")
    zss = med(P, "aktualizacja-xfs", "zimbrel", "ss")
    c = med(P, "aktualizacja-xfs", "curl", "s")
    h = med(P, "aktualizacja-xfs", "hash", "s")
    zmienionych = W["aktualizacja-xfs"]["zmienionych"][0]
    w = ["## 2b. Update after a patch on XFS with reflink", "",
         "The same update inside a loop-mounted XFS image made with `mkfs.xfs -m reflink=1`, "
         "where the stretches a file keeps can be shared with the old file instead of copied. "
         f"The limit is fetching the new chunks (curl) plus hashing the {zmienionych} files that "
         "changed (`xargs -P` openssl), read once before they are timed so that their bytes are "
         "in memory (Zimbrel reads the stretches a copy shares with the old file past the page "
         "cache, and leaves them out of it).", "",
         "| tool | median s | median s + sync | runs' range s + sync | peak MiB "
         "| Zimbrel ÷ tool, + sync |",
         "|---|---:|---:|---:|---:|---:|"]
    for etykieta, n in [("Zimbrel", "zimbrel"), ("rsync (daemon)", "rsync"),
                        ("curl of the new chunks", "curl"), ("hash of the changed files", "hash")]:
        s, ss = med(P, "aktualizacja-xfs", n, "s"), med(P, "aktualizacja-xfs", n, "ss")
        w.append(f"| {etykieta} | {s:.2f} | {ss:.2f} | {rozstep(P, 'aktualizacja-xfs', n)} "
                 f"| {szczyt(P, 'aktualizacja-xfs', n):.0f} | {stosunek(zss, ss)} |")
    r = med(P, "aktualizacja-xfs", "rsync", "ss")
    w += ["", f"Targets: within 1.5× of the limit ({c + h:.2f} s): {stosunek(z, c + h)} "
          f"{ocena(z <= 1.5 * (c + h))}; ahead of rsync, + sync: {ocena(zss < r)}.", ""]
    return w


def start(P, W):
    """Case 3: start with nothing changed."""
    z = med(P, "start", "zimbrel", "s")
    f = med(P, "start", "find", "s")
    w = ["## 3. Start with nothing changed", "",
         "Zimbrel fetches the descriptor and compares every file's size and time with its record. "
         "The stat limit is `find -type f -printf '%s %T@'` over the same files.", "",
         "| tool | median s | peak MiB | Zimbrel ÷ tool |", "|---|---:|---:|---:|"]
    for etykieta, n in [("Zimbrel", "zimbrel"), ("find -printf (stat limit)", "find"),
                        ("rsync --dry-run (daemon)", "rsync")]:
        s = med(P, "start", n, "s")
        w.append(f"| {etykieta} | {s:.3f} | {szczyt(P, 'start', n):.0f} | {stosunek(z, s)} |")
    w += ["", f"Target: within 1.5× of the stat limit: {stosunek(z, f)} {ocena(z <= 1.5 * f)}.", ""]
    return w


def naprawa(P, W, bajtow):
    """Case 4: repair of the whole installation."""
    z = med(P, "naprawa", "zimbrel", "s")
    o = med(P, "naprawa", "openssl-P", "s")
    w = ["## 4. Repair of the whole installation", "",
         "Zimbrel with `--napraw` hashes every installed file; the peers hash the same files "
         "(`find -print0 | xargs -0 openssl dgst -sha256`, the same with one stream per core "
         "(`xargs -P$(nproc)`), and with `sha256sum`).", "",
         "| tool | median s | MB/s | peak MiB | Zimbrel ÷ tool, time | Zimbrel's rate ÷ tool's |",
         "|---|---:|---:|---:|---:|---:|"]
    for etykieta, n in [("Zimbrel --napraw", "zimbrel"), ("openssl dgst -sha256", "openssl"),
                        ("openssl dgst -sha256, xargs -P", "openssl-P"), ("sha256sum", "sha256sum")]:
        s = med(P, "naprawa", n, "s")
        w.append(f"| {etykieta} | {s:.2f} | {bajtow / s / 1e6:.0f} | {szczyt(P, 'naprawa', n):.0f} "
                 f"| {stosunek(z, s)} | {stosunek(s, z)} |")
    w += ["", f"Target: at least 0.8× of the rate of openssl with one stream per core: "
          f"{stosunek(o, z)} {ocena(o / z >= 0.8)}.", ""]
    return w


def pamiec(P):
    """Case 5: peak memory of every run."""
    w = ["## 5. Peak memory", "", "Highest maximum resident set (`/usr/bin/time`) over the runs, "
         "in MiB. For piped peers it is the largest process of the pipe.", "",
         "| tool | installation | update | update, XFS | unchanged start | repair |",
         "|---|---:|---:|---:|---:|---:|"]
    narzedzia = []
    for (p, n) in P:
        if n not in narzedzia:
            narzedzia.append(n)
    for n in narzedzia:
        komorki = []
        for p in ("instalacja", "aktualizacja", "aktualizacja-xfs", "start", "naprawa"):
            komorki.append(f"{szczyt(P, p, n):.0f}" if (p, n) in P else "")
        w.append(f"| {n} | " + " | ".join(komorki) + " |")
    zmax = max(szczyt(P, p, "zimbrel") for p in ("instalacja", "aktualizacja", "aktualizacja-xfs",
                                                 "start", "naprawa") if (p, "zimbrel") in P)
    w += ["", f"Target: Zimbrel under 100 MiB: {zmax:.0f} MiB {ocena(zmax < 100)}.", ""]
    return w


def main():
    P, W, V = czytaj(sys.argv[1])
    bajtow = int(V["bajtow"])
    w = ["# Zimbrel beside its peers", "",
         "Made by `bench/run`"
         + (" --maly" if V["dzielnik"] != "1" else "")
         + f" on this machine: {V['rdzenie']} cores, {V['pamiec']}, {V['system plikow']}; "
         f"everything on one machine over 127.0.0.1 (one nginx, one rsync daemon). "
         f"Game: {V['plikow']} files, {bajtow / 2**30:.2f} GiB, from a seeded generator "
         "(one large file, medium files, small files; half random, half text-like). "
         f"Medians of {V['powtorzen']} runs (the unchanged start: {int(V['powtorzen']) * 2}). "
         f"Page cache: {V['pamiec podreczna']}. Ratios are Zimbrel's time (or bytes) over the "
         "tool's: below 1× Zimbrel is faster (or smaller). Both stores pack with zstd level 3.", "",
         f"Small files: {V['malych']}. The open-file limit here is {V['limit plikow']} (raised "
         "as far as allowed, the same for every tool).", "",
         "| tool | version |", "|---|---|"]
    for k in ("zimbrel", "casync", "rsync", "zsync", "curl", "openssl", "sha256sum", "nginx"):
        w.append(f"| {k} | {V[k]} |")
    w.append("")
    w += instalacja(P, W) + aktualizacja(P, W) + aktualizacja_xfs(P, W) + start(P, W) + naprawa(P, W, bajtow) + pamiec(P)
    print("\n".join(w))


if __name__ == "__main__":
    main()
