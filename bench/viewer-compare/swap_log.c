// LD_PRELOAD shim that appends the wall-clock time of every buffer swap to the file named by
// SWAP_LOG_FILE, one "seconds.microseconds cpu-seconds" line per swap (the second column is the
// CPU time of all the process's threads so far, which a loaded machine does not stretch), so the
// same counting serves any program drawing through GLX or EGL. One write(2) per swap: nothing is lost when the program
// is killed at the end of its run.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int log_fd = -1;

__attribute__((constructor)) static void open_log(void) {
  const char* path = getenv("SWAP_LOG_FILE");
  if (path && *path) log_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

static void note_swap(void) {
  if (log_fd < 0) return;
  struct timespec now, cpu;
  clock_gettime(CLOCK_REALTIME, &now);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  char line[48];
  const int n = snprintf(line, sizeof line, "%lld.%06ld %lld.%03ld\n", (long long)now.tv_sec, now.tv_nsec / 1000,
                         (long long)cpu.tv_sec, cpu.tv_nsec / 1000000);
  if (n > 0 && write(log_fd, line, (size_t)n) < 0) log_fd = -1;
}

static void* next_symbol(const char* name) { return dlsym(RTLD_NEXT, name); }

typedef void (*glx_swap_fn)(void*, unsigned long);
typedef unsigned (*egl_swap_fn)(void*, void*);
typedef void* (*get_proc_fn)(const unsigned char*);

void glXSwapBuffers(void* display, unsigned long drawable) {
  static glx_swap_fn real;
  if (!real) real = (glx_swap_fn)next_symbol("glXSwapBuffers");
  if (real) real(display, drawable);
  note_swap();
}

unsigned eglSwapBuffers(void* display, void* surface) {
  static egl_swap_fn real;
  if (!real) real = (egl_swap_fn)next_symbol("eglSwapBuffers");
  const unsigned ok = real ? real(display, surface) : 0;
  note_swap();
  return ok;
}

// Programs that look the swap up at run time still get the counting one.
static void* proc_address(const char* lookup, const unsigned char* name) {
  if (name && strcmp((const char*)name, "glXSwapBuffers") == 0) return (void*)glXSwapBuffers;
  get_proc_fn real = (get_proc_fn)next_symbol(lookup);
  return real ? real(name) : NULL;
}

void* glXGetProcAddress(const unsigned char* name) { return proc_address("glXGetProcAddress", name); }
void* glXGetProcAddressARB(const unsigned char* name) { return proc_address("glXGetProcAddressARB", name); }
