// The per-thread owner of everything a search thread does not share: its material cache (with
// its endgame registry) and its pawn cache. A Position's owner points here, so evaluation always
// reaches the caches of the thread working on the position, without locks.
#pragma once

#include <atomic>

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
  // The largest ply a PV node of the current search reached on this thread (the selective
  // depth). Written by the thread, read by the main thread for its "info" lines.
  std::atomic<int> deepestPly{0};
  // The pool index, the sleep protocol (lock and event), the OS thread and its flags follow.
};
