// How the process's allocator keeps memory it has been given back.
#pragma once

namespace zimbrel::platforma {

// Caps the allocator's arenas at `ile` (a process-wide setting, for arenas made from now on).
// Without a cap many threads that each allocate and free large buffers would each keep an
// arena of freed memory resident. Only a hint: a failure is ignored.
void ograniczArenyPamieci(int ile);

// Gives the pages of every arena's freed memory back to the system (malloc_trim), so that what
// one phase of a long run let go does not stay resident through the next. Only a hint.
void oddajWolnaPamiec();

}  // namespace zimbrel::platforma
