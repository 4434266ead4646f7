#include "threads/thread_pool.h"

ThreadPool Threads;

void ThreadPool::init() {
  if (threads.empty()) threads.push_back(std::make_unique<SearchThread>());
}

void ThreadPool::exit() {
  while (!threads.empty()) threads.erase(threads.begin());
}
