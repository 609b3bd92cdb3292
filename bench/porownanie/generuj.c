// Seeded synthetic game for the comparison benchmark, and its patch.
//   generuj gra   FOLDER ZIARNO DZIELNIK [MALYCH]   the release: one large file, medium files,
//                                                   small files
//   generuj latka FOLDER ZIARNO DZIELNIK [MALYCH]   a realistic patch of that folder, in place
// DZIELNIK divides every size and count (1 = about 2 GiB, 10 for a quick look); MALYCH, when
// given, is the number of small files instead of 20000 / DZIELNIK. Content is mixed:
// blocks of random bytes and blocks of word-like text that packs about 3:1.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { MIB = 1 << 20, SREDNICH = 300, FOLDEROW = 100 };
static int malych_ = 20000;  // small files of the release

// splitmix64: the generator every byte comes from.
static uint64_t stan_;
static uint64_t losuj(void) {
    uint64_t z = (stan_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Dies with a message naming what failed.
static void zgin(const char* co) {
    fprintf(stderr, "generuj: %s: %s\n", co, strerror(errno));
    exit(1);
}

static const char* slowa[] = {
    "miecz",     "tarcza", "smok",     "zamek",     "las",     "rzeka",   "kupiec",   "zloto",
    "mikstura",  "czar",   "wojownik", "mag",       "lucznik", "karczma", "gora",     "jaskinia",
    "skrzynia",  "klucz",  "drzwi",    "mapa",      "questy",  "poziom",  "tekstura", "dzwiek",
    "model",     "siatka", "animacja", "swiatlo",   "cien",    "woda",    "ogien",    "ziemia",
    "powietrze", "runa",   "amulet",   "pierscien", "zbroja",  "helm",    "buty",     "rekawice",
    "hp=100",    "mp=42",  "x=0.25",   "y=-1.5",    "id=",     "{",       "}",        ";",
    "\n",        "\t"};
enum { SLOW = sizeof slowa / sizeof slowa[0] };

// Fills `n` bytes with word-like text that packs well.
static void tekst(char* b, size_t n) {
    size_t i = 0;
    while (i < n) {
        uint64_t r = losuj();
        for (int k = 0; k < 8 && i < n; ++k, r >>= 8) {
            const char* s = slowa[(r & 0xff) % SLOW];
            size_t d = strlen(s);
            if (d > n - i) d = n - i;
            memcpy(b + i, s, d);
            i += d;
            if (i < n) b[i++] = ' ';
        }
    }
}

// Fills `n` bytes with random bytes that do not pack.
static void szum(char* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t r = losuj();
        memcpy(b + i, &r, 8);
    }
    for (; i < n; ++i) b[i] = (char)losuj();
}

// Fills `n` bytes with mixed content: 64 KiB blocks, each random or text at even odds.
static void mieszanka(char* b, size_t n) {
    for (size_t i = 0; i < n; i += 65536) {
        size_t d = n - i < 65536 ? n - i : 65536;
        if (losuj() & 1)
            szum(b + i, d);
        else
            tekst(b + i, d);
    }
}

// Writes `n` bytes from `b` to a new file `sciezka`.
static void zapisz(const char* sciezka, const char* b, size_t n) {
    int fd = open(sciezka, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) zgin(sciezka);
    for (size_t z = 0; z < n;) {
        ssize_t w = write(fd, b + z, n - z);
        if (w <= 0) zgin(sciezka);
        z += (size_t)w;
    }
    if (close(fd) != 0) zgin(sciezka);
}

// Makes a folder, which may exist already.
static void folder(const char* sciezka) {
    if (mkdir(sciezka, 0755) != 0 && errno != EEXIST) zgin(sciezka);
}

// Writes one small file of the given index (1 to 16 KiB, text or random as the index says).
static void maly(const char* gra, int i, char* b) {
    char s[4096];
    snprintf(s, sizeof s, "%s/dane/male/%02d", gra, i % FOLDEROW);
    folder(s);
    snprintf(s, sizeof s, "%s/dane/male/%02d/obiekt%05d.txt", gra, i % FOLDEROW, i);
    size_t n = 1024 + losuj() % (15 * 1024);
    if (i % 3 == 0)
        szum(b, n);
    else
        tekst(b, n);
    zapisz(s, b, n);
}

// The release: dane/swiat.pak (1 GiB), dane/sredni/NNN.dat, dane/male/DD/obiektNNNNN.txt.
static void gra(const char* gra, int dzielnik) {
    char s[4096];
    char* b = malloc(16 * MIB);
    if (!b) zgin("malloc");
    folder(gra);
    snprintf(s, sizeof s, "%s/dane", gra);
    folder(s);
    snprintf(s, sizeof s, "%s/dane/sredni", gra);
    folder(s);
    snprintf(s, sizeof s, "%s/dane/male", gra);
    folder(s);

    snprintf(s, sizeof s, "%s/dane/swiat.pak", gra);
    int fd = open(s, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) zgin(s);
    for (long m = 0; m < 1024 / dzielnik; m += 16) {
        mieszanka(b, 16 * MIB);
        if (write(fd, b, 16 * MIB) != 16 * MIB) zgin(s);
    }
    close(fd);

    for (int i = 0; i < SREDNICH / dzielnik; ++i) {
        size_t n = (size_t)(MIB / 2) + losuj() % (4 * MIB);  // 0.5 to 4.5 MiB, 750 MiB in all
        mieszanka(b, n);
        snprintf(s, sizeof s, "%s/dane/sredni/%03d.dat", gra, i);
        zapisz(s, b, n);
    }
    for (int i = 0; i < malych_; ++i) maly(gra, i, b);
    free(b);
}

// Reads a whole file into a new buffer with `zapas` spare bytes; its size goes to `n`.
static char* wczytaj(const char* sciezka, size_t* n, size_t zapas) {
    struct stat st;
    int fd = open(sciezka, O_RDONLY);
    if (fd < 0 || fstat(fd, &st) != 0) zgin(sciezka);
    char* b = malloc((size_t)st.st_size + zapas);
    if (!b) zgin("malloc");
    for (size_t z = 0; z < (size_t)st.st_size;) {
        ssize_t r = read(fd, b + z, (size_t)st.st_size - z);
        if (r <= 0) zgin(sciezka);
        z += (size_t)r;
    }
    close(fd);
    *n = (size_t)st.st_size;
    return b;
}

// The patch: 4 MiB rewritten in the large file (four 1 MiB stretches), 1 KiB inserted 4 KiB
// into one medium file, 50 new small files, 50 small files removed.
static void latka(const char* gra, int dzielnik) {
    char s[4096];
    char* b = malloc(MIB);
    if (!b) zgin("malloc");
    snprintf(s, sizeof s, "%s/dane/swiat.pak", gra);
    int fd = open(s, O_WRONLY);
    if (fd < 0) zgin(s);
    long duzy = 1024L * MIB / dzielnik;
    for (int k = 0; k < 4; ++k) {
        mieszanka(b, MIB);
        off_t gdzie = (off_t)(duzy / 5 * (k + 1)) + 12345;
        if (pwrite(fd, b, MIB, gdzie) != MIB) zgin(s);
    }
    close(fd);

    snprintf(s, sizeof s, "%s/dane/sredni/%03d.dat", gra, 7 % (SREDNICH / dzielnik));
    size_t n;
    char* m = wczytaj(s, &n, 1024);
    memmove(m + 4096 + 1024, m + 4096, n - 4096);
    tekst(m + 4096, 1024);
    zapisz(s, m, n + 1024);
    free(m);

    int malych = malych_;
    for (int i = 0; i < 50; ++i) maly(gra, malych + i, b);
    for (int i = 0; i < 50; ++i) {
        int ktory = (int)((i * 7919L + 13) % malych);
        snprintf(s, sizeof s, "%s/dane/male/%02d/obiekt%05d.txt", gra, ktory % FOLDEROW, ktory);
        if (unlink(s) != 0 && errno != ENOENT) zgin(s);
    }
    free(b);
}

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        fprintf(stderr, "usage: generuj gra|latka FOLDER SEED DIVISOR [SMALL-FILES]\n");
        return 64;
    }
    int dzielnik = atoi(argv[4]);
    if (dzielnik < 1) dzielnik = 1;
    malych_ = argc == 6 ? atoi(argv[5]) : 20000 / dzielnik;
    if (malych_ < 100) malych_ = 100;
    stan_ = strtoull(argv[3], NULL, 10);
    if (strcmp(argv[1], "gra") == 0)
        gra(argv[2], dzielnik);
    else if (strcmp(argv[1], "latka") == 0)
        latka(argv[2], dzielnik);
    else
        return 64;
    return 0;
}
