/* Quenmoor as a library, for C and for any language that can call C: the engine of
 * <quenmoor/engine.h> behind an opaque handle. Everything said there holds here: which thread
 * the handler runs on, what it may do, the order of the lines, what "quit", a shut-down and a
 * failure do, and that every option, the evaluation weights included, is the engine's own.
 *
 *     static void print(void* context, int stream, const char* line, size_t length) {
 *       if (stream == QuenmoorOutput) printf("%.*s\n", (int)length, line);
 *     }
 *     QuenmoorEngine* engine = quenmoorCreate(print, NULL);
 *     quenmoorSend(engine, "go depth 12");
 *     ...
 *     quenmoorDestroy(engine);
 */
#ifndef QUENMOOR_QUENMOOR_H
#define QUENMOOR_QUENMOOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QuenmoorEngine QuenmoorEngine;

/* The stream a line belongs to. */
enum { QuenmoorOutput = 0, QuenmoorError = 1 };

/* Gets one line without its newline: `length` bytes at `line`, which may hold zero bytes and is
 * followed by one more; valid only during the call. `context` is the pointer given to
 * quenmoorCreate. */
typedef void (*QuenmoorLineHandler)(void* context, int stream, const char* line, size_t length);

/* Starts an engine whose lines go to `handler`; NULL when the system gives neither memory nor a
 * thread for it, or when `handler` is NULL. */
QuenmoorEngine* quenmoorCreate(QuenmoorLineHandler handler, void* context);

/* Hands the engine the command lines of the zero-terminated `commands` and returns at once;
 * ignored while the engine is being shut down or destroyed, and from then on. A NULL engine or
 * text is ignored. */
void quenmoorSend(QuenmoorEngine* engine, const char* commands);

/* 1 when the engine has stopped after a failure, otherwise 0 (also for NULL). */
int quenmoorFailed(const QuenmoorEngine* engine);

/* Ends the engine as its end of input would (a search answers first) and returns once all its
 * threads have ended; the handle stays valid, and quenmoorDestroy then only frees it. Engines
 * whose handlers send to each other are all shut down before any is destroyed. NULL is
 * ignored. */
void quenmoorShutDown(QuenmoorEngine* engine);

/* Shuts the engine down, if that was not done, then frees it. NULL is ignored. */
void quenmoorDestroy(QuenmoorEngine* engine);

#ifdef __cplusplus
}
#endif

#endif
