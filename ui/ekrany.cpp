/*
 * Builds each screen of the start program as a plain value: a title, a description, buttons paired
 * with the action they ask for, and the progress bar flag. The functions keep no state and carry
 * out no action; whoever shows the screen acts on the Co of the pressed button. A screen here has
 * either buttons or the progress bar, not both. Texts go to tekst as a pair, Polish first and
 * English second.
 */
#include "ui/ekrany.h"

#include "ui/tekst.h"

namespace zimbrel {
namespace {

// Only the label is shared: ekranBladPlikow pairs it with Co::napraw, the other screens with
// Co::ponow.
QString sprobujPonownie() {
    return tekst("Spróbuj ponownie", "Try again");
}
QString bezSerwera() {
    return tekst("Nie mogę połączyć się z serwerem", "Can't reach the server");
}

}  // namespace

Ekran ekranInstalacji() {
    return {tekst("Zainstaluj Zimbrel", "Install Zimbrel"),
            tekst("Gra pobierze się sama. Znajdziesz ją w folderze Aplikacje.",
                  "The game downloads by itself. You'll find it in Applications."),
            {{Co::instaluj, tekst("Zainstaluj", "Install")}},
            false};
}

Ekran ekranSprawdzania() {
    // The braces fill Ekran in the order of its fields, so reordering them there would break every
    // screen here.
    return {tekst("Sprawdzam, czy jest nowa wersja", "Checking for a new version"), {}, {}, true};
}

Ekran ekranStartuGry() {
    return {tekst("Uruchamiam grę", "Starting the game"), {}, {}, true};
}

Ekran ekranBrakSieci() {
    return {bezSerwera(),
            tekst("Sprawdź połączenie z internetem i spróbuj jeszcze raz.",
                  "Check your internet connection and try again."),
            {{Co::ponow, sprobujPonownie()}},
            false};
}

// Playing comes first and so is the main button; checking again is second.
Ekran ekranBrakSieciAleMozna() {
    return {bezSerwera(),
            tekst("Nie wiem, czy jest nowa wersja. Możesz zagrać na tej, którą masz.",
                  "I can't tell if there is a new version. You can play the one you have."),
            {{Co::graj, tekst("Graj", "Play")}, {Co::ponow, sprobujPonownie()}},
            false};
}

// The button reads "Update" but asks for an ordinary check, Co::ponow.
Ekran ekranGraDziala() {
    return {tekst("Jest nowa wersja gry", "There is a new version of the game"),
            tekst("Zamknij otwartą grę i kliknij „Aktualizuj”.",
                  "Close the open game and click \"Update\"."),
            {{Co::ponow, tekst("Aktualizuj", "Update")}},
            false};
}

Ekran ekranBrakMiejsca(std::int64_t potrzeba) {
    // The shift divides by 1,048,576 and drops the rest: 5,000,000 bytes show as 4. The number
    // stands between two translated pieces, which therefore carry the spaces around it.
    const QString mb = QString::number(potrzeba >> 20);
    return {tekst("Za mało miejsca na dysku", "Not enough disk space"),
            tekst("Potrzeba około ", "About ") + mb +
                tekst(" MB. Zwolnij miejsce i spróbuj jeszcze raz.",
                      " MB is needed. Free some space and try again."),
            {{Co::ponow, sprobujPonownie()}},
            false};
}

Ekran ekranBladPlikow() {
    return {tekst("Nie udało się zapisać plików gry", "Game files could not be saved"),
            tekst("Zamknij grę i spróbuj jeszcze raz.", "Close the game and try again."),
            {{Co::napraw, sprobujPonownie()}},
            false};
}

Ekran ekranZamknietejGry() {
    return {tekst("Gra zamknęła się zaraz po starcie", "The game closed right after starting"),
            tekst("Napraw pliki gry albo spróbuj uruchomić ją jeszcze raz.",
                  "Repair the game files or try starting it again."),
            {{Co::napraw, tekst("Napraw", "Repair")}, {Co::graj, tekst("Graj", "Play")}},
            false};
}

}  // namespace zimbrel
