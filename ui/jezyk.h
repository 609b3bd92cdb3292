// The language of every visible text: chosen once at start-up by the entry point, read by the
// texts and the view.
#pragma once

namespace zimbrel {

// Sets the language: true = Polish, false = English (the default). Main thread only.
void ustawJezyk(bool poPolsku);

// True when the texts are Polish.
bool poPolsku();

}  // namespace zimbrel
