// A process that cannot have much more memory: for the tests of what an engine does when its
// transposition table cannot be had. The limit holds for the rest of the process, so it is
// only ever set inside a death test's child.
#pragma once

// Sanitizer allocators abort on a failed allocation unless told to report it, as the ordinary
// allocator does. Called in the parent before the death test, whose child is a fresh run of
// the program and reads the setting at its start.
void allowFailedAllocations();

// Leaves the process room for a few hundred megabytes more of address space, and no more.
void limitAddressSpace();
