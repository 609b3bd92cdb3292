#!/usr/bin/env python3
"""The largest games for bench/run --skala: makes a game folder, or writes the section.

Usage: skala.py generuj FOLDER FILES SEED
         FILES random files of 1 to 16 KiB, up to 20 folders deep, seeded; and the game's
         executable the publishing tool requires
       skala.py sekcja SCRATCH-FOLDER
         the Markdown section from SCRATCH-FOLDER/skala.tsv
       skala.py wstaw RESULTS SECTION
         puts SECTION into RESULTS under its marker, before the shaped-link section, replacing
         the one that was there
"""
import os
import random
import statistics
import sys


def generuj(folder, plikow, ziarno):
    los = random.Random(ziarno)
    foldery = [""]
    for _ in range(max(1, plikow // 40)):
        rodzic = los.choice(foldery)
        if rodzic.count("/") >= 19:
            rodzic = ""
        foldery.append(f"{rodzic}/f{len(foldery)}" if rodzic else f"f{len(foldery)}")
    for f in foldery:
        os.makedirs(os.path.join(folder, f), exist_ok=True)
    for i in range(plikow):
        f = foldery[los.randrange(len(foldery))]
        with open(os.path.join(folder, f, f"p{i}"), "wb") as w:
            w.write(los.randbytes(los.randint(1024, 16384)))
    gra = os.path.join(folder, "ZimbrelGra.app/Contents/MacOS")
    os.makedirs(gra, exist_ok=True)
    with open(os.path.join(gra, "zimbrel-gra"), "w") as w:
        w.write("#!/bin/sh\nexit 0\n")
    os.chmod(os.path.join(gra, "zimbrel-gra"), 0o755)


def sekcja(folder):
    # Lines: files, case, tool, seconds, seconds + sync, user s, system s, peak KiB.
    P = {}
    with open(f"{folder}/skala.tsv") as f:
        for w in f:
            n, p, t, s, ss, u, sy, kb = w.rstrip("\n").split("\t")
            P.setdefault((int(n), p, t), []).append(
                (float(s), float(ss), float(u) + float(sy), int(kb) / 1024))
    wielkosci = sorted({n for n, _, _ in P})

    def m(n, p, t, i):
        return statistics.median(r[i] for r in P[(n, p, t)])

    w = ["## 8. The largest games (bench/run --skala)", "",
         "Random files of 1 to 16 KiB up to 20 folders deep, published with zstd level 3 and "
         "served by nginx over plain HTTP on 127.0.0.1; rsync from its daemon. Medians of "
         f"{len(next(iter(P.values())))} run(s). “+ sync” counts the time until the data is on "
         "disk; CPU is user + system time (rsync's: the client's; the daemon's is not counted). "
         "Peak MiB is the largest resident set of the process.", "",
         "| files | first installation + sync | rsync + sync | ratio | its CPU | rsync's CPU "
         "| its peak MiB | unchanged start | `find -printf` | ratio | its peak MiB "
         "| publishing s | publishing peak MiB |",
         "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for n in wielkosci:
        zi, ri = m(n, "instalacja", "zimbrel", 1), m(n, "instalacja", "rsync", 1)
        zs, fs = m(n, "start", "zimbrel", 0), m(n, "start", "find", 0)
        w.append(f"| {n} | {zi:.2f} s | {ri:.2f} s | {zi / ri:.2f}× "
                 f"| {m(n, 'instalacja', 'zimbrel', 2):.1f} s "
                 f"| {m(n, 'instalacja', 'rsync', 2):.1f} s "
                 f"| {m(n, 'instalacja', 'zimbrel', 3):.0f} | {zs:.3f} s | {fs:.3f} s "
                 f"| {zs / fs:.2f}× | {m(n, 'start', 'zimbrel', 3):.0f} "
                 f"| {m(n, 'wydanie', 'zimbrel', 0):.1f} | {m(n, 'wydanie', 'zimbrel', 3):.0f} |")
    w += ["", "Targets:", ""]
    najwiekszy = wielkosci[-1]

    def cel(opis, spelniony):
        w.append(f"- {opis}: {'met' if spelniony else '**not met**'}")

    for n in wielkosci:
        zi, ri = m(n, "instalacja", "zimbrel", 1), m(n, "instalacja", "rsync", 1)
        zc, rc = m(n, "instalacja", "zimbrel", 2), m(n, "instalacja", "rsync", 2)
        cel(f"{n} files: first installation ahead of rsync ({zi / ri:.2f}×)", zi < ri)
        cel(f"{n} files: its CPU time at most 2× rsync's ({zc / rc:.2f}×)", zc <= 2 * rc)
    n = najwiekszy
    cel(f"{n} files: first installation in at most 128 MiB "
        f"({m(n, 'instalacja', 'zimbrel', 3):.0f} MiB)", m(n, "instalacja", "zimbrel", 3) <= 128)
    zs, fs = m(n, "start", "zimbrel", 0), m(n, "start", "find", 0)
    cel(f"{n} files: unchanged start within 1.2× of `find -printf` ({zs / fs:.2f}×)",
        zs <= 1.2 * fs)
    cel(f"{n} files: unchanged start in at most 64 MiB ({m(n, 'start', 'zimbrel', 3):.0f} MiB)",
        m(n, "start", "zimbrel", 3) <= 64)
    cel(f"{n} files: publishing in at most 256 MiB ({m(n, 'wydanie', 'zimbrel', 3):.0f} MiB)",
        m(n, "wydanie", "zimbrel", 3) <= 256)
    na_plik = {k: m(k, "wydanie", "zimbrel", 0) / k * 1e6 for k in wielkosci}
    w.append("- publishing time per file: " +
             ", ".join(f"{na_plik[k]:.0f} µs at {k} files" for k in wielkosci))
    w.append("")
    print("\n".join(w))


ZNACZNIK = "<!-- bench/run --skala -->"
LACZE = "<!-- bench/run --lacze -->"


def wstaw(wynik, plik):
    with open(plik) as f:
        nowa = f.read().rstrip("\n") + "\n"
    stare = open(wynik).read().split("\n") if os.path.exists(wynik) else []
    przed, po, w = [], [], "przed"
    for linia in stare:
        if linia == ZNACZNIK:
            w = "skala"
        elif linia == LACZE:
            w = "po"
        if w == "przed":
            przed.append(linia)
        elif w == "po":
            po.append(linia)
    while przed and przed[-1] == "":
        przed.pop()
    tekst = ("\n".join(przed) + "\n\n" if przed else "") + ZNACZNIK + "\n" + nowa
    if po:
        tekst += "\n" + "\n".join(po)
    with open(wynik + ".nowy", "w") as f:
        f.write(tekst if tekst.endswith("\n") else tekst + "\n")
    os.replace(wynik + ".nowy", wynik)


if __name__ == "__main__":
    if sys.argv[1] == "generuj":
        generuj(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1] == "wstaw":
        wstaw(sys.argv[2], sys.argv[3])
    else:
        sekcja(sys.argv[2])
