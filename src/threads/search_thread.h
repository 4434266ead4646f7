// The per-thread owner of everything a search thread does not share: its material cache (with
// its endgame registry) and its pawn cache. A Position's owner points here, so evaluation always
// reaches the caches of the thread working on the position, without locks.
#pragma once

#include "eval/material.h"
#include "eval/pawns.h"

class SearchThread {
public:
  // Builds the caches; needs the bitboards and keys, like any MaterialTable.
  SearchThread() = default;
  SearchThread(const SearchThread&) = delete;
  SearchThread& operator=(const SearchThread&) = delete;

  // The split points this thread owns come first here once the parallel search exists.
  MaterialTable materialTable;
  PawnTable pawnTable;
  // The pool index, the sleep protocol (lock and event), the OS thread and its flags follow.
};
